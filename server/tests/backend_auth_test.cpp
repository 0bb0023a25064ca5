// Signing in over real HTTP: the one-time code read from the server's log line as a player would
// read it from an SMS, refused when wrong, expired, reused or tried too often, and sent no more
// often than the limits allow; referral codes on the first sign-in; the ban texts; and Google ID
// tokens signed by a key pair the test makes, checked for signature, audience, issuer and expiry.
#include "admin/admin.h"
#include "backend/google_token.h"
#include "sign_in_fixture.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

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

class BackendAuthTest : public server::testing::SignInFixture {};

const std::string WRONG_CODE = R"({"success":false,"message":"Wrong or expired code. Ask for a new one."})";

TEST_P(BackendAuthTest, TheCodeFromTheLogSignsInOnceAndIsKeptOnlyAsAHash) {
    const std::string phone = "+91 98765-43210";
    const std::string normal = "+919876543210";
    ASSERT_EQ(SendOtp(phone).Json(), (Json{{"success", true}, {"message", "OTP sent"}}));
    const std::string code = CodeFromLog(normal);
    ASSERT_EQ(code.size(), 6u);
    const HttpReply ok = Verify(phone, code);
    ASSERT_EQ(ok.status, 200) << ok.body;
    const Json login = ok.Json();
    EXPECT_EQ(login["success"], true);
    const std::string token = login["token"];
    EXPECT_EQ(token.size(), 64u); // 256 random bits in hex
    EXPECT_EQ(Profile(token)["phoneNumber"], normal);
    // The code is in that one line of the log and nowhere else, nor is the token.
    for (const std::string& l : Log()) {
        if (l.find(code) != std::string::npos) {
            EXPECT_EQ(l, "OTP for " + normal + ": " + code);
        }
        EXPECT_EQ(l.find(token), std::string::npos) << l;
    }
    // Neither the code nor the token is kept as it is.
    for (const char* table : {"otp_codes", "tokens", "token_revocations"}) {
        const auto rows = store->Database().With(
            [&](server::store::Tx& tx) { return tx.Query(std::string("SELECT * FROM ") + table); });
        for (const auto& row : rows)
            for (size_t i = 0; i < row.cells.size(); ++i) {
                EXPECT_NE(row.Text(i), code) << table;
                EXPECT_NE(row.Text(i), token) << table;
            }
    }
    // The second sign-in of the same phone is the same account.
    Advance(31);
    EXPECT_EQ(Profile(SignIn(normal))["_id"], Profile(token)["_id"]);
}

// However an answer fails, the player (or someone trying numbers) reads the same reply: it
// tells nothing of whether the number has an account or was sent a code. The log says why.
TEST_P(BackendAuthTest, EveryWrongExpiredUsedOrAbsentCodeGetsOneAnswerAndTheLogKeepsWhy) {
    const std::string registered = "9000000100";
    SignIn(registered);
    struct Case {
        const char* what;
        std::string phone;
        std::function<HttpReply(const std::string& phone)> answer;
        std::string logged; // the reason in the server's log
    };
    const auto wrongFor = [&](const std::string& phone) {
        const std::string code = CodeFromLog(phone);
        return code == "000000" ? std::string("000001") : std::string("000000");
    };
    const Case cases[] = {
        {"a wrong code", "9000000101",
         [&](const std::string& p) {
             SendOtp(p);
             return Verify(p, wrongFor(p));
         },
         "refused: wrong"},
        {"a used code", "9000000102",
         [&](const std::string& p) {
             SendOtp(p);
             EXPECT_EQ(Verify(p, CodeFromLog(p)).status, 200);
             return Verify(p, CodeFromLog(p));
         },
         "refused: already used"},
        {"an expired code", "9000000103",
         [&](const std::string& p) {
             SendOtp(p);
             Advance(301);
             return Verify(p, CodeFromLog(p));
         },
         "refused: expired"},
        {"no code asked", "9000000104", [&](const std::string& p) { return Verify(p, "123456"); },
         "refused: none asked from this address"},
        {"a number that has an account", registered,
         [&](const std::string& p) { return Verify(p, "123456"); }, "refused: already used"},
        {"the code asked from another address", "9000000105",
         [&](const std::string& p) {
             SendOtp(p);
             return Verify(p, CodeFromLog(p), "", "127.0.0.9");
         },
         "refused: none asked from this address"},
        // Five wrong answers still kill the code: the right one is refused after them.
        {"a code killed by five wrong answers", "9000000106",
         [&](const std::string& p) {
             SendOtp(p);
             for (int i = 0; i < 5; ++i)
                 EXPECT_EQ(Verify(p, wrongFor(p)).body, WRONG_CODE) << i;
             return Verify(p, CodeFromLog(p));
         },
         "refused: dead after 5 wrong answers"},
    };
    for (const Case& c : cases) {
        const size_t seen = Log().size();
        const HttpReply r = c.answer(c.phone);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.body, WRONG_CODE) << c.what;
        const auto lines = Log();
        const std::string masked = phone_number::Masked(*phone_number::ToE164(c.phone));
        EXPECT_TRUE(std::any_of(
            lines.begin() + static_cast<long>(seen), lines.end(),
            [&](const std::string& l) { return l.find(masked + " " + c.logged) != std::string::npos; }))
            << c.what;
    }
    // No refusal line holds a code.
    for (const std::string& l : Log()) {
        if (l.find("refused") != std::string::npos) {
            EXPECT_FALSE(std::regex_search(l, std::regex("[0-9]{6}"))) << l;
        }
    }
}

