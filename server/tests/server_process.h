// A ruvi-server process for the tests that stop it the hard way: its output is read on a thread
// of its own into a buffer (so that a talkative server never blocks on a full pipe), and a
// test waits for a line, kills it with a signal, or waits for its end.
#pragma once

#include "child_process.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace server::testing {

class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env)
        : child_(Spawn(args, env)) {
        reader_ = std::thread([this] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(child_.out, buf, sizeof buf);
                std::lock_guard lock(mutex_);
                if (n <= 0) {
                    closed_ = true;
                    changed_.notify_all();
                    return;
                }
                text_.append(buf, static_cast<size_t>(n));
                changed_.notify_all();
            }
        });
    }
    ~ServerProcess() {
        if (child_.pid > 0) {
            ::kill(child_.pid, SIGKILL);
            Wait();
        }
        if (reader_.joinable()) reader_.join();
        ::close(child_.out);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The rest of the first line holding `needle` (from `from` on in the output), or nothing
    // when the process ended, or `seconds` passed, before one came.
    std::optional<std::string> WaitLine(const std::string& needle, double seconds = 20, size_t from = 0) {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const size_t at = text_.find(needle, from);
            const size_t end = at == std::string::npos ? at : text_.find('\n', at);
            if (end != std::string::npos) return text_.substr(at + needle.size(), end - at - needle.size());
            if (closed_) return std::nullopt;
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
        }
    }
    // The port of "listening on 127.0.0.1:PORT", 0 when the server did not start.
    uint16_t Port() {
        const auto where = WaitLine("listening on 127.0.0.1:");
        return where && !where->empty() ? static_cast<uint16_t>(std::stoi(*where)) : 0;
    }
    size_t OutputSize() {
        std::lock_guard lock(mutex_);
        return text_.size();
    }
    std::string Output() {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void Signal(int sig) {
        if (child_.pid > 0) ::kill(child_.pid, sig);
    }
    // The exit status (128 + signal for a killed process).
    int Wait() {
        if (child_.pid <= 0) return status_;
        status_ = server::testing::Wait(child_.pid);
        child_.pid = -1;
        return status_;
    }

private:
    Child child_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    bool closed_ = false;
    int status_ = -1;
};

} // namespace server::testing
