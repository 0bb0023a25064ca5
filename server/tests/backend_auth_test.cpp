// Signing in over real HTTP: the one-time code read from the server's log line as a player would
// read it from an SMS, refused when wrong, expired, reused or tried too often, and sent no more
// often than the limits allow; referral codes on the first sign-in; the ban texts; and Google ID
// tokens signed by a key pair the test makes, checked for signature, audience, issuer and expiry.
#include "backend/google_token.h"
#include "backend_fixture.h"
#include "http_client.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <regex>

namespace {

using server::backend::Json;
using server::testing::Http;
using server::testing::HttpReply;

std::string Base64Url(const std::string& bytes) {
    static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += A[(acc >> bits) & 63];
        }
    }
    if (bits > 0) out += A[(acc << (6 - bits)) & 63];
    return out;
}

// An RSA key pair of the test's own: its public half as a JWKS entry, its private half signs.
class TestKey {
public:
    TestKey() : key_(EVP_RSA_gen(2048), EVP_PKEY_free) {}

    Json Jwk(const std::string& kid) const {
        return Json{{"kty", "RSA"},
                    {"alg", "RS256"},
                    {"use", "sig"},
                    {"kid", kid},
                    {"n", Part(OSSL_PKEY_PARAM_RSA_N)},
                    {"e", Part(OSSL_PKEY_PARAM_RSA_E)}};
    }
    std::string Sign(const Json& header, const Json& claims) const {
        const std::string signedPart = Base64Url(header.dump()) + "." + Base64Url(claims.dump());
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        size_t len = 0;
        EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key_.get());
        EVP_DigestSign(md.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(signedPart.data()),
                       signedPart.size());
        std::string sig(len, '\0');
        EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size());
        sig.resize(len);
        return signedPart + "." + Base64Url(sig);
    }

private:
    std::string Part(const char* name) const {
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(key_.get(), name, &bn);
        std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(bn);
        return Base64Url(bytes);
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

class BackendAuthTest : public server::testing::BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        port = Start();
    }
    HttpReply Post(const std::string& path, const Json& body, const std::string& token = "") {
        return Http(port, {"POST", path, body.dump(), token});
    }
    HttpReply SendOtp(const std::string& phone) {
        return Post("/api/v1/auth/sendOtp", {{"phoneNumber", phone}});
    }
    HttpReply Verify(const std::string& phone, const std::string& code, const std::string& referrer = "") {
        return Post("/api/v1/auth/verifyOtp",
                    {{"phoneNumber", phone}, {"otpValue", code}, {"refferBy", referrer}});
    }
    // The code of the last "OTP for <phone>: <code>" line, as the SMS would have carried it.
    std::string CodeFromLog(const std::string& phone) {
        std::string code;
        const std::regex line("^OTP for " + std::regex_replace(phone, std::regex(R"(\+)"), R"(\+)") +
                              ": ([0-9]{6})$");
        for (const std::string& l : Log()) {
            std::smatch m;
            if (std::regex_match(l, m, line)) code = m[1];
        }
        return code;
    }
    // Signs in by phone and returns the token.
    std::string SignIn(const std::string& phone, const std::string& referrer = "") {
        EXPECT_EQ(SendOtp(phone).status, 200);
        const HttpReply r = Verify(phone, CodeFromLog(phone), referrer);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.Json().value("token", "");
    }
    Json Profile(const std::string& token) {
        return Post("/api/v1/member/getprofile", Json::object(), token).Json();
    }
    void Advance(int seconds) { now += int64_t{seconds} * 1000; }

    uint16_t port = 0;
};

