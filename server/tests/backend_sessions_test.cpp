// Sessions that end, over real HTTP and WebSocket on 127.0.0.1, on every database: a token
// signed out, signed out everywhere, pushed out by newer ones, expired or taken by a ban is
// refused (401) by the backend and the game server alike, and the game connection it opened is
// closed at the game server's next look; the sessions it should not touch go on.
#include "sign_in_fixture.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using server::backend::Json;
using server::testing::HttpReply;
using server::testing::WsClient;

constexpr int64_t DAY = 86400;

class BackendSessions : public server::testing::SignInFixture {
protected:
    // A signed-in player with the game connection the token opened.
    struct Session {
        std::string token;
        std::string userId;
        std::unique_ptr<WsClient> ws;
    };

    // Signs in from an address of its own (so that no code limit of another sign-in applies).
    Session Open(const std::string& phone) {
        Session s;
        s.token = SignIn(phone, "", "127.0.1." + std::to_string(++addresses));
        s.userId = Profile(s.token).value("_id", "");
        s.ws = std::make_unique<WsClient>();
        EXPECT_EQ(s.ws->Connect(port, s.token), 0);
        s.ws->WaitFor("player-id");
        return s;
    }
    HttpReply Logout(const std::string& token, const std::string& path = "/api/v1/auth/logout") {
        return Post(path, Json::object(), token);
    }
    // The token is refused everywhere and its connection is closed by the game server.
    void ExpectEnded(Session& s) {
        EXPECT_EQ(ProfileReply(s.token).status, 401);
        game->Tick(); // the look for ended sessions the lobby's timer makes every second
        while (s.ws->Next()) {}
        EXPECT_FALSE(s.ws->Open());
        EXPECT_EQ(s.ws->CloseCode(), 1008);
        EXPECT_EQ(server::testing::UpgradeStatus(port, s.token, "/ludo-velmor-game"), 401);
    }
    // The token still works, and its connection still answers.
    void ExpectLive(Session& s) {
        EXPECT_EQ(ProfileReply(s.token).status, 200);
        s.ws->Send(R"(check-active-game,{"userId":")" + s.userId + R"("})");
        EXPECT_EQ(s.ws->WaitFor("no-active-game")["event"], "no-active-game");
    }

    int addresses = 0;
};

TEST_P(BackendSessions, EveryWaySessionsEndRefusesTheirTokensAndClosesTheirConnections) {
    struct Case {
        const char* what;
        // Ends `ended` (opened just before) and opens `kept`, a session that must go on.
        std::function<void(Session& ended, Session& kept)> end;
    };
    const Case cases[] = {
        {"signed out: another session of the account goes on",
         [&](Session& ended, Session& kept) {
             kept = Open("9000000201");
             ASSERT_EQ(kept.userId, ended.userId);
             const HttpReply r = Logout(ended.token);
             EXPECT_EQ(r.Json(), (Json{{"success", true}, {"message", "Signed out"}}));
             EXPECT_EQ(Logout(ended.token).status, 401); // once is all a token can
         }},
        {"signed out everywhere: another account goes on",
         [&](Session&, Session& kept) {
             Session second = Open("9000000202");
             kept = Open("9000000203");
             const HttpReply r = Logout(second.token, "/api/v1/auth/logout-all");
             EXPECT_EQ(r.Json()["sessions"], 2);
             ExpectEnded(second);
         }},
        {"pushed out by ten newer sign-ins",
         [&](Session&, Session& kept) {
             for (int i = 0; i < 9; ++i) {
                 Advance(1); // the oldest is the one made first
                 SignIn("9000000204", "", "127.0.2." + std::to_string(i));
             }
             Advance(1);
             kept = Open("9000000204"); // the tenth newer one
         }},
        {"expired thirty days after its last use",
         [&](Session&, Session& kept) {
             Advance(30 * DAY);
             kept = Open("9000000205");
         }},
        {"banned",
         [&](Session& ended, Session& kept) {
             kept = Open("9000000206");
             ASSERT_TRUE(
                 accounts->SetStatus(ended.userId, server::store::AccountStatus::Banned, "", now / 1000));
         }},
    };
    const std::string phones[] = {"9000000201", "9000000202", "9000000204", "9000000207", "9000000208"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        Session ended = Open(phones[i]);
        Session kept;
        cases[i].end(ended, kept);
        ExpectEnded(ended);
        ExpectLive(kept);
    }
    // Without a token there is nothing to sign out.
    EXPECT_EQ(Logout("").status, 401);
    EXPECT_EQ(Logout("", "/api/v1/auth/logout-all").status, 401);
}

TEST_P(BackendSessions, ATokenUsedInTheSecondHalfOfItsLifeLivesOnAndTheLifetimeIsASetting) {
    Session early = Open("9000000301"); // used again only in the first half
    Session late = Open("9000000302");  // used again in the second half
    Advance(14 * DAY);
    ExpectLive(early);
    Advance(2 * DAY);
    ExpectLive(late); // 16 days old: it lives 30 days from now on
    Advance(14 * DAY);
    ExpectEnded(early); // 30 days after it was made, whatever its first-half uses
    ExpectLive(late);
    Advance(30 * DAY);
    ExpectEnded(late);

    WriteSettings(R"({"sessions": {"lifetimeDays": 2, "perAccount": 2}})");
    Session a = Open("9000000303");
    Advance(1);
    Session b = Open("9000000303");
    Advance(1);
    Session c = Open("9000000303");
    ExpectEnded(a); // two live tokens an account
    ExpectLive(b);
    Advance(2 * DAY);
    ExpectEnded(c);
}

INSTANTIATE_TEST_SUITE_P(Databases, BackendSessions, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

} // namespace
