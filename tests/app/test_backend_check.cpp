// `ruvi backend-check` end to end: the real program against a real loopback backend, with and
// without a stored token.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "http_test_server.h"
#include "run_ruvi.h"
#include "temp_dir.h"

namespace {

using CheckRun = ruvi_test::RuviRun;

// Runs the subcommand on `dir / "data"`, the same path `StoreToken` writes to. The saved file is
// thus the only way a token gets from the test into the program; it is never passed as an
// argument.
CheckRun RunCheck(const std::string& args, const ruvi_test::TempDir& dir) {
    return ruvi_test::RunRuvi("", "backend-check " + args, "", dir / "data");
}

// Saves a token for the program to find. The settings are shared by the whole test process, so
// they are closed once written and then moved to memory, away from a directory that is deleted
// with its `TempDir`. A failed ASSERT leaves only this helper, not the test that called it.
void StoreToken(const ruvi_test::TempDir& dir, const std::string& token) {
    ASSERT_TRUE(engine::Prefs::Open(dir / "data").ok());
    engine::Prefs::SetString("AuthToken", token);
    ASSERT_TRUE(engine::Prefs::Save());
    engine::Prefs::Close();
    engine::Prefs::OpenInMemory();
}

// Leaves out `appUrl`, `supportEmail` and `appSubtitle`, and adds a field the program does not
// know.
const char* CONFIG =
    R"({"success":true,"config":{"appName":"Ruvi","maintenance":{"enabled":true,"message":"Back at 6"},"ignored":1}})";
// Compared byte for byte, final newline included: absent texts are printed as empty ones and the
// unknown field is dropped.
const char* PRINTED = R"({
  "success": true,
  "config": {
    "appUrl": "",
    "supportEmail": "",
    "appName": "Ruvi",
    "appSubtitle": "",
    "maintenance": {
      "enabled": true,
      "message": "Back at 6"
    }
  }
}
)";

} // namespace

TEST(BackendCheck, PrintsTheMappedConfigurationOrTheErrorText) {
    engine::Log::SetEcho(false);
    const std::string token = "tok-0123456789abcdef";
    ruvi_test::TestHttpServer server;
    server.On("GET", "/api/v1/app/app-config", [&](const httplib::Request& req, httplib::Response& res) {
        // The configuration is given only for the right bearer header, so printing it shows that
        // the token was read from the store and sent.
        if (req.get_header_value("Authorization") == "Bearer " + token) {
            res.set_content(CONFIG, "application/json");
        } else {
            res.status = 401;
            res.set_content(R"({"message":"Unauthorized"})", "application/json");
        }
    });
    ASSERT_TRUE(server.Start());
    const std::string refused = "http://127.0.0.1:" + std::to_string(ruvi_test::ClosedPort());

    struct Case {
        const char* what;
        std::string args;
        bool storeToken;
        int exitCode;
        std::string out;
        std::string errPart;
    };
    // Exit code 1 stands for a request that failed and 2 for wrong arguments. The second address
    // ends in a slash and must still reach the route, or the answer would not be this 401.
    const Case cases[] = {
        {"stored token", server.Url(), true, 0, PRINTED, "Token present: True"},
        {"no token", server.Url() + "/", false, 1, "",
         "ruvi backend-check: HTTP 401 Unauthorized: {\"message\":\"Unauthorized\"}"},
        {"closed port", refused, true, 1, "", "ruvi backend-check: Couldn't connect to server: "},
        {"unknown flag", server.Url() + " --bogus", true, 2, "", "unexpected argument --bogus"},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so the token stored for one cannot turn up in the "no
        // token" case.
        ruvi_test::TempDir dir;
        if (c.storeToken) StoreToken(dir, token);
        const CheckRun r = RunCheck(c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find(token), std::string::npos) << c.what;
    }
}

TEST(BackendCheck, WhatItPrintsGoesThroughTheLogMask) {
    engine::Log::SetEcho(false);
    const std::string token = "tok-0123456789abcdef";
    ruvi_test::TestHttpServer server;
    // Atomic because the handler reads it on the server's thread, while the test's own thread sets
    // it and then waits for the program.
    std::atomic<bool> fail{false};
    server.On("GET", "/api/v1/app/app-config", [&](const httplib::Request& req, httplib::Response& res) {
        if (fail) {
            // A backend that quotes the credential it refused.
            res.status = 401;
            res.set_content("{\"message\":\"expired: " + req.get_header_value("Authorization") + "\"}",
                            "application/json");
            return;
        }
        res.set_content(
            R"({"success":true,"config":{"appUrl":"https://cdn.example.com/app?sig=0123456789abcdef"}})",
            "application/json");
    });
    ASSERT_TRUE(server.Start());

    struct Case {
        const char* what;
        bool fail;
        std::string shown;  // in the output
        std::string hidden; // nowhere in it
    };
    const Case cases[] = {
        {"reply", false, "\"appUrl\": \"https://cdn.example.com/app?sig=0123\u2026\"", "0123456789abcdef"},
        {"error text", true, "expired: Bearer tok-\u2026", token},
    };
    for (const Case& c : cases) {
        ruvi_test::TempDir dir;
        StoreToken(dir, token);
        fail = c.fail;
        const CheckRun r = RunCheck(server.Url(), dir);
        // The configuration goes to standard output and errors go to standard error, so both are
        // searched together.
        const std::string output = r.out + r.err;
        EXPECT_NE(output.find(c.shown), std::string::npos) << c.what << "\n" << output;
        EXPECT_EQ(output.find(c.hidden), std::string::npos) << c.what << "\n" << output;
    }
}