TEST_F(BackendAuthTest, TheCodeFromTheLogSignsInOnceAndWrongExpiredAndReusedCodesFail) {
    const std::string phone = "+91 98765-43210";
    const std::string normal = "+919876543210";
    ASSERT_EQ(SendOtp(phone).Json(), (Json{{"success", true}, {"message", "OTP sent"}}));
    const std::string code = CodeFromLog(normal);
    ASSERT_EQ(code.size(), 6u);
    // The code is in that one line and nowhere else in the log.
    int lines = 0;
    for (const std::string& l : Log())
        if (l.find(code) != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);

    const std::string wrong = code == "000000" ? "000001" : "000000";
    const HttpReply refused = Verify(phone, wrong);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.Json()["message"], "Wrong OTP. Please check the code and try again");

    const HttpReply ok = Verify(phone, code);
    ASSERT_EQ(ok.status, 200) << ok.body;
    const Json login = ok.Json();
    EXPECT_EQ(login["success"], true);
    const std::string token = login["token"];
    EXPECT_EQ(token.size(), 64u); // 256 random bits in hex
    EXPECT_EQ(Profile(token)["phoneNumber"], normal);

    const HttpReply again = Verify(phone, code);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.Json()["message"], "This OTP has already been used. Please ask for a new one");

    Advance(31);
    ASSERT_EQ(SendOtp(phone).status, 200);
    const std::string late = CodeFromLog(normal);
    Advance(300);
    EXPECT_EQ(Verify(phone, late).Json()["message"], "This OTP has expired. Please ask for a new one");

    // Neither the code nor the token is kept as it is.
    for (const char* table : {"otp_codes", "tokens"}) {
        const auto rows = store->Database().With(
            [&](server::store::Tx& tx) { return tx.Query(std::string("SELECT * FROM ") + table); });
        for (const auto& row : rows)
            for (size_t i = 0; i < row.cells.size(); ++i) {
                EXPECT_NE(row.Text(i), late) << table;
                EXPECT_NE(row.Text(i), token) << table;
            }
    }
    // The second sign-in of the same phone is the same account.
    Advance(31);
    EXPECT_EQ(Profile(SignIn(normal))["_id"], Profile(token)["_id"]);
}

TEST_F(BackendAuthTest, CodesAreSentNoMoreOftenThanTheLimitsAndTriedAFewTimesEach) {
    const std::string phone = "9876500001";
    ASSERT_EQ(SendOtp(phone).status, 200);
    const HttpReply soon = SendOtp(phone);
    EXPECT_EQ(soon.status, 429);
    EXPECT_EQ(soon.Json()["message"], "Please wait 30 seconds before asking for another OTP");
    for (int i = 1; i < 5; ++i) {
        Advance(31);
        EXPECT_EQ(SendOtp(phone).status, 200) << i;
    }
    Advance(31);
    EXPECT_EQ(SendOtp(phone).Json()["message"],
              "Too many OTPs asked for this number. Please try again in an hour");
    EXPECT_EQ(SendOtp("9876500002").status, 200); // another phone is not held back

    // Five wrong tries end the code: the right one is refused after them.
    const std::string code = CodeFromLog(phone);
    const std::string wrong = code == "111111" ? "222222" : "111111";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Verify(phone, wrong).status, 400) << i;
    EXPECT_EQ(Verify(phone, wrong).status, 429);
    const HttpReply late = Verify(phone, code);
    EXPECT_EQ(late.status, 429);
    EXPECT_EQ(late.Json()["message"], "Too many wrong tries. Please ask for a new OTP");
    EXPECT_EQ(Verify("9876500003", "123456").Json()["message"],
              "No OTP was sent to this number. Please ask for one first");
    EXPECT_EQ(SendOtp("12ab5678").Json()["message"], "Enter a valid phone number");
}

TEST_F(BackendAuthTest, AReferralCodeCountsOnTheFirstSignInWhenItNamesAPlayer) {
    const std::string asha = SignIn("9000000001");
    const std::string code = Profile(asha)["refferCode"];
    ASSERT_EQ(code.size(), 8u);
    const std::string bilal = SignIn("9000000002", code);
    EXPECT_EQ(Profile(bilal)["refferBy"], code);
    EXPECT_EQ(Profile(asha)["refCount"], 1);
    const std::string chand = SignIn("9000000003", "NOSUCHCD");
    EXPECT_EQ(Profile(chand)["refferBy"], "");
    EXPECT_NE(Profile(chand)["refferCode"], code);
}