// A spray of code requests from one address is cut off by that address's own limits, which
// nobody else shares: the owner of a sprayed number, elsewhere, still gets a code and signs in.
TEST_P(BackendAuthTest, ASprayFromOneAddressIsRefusedWhileTheOwnerElsewhereStillGetsACode) {
    const std::string attacker = "127.0.0.2", owner = "127.0.0.3";
    const std::string number = "9876500001";
    const auto refusal = [](const HttpReply& r, const std::string& message, int64_t retryAfter) {
        EXPECT_EQ(r.status, 429) << r.body;
        EXPECT_EQ(r.Json()["message"], message);
        EXPECT_EQ(r.Json()["retryAfter"], retryAfter);
        EXPECT_EQ(r.Header("Retry-After"), std::to_string(retryAfter));
    };
    ASSERT_EQ(SendOtp(number, attacker).status, 200);
    refusal(SendOtp(number, attacker), "Please wait 30 seconds before asking for another OTP", 30);
    for (int i = 1; i < 4; ++i) {
        Advance(31);
        ASSERT_EQ(SendOtp(number, attacker).status, 200) << i;
    }
    // The owner asks in the middle of it, and the attacker's next code does not replace theirs.
    ASSERT_EQ(SendOtp(number, owner).status, 200);
    const std::string ownersCode = CodeFromLog(number);
    Advance(31);
    ASSERT_EQ(SendOtp(number, attacker).status, 200);
    Advance(31);
    refusal(SendOtp(number, attacker), "Too many OTPs asked for this number. Please try again in 58 minutes",
            3600 - 5 * 31);
    // Spraying other numbers ends at the address's limit of 10 an hour.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(SendOtp("98765000" + std::to_string(10 + i), attacker).status, 200) << i;
    refusal(SendOtp("9876500020", attacker),
            "Too many OTPs asked from your network. Please try again in 58 minutes", 3600 - 5 * 31);

    const HttpReply signedIn = Verify(number, ownersCode, "", owner);
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(Profile(signedIn.Json()["token"])["phoneNumber"], "+919876500001");
    // Asked again an hour after the first code, the attacker's address gets codes again.
    Advance(3600);
    EXPECT_EQ(SendOtp("9876500020", attacker).status, 200);

    // In total the server sends at most its own limit a minute, whoever asks.
    WriteSettings(R"({"otp": {"perMinute": 3}})");
    for (const char* from : {"127.0.0.4", "127.0.0.5"})
        ASSERT_EQ(SendOtp("9876500030", from).status, 200) << from;
    refusal(SendOtp("9876500031", "127.0.0.6"),
            "Too many OTPs are being asked for right now. Please try again in 1 minute", 60);
    Advance(60);
    EXPECT_EQ(SendOtp("9876500031", "127.0.0.6").status, 200);
}

