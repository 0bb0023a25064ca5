// A game server on 127.0.0.1 (plain or TLS) that plays the server's side of a match from a
// script: a table of steps that wait for a player's frame, send frames, drop a player's link or
// restart, in order. It knows its players by the bearer token of their upgrade and greets each
// connection with its "player-id". It is no referee: a move a client proposes ("update-pawns") is
// echoed to everyone as "pawns-updated" and a reported capture ("update-killpawns") to the others
// as "update-kill", and it keeps the positions it has sent so that it can send the whole match
// again as a "game-rejoin". With an "http" table it is the backend too, on the same port (the app
// finds the game server at the backend's address).
//
// The script is JSON:
//   {"users":   [{"token":"tok-a","userId":"u-a","socketId":"a"}, ...],
//    "replies": [{"on":"check-active-game","send":{"event":"no-active-game"}}, ...],
//    "steps":   [ ... ],
//    "http":    [{"method":"POST","path":"/api/v1/auth/sendOtp","status":200,"reply":{...},"times":1}, ...]}
// A reply answers its event to the sender whenever it comes (the frame is then no step's).
// An HTTP request takes the first "http" entry of its method and path (the query left out) that
// has answers left: one with "times" N answers the next N such requests, one without answers every
// request, so a later entry of the same path is the reply after a change. "status" defaults to
// 200, "reply" (sent as JSON text, a string as it stands) to {}. A request no entry answers gets
// 404 {"success":false,"message":"Not found"}.
// Steps, each an object with one of:
//   "await": EVENT or [EVENT, ...], "from": SOCKET   the next frame of one of these events from
//                                                    that player (frames of others stay queued)
//   "send": FRAME, "to": "all" | SOCKET | [SOCKET...] a frame (an object is sent as JSON text, a
//                                                    string as it stands) to the players connected
//   "snapshot": SOCKET                               the match as the server holds it, as
//                                                    "game-rejoin"
//   "drop": SOCKET                                   cuts that player's TCP connection after what
//                                                    was sent to it
//   "restart": true                                  cuts every connection: a server restart that
//                                                    keeps its matches
//   "turns": [[SOCKET, DIE(, COUNTER)], ...]         per entry: "your-turn" to all, await the
//                                                    player's "roll-dice", "dice-roll" with DIE
//                                                    (and "diceCounter") to all, await its
//                                                    "update-pawns" or "skip-turn"
// A "game-start" or "game-rejoin" that the script sends sets the match it keeps; every
// "pawns-updated" and "update-kill" sent changes it.
#pragma once

#include "engine/io/json.h"

#include <memory>
#include <string>
#include <vector>

namespace ruvi_test {

class ScriptedGameServer {
public:
    struct Options {
        bool tls = false;
    };
    // Throws std::invalid_argument for a script it cannot play.
    explicit ScriptedGameServer(const engine::Json& script);
    ScriptedGameServer(const engine::Json& script, Options options);
    ~ScriptedGameServer();
    ScriptedGameServer(const ScriptedGameServer&) = delete;
    ScriptedGameServer& operator=(const ScriptedGameServer&) = delete;

    int Port() const;
    std::string BaseUrl() const; // what the client's backend-url setting takes
    const std::string& CertificatePem() const;

    // Thread-safe.
    size_t StepsDone() const;
    size_t StepCount() const; // with each "turns" entry counted as its four steps
    bool Finished() const;
    // What happened, one line each: "<- a roll-dice" for a frame received, "-> a your-turn" for
    // one sent, "drop a", "restart", "connect a" for an upgrade it knows.
    std::vector<std::string> Transcript() const;
    // Every frame sent, with the socket id it went to, in order.
    std::vector<std::pair<std::string, std::string>> Sent() const;
    // Every text frame received, in order.
    std::vector<std::string> Received() const;
    struct HttpSeen {
        std::string method, target, body;
        int status = 0;
    };
    // Every HTTP request, in order, with the status it was answered with.
    std::vector<HttpSeen> HttpRequests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace ruvi_test