TEST_F(BackendAuthTest, ABannedOrSuspendedAccountGetsTheBanTextAndNoToken) {
    struct Case {
        server::store::AccountStatus status;
        std::string phone;
        std::string words; // what the sign-in screen looks for
    };
    for (const Case& c : {Case{server::store::AccountStatus::Banned, "9100000001", "Account Banned"},
                          Case{server::store::AccountStatus::Suspended, "9100000002", "Account Suspended"}}) {
        const std::string token = SignIn(c.phone);
        const std::string id = Profile(token)["_id"];
        ASSERT_TRUE(accounts->SetStatus(id, c.status, "cheating", now / 1000));
        EXPECT_EQ(Post("/api/v1/member/getprofile", Json::object(), token).status, 401) << c.words;
        const HttpReply send = SendOtp(c.phone);
        EXPECT_EQ(send.status, 403);
        EXPECT_NE(send.body.find(c.words), std::string::npos) << send.body;
        // A code asked before the ban signs in no more either.
        ASSERT_TRUE(accounts->SetStatus(id, server::store::AccountStatus::Active, "", now / 1000));
        Advance(31);
        ASSERT_EQ(SendOtp(c.phone).status, 200);
        ASSERT_TRUE(accounts->SetStatus(id, c.status, "cheating", now / 1000));
        const HttpReply verify = Verify(c.phone, CodeFromLog(c.phone));
        EXPECT_EQ(verify.status, 403);
        EXPECT_EQ(verify.Json()["message"].get<std::string>().rfind(c.words + ":", 0), 0u) << verify.body;
        EXPECT_NE(verify.body.find("(cheating)"), std::string::npos);
        EXPECT_FALSE(verify.Json().contains("token"));
    }
}

TEST_F(BackendAuthTest, GoogleTokensAreCheckedForSignatureAudienceIssuerAndExpiry) {
    const TestKey google, stranger;
    std::ofstream(dir / "google-keys.json") << Json{{"keys", Json::array({google.Jwk("k1")})}}.dump();
    WriteSettings(R"({"google": {"audience": "ruvi-web-client", "keysFile": "google-keys.json"}})");
    const int64_t t = now / 1000;
    const Json header{{"alg", "RS256"}, {"kid", "k1"}, {"typ", "JWT"}};
    const Json claims{{"iss", "https://accounts.google.com"},
                      {"aud", "ruvi-web-client"},
                      {"sub", "1092837465"},
                      {"email", "asha@example.org"},
                      {"email_verified", true},
                      {"name", "Asha"},
                      {"iat", t - 10},
                      {"exp", t + 3600}};
    auto with = [&](const char* key, const Json& value) {
        Json c = claims;
        c[key] = value;
        return c;
    };
    struct Case {
        const char* what;
        std::string token;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"wrong audience", google.Sign(header, with("aud", "another-app")), 401, "for another app"},
        {"expired", google.Sign(header, with("exp", t - 120)), 401, "has expired"},
        {"another key", stranger.Sign(header, claims), 401, "signature does not verify"},
        {"not Google", google.Sign(header, with("iss", "https://evil.example")), 401, "not issued by Google"},
        {"alg none", Base64Url(Json{{"alg", "none"}}.dump()) + "." + Base64Url(claims.dump()) + ".", 401,
         "not signed with RS256"},
        {"not a JWT", "abc.def", 401, "not a JWT"},
        {"good", google.Sign(header, claims), 200, "Welcome"},
        {"good again", google.Sign(header, claims), 200, "Signed in"},
    };
    std::string token;
    for (const Case& c : cases) {
        const HttpReply r = Post("/api/v1/auth/google/authenticate", {{"idToken", c.token}});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_NE(r.Json().value("message", "").find(c.message), std::string::npos)
            << c.what << ": " << r.body;
        if (c.status == 200) token = r.Json()["token"];
    }
    const Json p = Profile(token);
    EXPECT_EQ(p["googleLinked"], true);
    EXPECT_EQ(p["email"], "asha@example.org");
    EXPECT_EQ(p["userName"], "Asha");
    EXPECT_EQ(p["mobileLinked"], false);
}

} // namespace
