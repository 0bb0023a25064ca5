// The backend on every database (see store_databases.h) with a player's way in: asking for a
// sign-in code from a given client address, reading it from the development sender's log line
// as the SMS would have carried it, and answering it for a token.
#pragma once

#include "backend_fixture.h"
#include "http_client.h"
#include "phone_number/phone_number.h"
#include "store_databases.h"

#include <gtest/gtest.h>

#include <regex>

namespace server::testing {

class SignInFixture : public BackendFixture, public ::testing::WithParamInterface<StoreDatabase> {
protected:
    // Every client address of the tests is on loopback; the server listens on 127.0.0.1.
    static constexpr const char* HOME = "127.0.0.1";

    void SetUp() override {
        BackendFixture::SetUp();
        port = Start();
    }
    std::unique_ptr<store::SqlStore> OpenStore() override {
        scratch = GetParam().scratch();
        return scratch->Open(StoreClock());
    }

    HttpReply Post(const std::string& path, const backend::Json& body, const std::string& token = "",
                   const std::string& from = HOME) {
        return Http(port, {"POST", path, body.dump(), token}, from);
    }
    HttpReply SendOtp(const std::string& phone, const std::string& from = HOME) {
        return Post("/api/v1/auth/sendOtp", {{"phoneNumber", phone}}, "", from);
    }
    HttpReply Verify(const std::string& phone, const std::string& code, const std::string& referrer = "",
                     const std::string& from = HOME) {
        return Post("/api/v1/auth/verifyOtp",
                    {{"phoneNumber", phone}, {"otpValue", code}, {"refferBy", referrer}}, "", from);
    }
    // The code of the last "OTP for <phone>: <code>" line, the phone in its E.164 form.
    std::string CodeFromLog(const std::string& phone) {
        const std::string e164 = phone_number::ToE164(phone).value_or(phone);
        const std::regex line("^OTP for " + std::regex_replace(e164, std::regex(R"(\+)"), R"(\+)") +
                              ": ([0-9]{6})$");
        std::string code;
        for (const std::string& l : Log()) {
            std::smatch m;
            if (std::regex_match(l, m, line)) code = m[1];
        }
        return code;
    }
    // Signs in by phone from `from` and returns the token.
    std::string SignIn(const std::string& phone, const std::string& referrer = "",
                       const std::string& from = HOME) {
        const HttpReply sent = SendOtp(phone, from);
        EXPECT_EQ(sent.status, 200) << sent.body;
        const HttpReply r = Verify(phone, CodeFromLog(phone), referrer, from);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.Json().value("token", "");
    }
    HttpReply ProfileReply(const std::string& token) {
        return Post("/api/v1/member/getprofile", backend::Json::object(), token);
    }
    backend::Json Profile(const std::string& token) { return ProfileReply(token).Json(); }
    void Advance(int64_t seconds) { now += seconds * 1000; }

    std::unique_ptr<ScratchDatabase> scratch;
    uint16_t port = 0;
};

} // namespace server::testing