TEST_P(BackendAuthTest, ANumberInAnyOfItsFormsIsOneAccountAndOneBan) {
    const std::string first = SignIn("9876543210");
    const Json profile = Profile(first);
    EXPECT_EQ(profile["phoneNumber"], "+919876543210");
    for (const char* form : {"09876543210", "+91 98765 43210", "91-98765-43210", "(+91) 98765.43210"}) {
        Advance(31);
        EXPECT_EQ(Profile(SignIn(form))["_id"], profile["_id"]) << form;
    }
    // A "+" and ten digits is another country's number, so another account.
    EXPECT_NE(Profile(SignIn("+9876543210"))["_id"], profile["_id"]);
    EXPECT_EQ(SendOtp("98765 4321").Json()["message"], "Enter a valid phone number");

    // A ban holds for every form of the number.
    ASSERT_TRUE(accounts->SetStatus(profile["_id"], server::store::AccountStatus::Banned, "", now / 1000));
    for (const char* form : {"9876543210", "09876543210", "+919876543210"})
        EXPECT_EQ(SendOtp(form, "127.0.0.7").status, 403) << form;

    // The default country is the operator's.
    WriteSettings(R"({"phone": {"defaultCountry": "+44"}})");
    ASSERT_EQ(SendOtp("07911 123456").status, 200);
    const HttpReply uk = Verify("07911 123456", CodeFromLog("+447911123456"));
    ASSERT_EQ(uk.status, 200) << uk.body;
    EXPECT_EQ(Profile(uk.Json()["token"])["phoneNumber"], "+447911123456");
}

TEST_P(BackendAuthTest, AReferralCodeCountsOnTheFirstSignInWhenItNamesAPlayer) {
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

TEST_P(BackendAuthTest, ABannedOrSuspendedAccountGetsTheBanTextAndNoToken) {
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

TEST_P(BackendAuthTest, TheOperatorBansAndReinstatesAndAddsOnlyRealPicturesAsBanners) {
    std::ostringstream out, err;
    server::admin::AdminCall call{*store, dir, out, err};
    const std::string token = SignIn("9100000003");
    const std::string id = Profile(token)["_id"];
    EXPECT_EQ(server::admin::RunAdmin({"user", "ban", id, "chargebacks"}, call), 0) << err.str();
    EXPECT_EQ(Post("/api/v1/member/getprofile", Json::object(), token).status, 401);
    Advance(31);
    const HttpReply banned = SendOtp("9100000003");
    EXPECT_EQ(banned.status, 403);
    EXPECT_NE(banned.body.find("Account Banned"), std::string::npos) << banned.body;
    EXPECT_EQ(server::admin::RunAdmin({"user", "reinstate", id}, call), 0);
    EXPECT_EQ(SendOtp("9100000003").status, 200);
    EXPECT_EQ(server::admin::RunAdmin({"user", "ban", "nobody", "x"}, call), 1);

    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // A text file named as a picture is refused and leaves nothing behind.
    EXPECT_EQ(server::admin::RunAdmin({"banner", "add", write("fake.png", "not a picture")}, call), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "banners" / "fake.png"));
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0');
    EXPECT_EQ(server::admin::RunAdmin({"banner", "add", write("Diwali Offer!.PNG", png)}, call), 0)
        << err.str();
    const Json banners = Http(port, {"GET", "/api/v1/banner/active", "", ""}).Json()["banners"];
    ASSERT_EQ(banners.size(), 1u) << banners;
    const std::string url = banners[0]["imageUrl"];
    EXPECT_EQ(url.substr(url.rfind('/')), "/Diwali-Offer-.png");
    EXPECT_EQ(Http(port, {"GET", "/banners/Diwali-Offer-.png", "", ""}).body, png);
}

TEST_P(BackendAuthTest, GoogleTokensAreCheckedForSignatureAudienceIssuerAndExpiry) {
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

INSTANTIATE_TEST_SUITE_P(Databases, BackendAuthTest, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

} // namespace
