// Sign-in codes through the operator's SMS gateway, played by a real HTTP(S) server of the test's
// own on 127.0.0.1: exactly one request per code, carrying the number and the code as the
// settings' templates say (escaped for JSON, for a form and for the URL), the secret from the
// environment; a gateway that fails (an error status, a redirect, no answer, a refused
// connection, a certificate that is not trusted or not for its name), a missing or unusable
// setting and a missing secret answer 503, and no log line holds the code or the secret. Then
// ruvi-server itself: the log sender only with --dev-sms, 503 without a gateway, and a gateway in
// backend.json that gets the codes while the log shows none.
#include "backend/sms_gateway.h"
#include "backend_fixture.h"
#include "http_client.h"
#include "server_process.h"
#include "test_certificate.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

namespace sms_gateway_test {

using server::backend::Json;
using server::testing::Http;
using server::testing::HttpReply;

const std::string PHONE = "+919876543210";
const char* const NOT_SENT = "Could not send the code. Try again.";

// One request as the gateway saw it.
struct GatewayRequest {
    std::string method, path, body;
    httplib::Headers headers;
    httplib::Params params; // the query's, and a form body's
    std::string Header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
    std::string Param(const std::string& name) const {
        const auto it = params.find(name);
        return it == params.end() ? "" : it->second;
    }
};

// The SMS gateway on a free port of 127.0.0.1, plain or TLS: every request is kept, and each is
// answered with the status the test set.
class TestGateway {
public:
    // With a certificate, TLS; its files are written into `dir`.
    explicit TestGateway(const std::filesystem::path& dir, const ruvi_test::PemCertificate* cert = nullptr) {
        if (cert) {
            std::ofstream(dir / "gateway-cert.pem") << cert->certPem;
            std::ofstream(dir / "gateway-key.pem") << cert->keyPem;
            server_ = std::make_unique<httplib::SSLServer>((dir / "gateway-cert.pem").c_str(),
                                                           (dir / "gateway-key.pem").c_str());
            tls_ = true;
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            seen_.push_back({req.method, req.path, req.body, req.headers, req.params});
            res.status = status_;
            // Gateways echo what they sent; the server must not copy it into its log.
            res.set_content(req.body, "application/json");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running())
            std::this_thread::yield();
    }
    ~TestGateway() {
        server_->stop();
        thread_.join();
    }
    std::string Url() const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }
    void Answer(int status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    std::vector<GatewayRequest> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
    std::mutex mutex_;
    std::vector<GatewayRequest> seen_;
    int status_ = 200;
};

// A loopback port that accepts connections (the kernel's backlog) and never answers, or one that
// refuses them (bound, not listening).
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (listening) ::listen(fd_, 16);
    }
    ~LoopbackSocket() { ::close(fd_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

// The gateway sender behind the codes, and the codes it was handed (to look for them in the log).
class CodeWitness : public server::backend::SmsSender {
public:
    explicit CodeWitness(server::backend::SmsSender& inner) : inner_(inner) {}
    void SendCode(const std::string& phone, const std::string& code) override {
        {
            std::lock_guard lock(mutex_);
            codes_.push_back(code);
        }
        inner_.SendCode(phone, code);
    }
    std::vector<std::string> Codes() {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    server::backend::SmsSender& inner_;
    std::mutex mutex_;
    std::vector<std::string> codes_;
};

class SmsGateway : public server::testing::BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        port = Start("backend");
    }
    // The sender with these options, in place of the fixture's log sender.
    void UseGateway(server::backend::SmsGatewayOptions options = {}) {
        if (!options.environment)
            options.environment = [this](const std::string& name) -> std::optional<std::string> {
                const auto it = environment.find(name);
                if (it == environment.end()) return std::nullopt;
                return it->second;
            };
        gateway = std::make_unique<server::backend::GatewaySmsSender>(
            *settings, [this](const std::string& l) { Write(l); }, options);
        witness = std::make_unique<CodeWitness>(*gateway);
        context.sms = witness.get();
    }
    void SetGateway(Json sms) { WriteSettings(Json{{"sms", std::move(sms)}}.dump()); }
    HttpReply SendOtp(const std::string& phone = PHONE) {
        return Http(port, {"POST", "/api/v1/auth/sendOtp", Json{{"phoneNumber", phone}}.dump()});
    }
    HttpReply Verify(const std::string& code, const std::string& phone = PHONE) {
        return Http(port, {"POST", "/api/v1/auth/verifyOtp",
                           Json{{"phoneNumber", phone}, {"otpValue", code}, {"refferBy", ""}}.dump()});
    }
    // No line of the log holds any of these.
    void ExpectLogWithout(const std::vector<std::string>& secrets) {
        for (const std::string& line : Log())
            for (const std::string& s : secrets)
                EXPECT_EQ(line.find(s), std::string::npos) << "\"" << s << "\" in the log: " << line;
    }

    uint16_t port = 0;
    std::map<std::string, std::string> environment;
    std::unique_ptr<server::backend::GatewaySmsSender> gateway;
    std::unique_ptr<CodeWitness> witness;
};

std::string CodeIn(const std::string& text) {
    std::smatch m;
    return std::regex_search(text, m, std::regex("code is ([0-9]{6})")) ? m[1].str() : "";
}

TEST_F(SmsGateway, EachCodeIsOneJsonRequestWithTheNumberAndTheCodeAndTheSecretFromTheEnvironment) {
    TestGateway sms(dir);
    const std::string secret = R"(s3cr"et\ {code})";
    environment["TEST_SMS_SECRET"] = secret;
    UseGateway();
    SetGateway({{"url", sms.Url() + "/v1/send?sender=RUVI&to={phone}"},
                {"headers", {{"Authorization", "Bearer {secret}"}, {"X-Phone", "{phone}"}}},
                {"contentType", "application/json"},
                {"body", R"({"to": "{phone}", "text": "Your Ruvi code is {code}", "key": "{secret}"})"},
                {"secretEnv", "TEST_SMS_SECRET"}});

    const HttpReply sent = SendOtp();
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(sent.Json()["message"], "OTP sent");
    auto seen = sms.Seen();
    ASSERT_EQ(seen.size(), 1u);
    const GatewayRequest& r = seen[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/send");
    EXPECT_EQ(r.Param("sender"), "RUVI");
    EXPECT_EQ(r.Param("to"), PHONE); // a '+' not encoded would arrive as a space
    EXPECT_EQ(r.Header("Authorization"), "Bearer " + secret);
    EXPECT_EQ(r.Header("X-Phone"), PHONE);
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    const Json body = Json::parse(r.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << r.body;
    EXPECT_EQ(body["to"], PHONE);
    EXPECT_EQ(body["key"], secret); // the quote and the backslash escaped, "{code}" in it left alone
    const std::string code = CodeIn(body.value("text", ""));
    ASSERT_EQ(witness->Codes(), std::vector<std::string>{code});

    // The code the gateway carried is the one that signs in.
    const HttpReply in = Verify(code);
    EXPECT_EQ(in.status, 200) << in.body;
    EXPECT_EQ(in.Json()["token"].get<std::string>().size(), 64u);

    // A second code later is a second request, and only one.
    now += 60'000;
    ASSERT_EQ(SendOtp().status, 200);
    seen = sms.Seen();
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(witness->Codes().size(), 2u);
    EXPECT_EQ(CodeIn(Json::parse(seen[1].body)["text"]), witness->Codes()[1]);
    EXPECT_TRUE(Logged("SMS gateway " + sms.Url() + " took a code (HTTP 200)"));
    ExpectLogWithout({witness->Codes()[0], witness->Codes()[1], secret, "OTP for"});
}

TEST_F(SmsGateway, AFormGatewayGetsTheNumberTheCodeAndTheSecretFormEncoded) {
    TestGateway sms(dir);
    const std::string secret = "a&b=c+d %";
    environment["RUVI_SMS_SECRET"] = secret; // the default variable
    UseGateway();
    SetGateway({{"url", sms.Url() + "/send"},
                {"contentType", "application/x-www-form-urlencoded"},
                {"body", "to={phone}&message=Your+Ruvi+code+is+{code}&key={secret}"}});
    ASSERT_EQ(SendOtp().status, 200);
    const auto seen = sms.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Param("to"), PHONE);
    EXPECT_EQ(seen[0].Param("key"), secret);
    EXPECT_EQ(seen[0].Param("message"), "Your Ruvi code is " + witness->Codes().at(0));
    ExpectLogWithout({witness->Codes()[0], secret});
}

TEST_F(SmsGateway, OverTlsAGatewayWhoseCertificateIsTrustedGetsTheCode) {
    const ruvi_test::PemCertificate cert = ruvi_test::MakeSelfSignedCertificate("IP:127.0.0.1");
    TestGateway sms(dir, &cert);
    server::backend::SmsGatewayOptions options;
    options.extraCaPem = cert.certPem;
    UseGateway(options);
    SetGateway(
        {{"url", sms.Url() + "/send"}, {"body", R"({"to":"{phone}","text":"Your Ruvi code is {code}"})"}});
    const HttpReply sent = SendOtp();
    ASSERT_EQ(sent.status, 200) << sent.body;
    const auto seen = sms.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(CodeIn(seen[0].body), witness->Codes().at(0));
}

// Each way a code fails to go out, on a fresh backend: 503 with the one message, the reason in
// the log, and neither the code nor the secret there.
class SmsGatewayFailure;

struct Failure {
    const char* name;
    // Starts what plays the gateway and gives the "sms" settings (null: none).
    std::function<Json(SmsGatewayFailure&)> gatewayFor;
    std::string logged; // part of the log line that says why
    size_t requests;    // what reached the gateway
    int timeoutMs = 10'000;
};

class SmsGatewayFailure : public SmsGateway, public testing::WithParamInterface<Failure> {
public:
    // The gateway's HTTP server, when it has one; whatever else must live through the test.
    std::shared_ptr<TestGateway> gatewayServer;
    std::vector<std::shared_ptr<void>> keep;
    std::string trusted; // a certificate the sender trusts beside the system's
    const std::filesystem::path& Dir() const { return dir; }
};

const std::string TEMPLATE = R"({"to":"{phone}","text":"Your Ruvi code is {code}","key":"{secret}"})";

Json Settings(const std::string& url) {
    return Json{{"url", url}, {"body", TEMPLATE}, {"headers", {{"X-Key", "{secret}"}}}};
}

TEST_P(SmsGatewayFailure, Answers503AndKeepsTheCodeOutOfTheLog) {
    const Failure& f = GetParam();
    environment["RUVI_SMS_SECRET"] = "hush-hush-123";
    const Json sms = f.gatewayFor(*this);
    server::backend::SmsGatewayOptions options;
    options.timeoutMs = f.timeoutMs;
    options.extraCaPem = trusted;
    UseGateway(options);
    if (!sms.is_null()) SetGateway(sms);

    const HttpReply r = SendOtp();
    EXPECT_EQ(r.status, 503) << r.body;
    EXPECT_EQ(r.Json()["message"], NOT_SENT);
    EXPECT_EQ(r.Json()["success"], false);
    ASSERT_EQ(witness->Codes().size(), 1u);
    if (gatewayServer) {
        EXPECT_EQ(gatewayServer->Seen().size(), f.requests);
    }
    bool said = false;
    for (const std::string& line : Log())
        said = said ||
               (line.rfind("[Backend] SMS gateway", 0) == 0 && line.find(f.logged) != std::string::npos &&
                line.find("the code was not sent") != std::string::npos);
    EXPECT_TRUE(said) << "no log line with \"" << f.logged << "\"";
    ExpectLogWithout({witness->Codes()[0], "hush-hush-123"});
}

// A gateway on the test's HTTP server that answers `status`.
Json Answering(SmsGatewayFailure& t, int status) {
    t.gatewayServer = std::make_shared<TestGateway>(t.Dir());
    t.gatewayServer->Answer(status);
    return Settings(t.gatewayServer->Url() + "/send");
}

// A gateway over TLS with a self-signed certificate for `names`, trusted or not.
Json OverTls(SmsGatewayFailure& t, const std::string& names, bool trusted) {
    const auto cert = ruvi_test::MakeSelfSignedCertificate(names);
    if (trusted) t.trusted = cert.certPem;
    t.gatewayServer = std::make_shared<TestGateway>(t.Dir(), &cert);
    return Settings(t.gatewayServer->Url() + "/send");
}

Json OnSocket(SmsGatewayFailure& t, bool listening) {
    auto socket = std::make_shared<LoopbackSocket>(listening);
    t.keep.push_back(socket);
    return Settings(socket->Url() + "/send");
}

const Failure FAILURES[] = {
    {"an_error_status", [](SmsGatewayFailure& t) { return Answering(t, 500); }, "answered HTTP 500", 1},
    {"a_redirect", [](SmsGatewayFailure& t) { return Answering(t, 302); }, "answered HTTP 302", 1},
    {"no_answer", [](SmsGatewayFailure& t) { return OnSocket(t, true); }, "no answer within 300 ms", 0, 300},
    {"a_refused_connection", [](SmsGatewayFailure& t) { return OnSocket(t, false); }, "Connection refused",
     0},
    {"an_untrusted_certificate", [](SmsGatewayFailure& t) { return OverTls(t, "IP:127.0.0.1", false); },
     "certificate verify failed", 0},
    {"a_trusted_certificate_for_another_name",
     [](SmsGatewayFailure& t) { return OverTls(t, "DNS:sms.example.org", true); },
     "certificate verify failed", 0},
    {"no_gateway_set", [](SmsGatewayFailure&) { return Json(nullptr); }, "none is set", 0},
    {"plain_http_to_another_machine", [](SmsGatewayFailure&) { return Settings("http://198.51.100.7/send"); },
     "must be https://", 0},
    {"credentials_in_the_url",
     [](SmsGatewayFailure&) { return Settings("https://user:hush-hush-123@sms.example.org/send"); },
     "may not hold a user or password", 0},
    {"the_secret_not_set",
     [](SmsGatewayFailure& t) {
         Json s = Answering(t, 200);
         s["secretEnv"] = "NO_SUCH_SMS_SECRET";
         return s;
     },
     "{secret} is used but NO_SUCH_SMS_SECRET is not set", 0},
};

INSTANTIATE_TEST_SUITE_P(Gateways, SmsGatewayFailure, testing::ValuesIn(FAILURES),
                         [](const testing::TestParamInfo<Failure>& info) {
                             return std::string(info.param.name);
                         });

// ---- ruvi-server itself ----

class SmsProgram : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A server with a data directory (and store) of its own in `dir`.
    std::unique_ptr<server::testing::ServerProcess>
    Run(std::vector<std::string> extra, std::vector<std::pair<std::string, std::string>> env = {},
        const std::string& data = "data") {
        std::vector<std::string> args{RUVI_SERVER_PATH,     "--port", "0", "--role", "backend", "--data-dir",
                                      (dir / data).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<server::testing::ServerProcess>(args, env);
    }
    static HttpReply SendOtp(uint16_t port) {
        return Http(port, {"POST", "/api/v1/auth/sendOtp", Json{{"phoneNumber", PHONE}}.dump()});
    }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ruvi-sms-program-" + server::store::RandomHex(6));
};

TEST_F(SmsProgram, TheLogSenderOnlyWithDevSmsAndNoCodeWithoutAGateway) {
    {
        const auto server = Run({});
        const uint16_t port = server->Port();
        ASSERT_GT(port, 0) << server->Output();
        ASSERT_TRUE(server->WaitLine("[Backend] no SMS gateway is set")) << server->Output();
        const HttpReply r = SendOtp(port);
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_EQ(r.Json()["message"], NOT_SENT);
        EXPECT_EQ(server->Output().find("OTP for"), std::string::npos) << server->Output();
    }
    const auto server = Run({"--dev-sms"}, {}, "dev");
    const uint16_t port = server->Port();
    ASSERT_GT(port, 0) << server->Output();
    EXPECT_TRUE(server->WaitLine("[Backend] WARNING: --dev-sms")) << server->Output();
    ASSERT_EQ(SendOtp(port).status, 200);
    const auto code = server->WaitLine("OTP for " + PHONE + ": ");
    ASSERT_TRUE(code) << server->Output();
    EXPECT_TRUE(std::regex_match(*code, std::regex("[0-9]{6}"))) << *code;
}

TEST_F(SmsProgram, AGatewayInTheSettingsGetsTheCodesAndTheLogShowsNone) {
    std::filesystem::create_directories(dir / "data");
    TestGateway sms(dir);
    std::ofstream(dir / "data" / "backend.json")
        << Json{{"sms",
                 {{"url", sms.Url() + "/send"},
                  {"headers", {{"Authorization", "Bearer {secret}"}}},
                  {"body", R"({"to":"{phone}","text":"Your Ruvi code is {code}"})"}}}}
               .dump();
    const auto server = Run({}, {{"RUVI_SMS_SECRET", "hush-hush-123"}});
    const uint16_t port = server->Port();
    ASSERT_GT(port, 0) << server->Output();
    EXPECT_TRUE(server->WaitLine("[Backend] sign-in codes go to the SMS gateway at " + sms.Url()))
        << server->Output();
    const HttpReply r = SendOtp(port);
    ASSERT_EQ(r.status, 200) << r.body;
    const auto seen = sms.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("Authorization"), "Bearer hush-hush-123");
    const std::string code = CodeIn(seen[0].body);
    ASSERT_EQ(code.size(), 6u) << seen[0].body;
    // The log's line about the send, and nothing of the code or the secret anywhere in it.
    EXPECT_TRUE(server->WaitLine("took a code (HTTP 200)")) << server->Output();
    const std::string output = server->Output();
    EXPECT_EQ(output.find(code), std::string::npos) << output;
    EXPECT_EQ(output.find("hush-hush-123"), std::string::npos) << output;
    EXPECT_EQ(output.find("OTP for"), std::string::npos) << output;
}

} // namespace sms_gateway_test
