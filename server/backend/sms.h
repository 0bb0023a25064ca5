// How a sign-in code reaches a phone. The development sender writes "OTP for <phone>: <code>"
// to the server's log and nowhere else: the one line of the log that may hold a code, for a
// machine with no SMS gateway. A deployment puts its gateway behind the same interface.
#pragma once

#include <functional>
#include <string>

namespace server::backend {

class SmsSender {
public:
    virtual ~SmsSender() = default;
    virtual void SendCode(const std::string& phone, const std::string& code) = 0;
};

class LogSmsSender : public SmsSender {
public:
    explicit LogSmsSender(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
    void SendCode(const std::string& phone, const std::string& code) override {
        log_("OTP for " + phone + ": " + code);
    }

private:
    std::function<void(const std::string&)> log_;
};

} // namespace server::backend
