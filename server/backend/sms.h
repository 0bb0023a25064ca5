// How a sign-in code reaches a phone. A sender that cannot deliver a code throws HttpError 503
// with SMS_NOT_SENT, which sendOtp answers as it is; it logs why, never with the code.
// - GatewaySmsSender (sms_gateway.h): a deployment's, one HTTP(S) POST to the operator's SMS
//   gateway per code.
// - LogSmsSender: the development sender, only with `ruvi-server --dev-sms`. It writes
//   "OTP for <phone>: <code>" to the server's log and nowhere else: the one line of the log
//   that may hold a code.
#pragma once

#include "backend/router.h"

#include <functional>
#include <string>

namespace server::backend {

inline constexpr const char* SMS_NOT_SENT = "Could not send the code. Try again.";

class SmsSender {
public:
    virtual ~SmsSender() = default;
    // Throws HttpError(503, SMS_NOT_SENT) when the code did not go out.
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
