// The SMS sender of a deployment: each code is one POST to the operator's SMS gateway, as
// backend.json's "sms" describes it (read at every send, so a changed file applies at once):
//   "sms": {"url": "https://sms.example.com/v1/send",
//           "headers": {"Authorization": "Bearer {secret}"},
//           "contentType": "application/json",
//           "body": "{\"to\": \"{phone}\", \"text\": \"Your Ruvi code is {code}\"}",
//           "secretEnv": "RUVI_SMS_SECRET"}
// {phone}, {code} and {secret} are filled in the URL (percent-encoded), the headers (as they
// are) and the body (escaped as its content type says: JSON string escapes, form encoding, or
// as they are for other types). The secret comes from the environment variable `secretEnv`
// names, never from the file or the command line. TLS is verified against the system's
// authorities and the host name; plain http is allowed to loopback addresses only. A 2xx answer
// within the time-out is sent; anything else is logged (without the code or the secret) and
// answered 503 SMS_NOT_SENT.
#pragma once

#include "backend/settings_file.h"
#include "backend/sms.h"

#include <functional>
#include <optional>
#include <string>

namespace server::backend {

struct SmsGatewayOptions {
    int timeoutMs = 10'000; // for the whole exchange: resolve, connect, TLS, request, answer
    // Authorities trusted beside the system's (PEM): a gateway behind a private CA, the tests.
    std::string extraCaPem;
    // The environment, for the secret; the process's own when empty.
    std::function<std::optional<std::string>(const std::string& name)> environment;
};

class GatewaySmsSender : public SmsSender {
public:
    GatewaySmsSender(SettingsFile& settings, std::function<void(const std::string&)> log,
                     SmsGatewayOptions options = {});

    void SendCode(const std::string& phone, const std::string& code) override;

    // Where codes go now ("https://sms.example.com"), or empty when backend.json sets no
    // gateway (or one that cannot be used, and the log says why): for the line at start.
    std::string Gateway();

private:
    SettingsFile& settings_;
    std::function<void(const std::string&)> log_;
    SmsGatewayOptions options_;
};

} // namespace server::backend
