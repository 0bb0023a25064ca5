// A WebSocket peer on 127.0.0.1 that breaks the rules on purpose: it answers the upgrade by hand
// (plain asio, no WebSocket library), writes scripted raw bytes (masked frames, bad UTF-8,
// impossible lengths, floods), and then only listens: it never answers a ping and, unless told
// to, never answers a close nor hangs up. What clients send after the upgrade is decoded and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ruvi_test {

// One server-to-client frame with FIN set. `masked` sets the mask bit, which a server must never
// do (the key is zero, so the payload stays readable).
std::string RawFrame(uint8_t opcode, std::string_view payload, bool masked = false);
// A frame header announcing `length` payload bytes, with none following.
std::string RawLengthHeader(uint8_t opcode, uint64_t length);

struct RawClientFrame {
    int connection = 0; // 1-based, in the order the upgrades were answered
    uint8_t opcode = 0; // 0x1 text, 0x8 close, 0x9 ping, ...
    std::string payload;
    int CloseCode() const; // the code of a close frame, 0 when it has none
};

class RawWsServer {
public:
    struct Options {
        std::string script;       // written to every connection right after its upgrade
        bool answerClose = false; // echo a client's close frame and hang up, as a server should
    };
    explicit RawWsServer(Options options);
    ~RawWsServer();
    RawWsServer(const RawWsServer&) = delete;
    RawWsServer& operator=(const RawWsServer&) = delete;

    int Port() const;
    std::string BaseUrl() const; // "http://127.0.0.1:PORT"
    std::string WsUrl(const std::string& path = "/") const;

    // Thread-safe records.
    int Upgrades() const;
    std::vector<RawClientFrame> ClientFrames() const;
    // The code of the first close frame a client sent; 0 while none has come.
    int ClientCloseCode() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace ruvi_test
