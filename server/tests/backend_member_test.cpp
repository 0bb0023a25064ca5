// The signed-in player's calls over real HTTP: the profile with every key of the app's user
// record and the ledger's balances in rupees, its editing with what it refuses, the referral
// code applied once, the cashier, and the slots of a game type with the players queued there.
#include "backend_fixture.h"
#include "http_client.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using server::backend::Json;
using server::testing::Http;
using server::testing::HttpReply;

// Two users and a running listener for every test, with helpers that go through HTTP for what a
// player does and straight to the store for what no player could do, such as being given money.
class BackendMemberTest : public server::testing::BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        // The last argument is what the profile shows as isAdvancedDice: 1 for Asha, 0 for Bilal.
        // Both start with nothing, so the balances in a test come only from what it posts.
        asha = store->AddUser("Asha", 0, true);
        bilal = store->AddUser("Bilal", 0, false);
        port = Start();
    }
    // An empty token means a caller who is not signed in, which the tests use to expect 401.
    HttpReply Call(const std::string& method, const std::string& path, const Json& body,
                   const std::string& token) {
        return Http(port, {method, path, body.dump(), token});
    }
    Json Profile(const std::string& token) {
        return Call("POST", "/api/v1/member/getprofile", Json::object(), token).Json();
    }
    // Posts a balanced entry: what the account gains, the grants account loses, so 12050 paise in
    // is -12050 there and the sum is zero. Each call in a test gives a key of its own. A failed
    // ASSERT leaves only this helper; the test goes on with the failure recorded.
    void Pay(const std::string& key, const std::string& account, server::store::Minor paise) {
        ASSERT_EQ(
            store->Post({key, "grant", {{server::store::WORLD_GRANTS, -paise}, {account, paise}}, "test"}),
            server::store::MoveResult::Applied);
    }
    uint16_t port = 0;
    server::store::NewUser asha, bilal;
};

// Sets the balances up in the ledger and then reads them back through the profile, first every key
// by type, then the values.
TEST_F(BackendMemberTest, TheProfileIsTheUserRecordAtTheTopWithTheLedgersBalancesInRupees) {
    Pay("t1", server::store::DepositAccount(asha.user.id), 12050);
    Pay("t2", server::store::WinningsAccount(asha.user.id), 5525);
    // Coins are kept in hundredths like the money, so 300 here is the 3 the profile shows.
    Pay("t3", server::store::CoinsAccount(asha.user.id), 300);
    // A match's fee and prize count as one game played and won.
    ASSERT_EQ(store->Apply({"r1", asha.user.id, "fee", -1000}), server::store::TransferResult::Applied);
    // Shares the id "r1" with the fee, and the kind tells the two apart. Together they must count
    // as one game, not two.
    ASSERT_EQ(store->Apply({"r1", asha.user.id, "prize", 1800}), server::store::TransferResult::Applied);
    const Json p = Profile(asha.token);

    // Every key of the record, of the type the app reads.
    const char* texts[] = {"_id",     "userName", "phoneNumber", "email",    "dob",       "location",
                           "profile", "about",    "refferCode",  "refferBy", "kycStatus", "message"};
    // contains comes first because indexing a const JSON object with a key it lacks is undefined;
    // the && stops before that.
    for (const char* k : texts)
        EXPECT_TRUE(p.contains(k) && p[k].is_string()) << k << " in " << p.dump();
    const char* numbers[] = {"amount",       "depositAmount", "coins",          "totalPlayGame",
                             "totalWinGame", "refCount",      "followersCount", "followingCount",
                             "friendsCount", "isAdvancedDice"};
    // Whole and fractional numbers both pass, as coins is 3 while amount is 73.25. isAdvancedDice
    // belongs here and not with the flags: the app gets 0 or 1, not a boolean.
    for (const char* k : numbers)
        EXPECT_TRUE(p.contains(k) && p[k].is_number()) << k << " in " << p.dump();
    const char* flags[] = {"isKyc", "isVerified", "googleLinked", "mobileLinked", "isSocialMode"};
    for (const char* k : flags)
        EXPECT_TRUE(p.contains(k) && p[k].is_boolean()) << k << " in " << p.dump();

    EXPECT_EQ(p["_id"], asha.user.id);
    EXPECT_EQ(p["userName"], "Asha");
    // Comparing with == is exact here, since 110.5 and 73.25 both have an exact binary form.
    EXPECT_EQ(p["depositAmount"], 110.50); // 120.50 less the 10 rupee fee, taken from deposits first
    EXPECT_EQ(p["amount"], 73.25);         // 55.25 won before and the 18 rupee prize
    EXPECT_EQ(p["coins"], 3);
    EXPECT_EQ(p["totalPlayGame"], 1);
    EXPECT_EQ(p["totalWinGame"], 1);
    EXPECT_EQ(p["isAdvancedDice"], 1);
    EXPECT_EQ(Profile(bilal.token)["isAdvancedDice"], 0);
    EXPECT_EQ(p["kycStatus"], "not_submitted"); // the wallet's identity check
    EXPECT_EQ(p["isKyc"], false);
    EXPECT_EQ(p["personalInfo"], (Json{{"firstName", ""}, {"lastName", ""}, {"gender", ""}}));
    EXPECT_EQ(p["withdrawalStatus"], (Json{{"canWithdraw", true}, {"warning", ""}}));
    EXPECT_EQ(p["token"], asha.token); // the one the request came with, for the automatic sign-in
    EXPECT_EQ(p["refferCode"].get<std::string>().size(), 8u);
    EXPECT_NE(p["refferCode"], Profile(bilal.token)["refferCode"]);

    WriteSettings(R"({"withdrawals": {"enabled": false, "warning": "Withdrawals open at 10:00"}})");
    // The file was changed while the listener ran, and the new warning shows in the next profile
    // without a restart.
    EXPECT_EQ(Profile(asha.token)["withdrawalStatus"],
              (Json{{"canWithdraw", false}, {"warning", "Withdrawals open at 10:00"}}));
    EXPECT_EQ(Call("POST", "/api/v1/member/getprofile", Json::object(), "").status, 401);
    // An empty object is accepted as the body, but an empty array is refused although it is valid
    // JSON.
    EXPECT_EQ(Http(port, {"POST", "/api/v1/member/getprofile", "[]", asha.token}).status, 400);
}

// Runs the refusals and the accepted updates against one profile, then reads it through the other
// route to see what was really kept.
TEST_F(BackendMemberTest, AProfileUpdateIsCheckedAndWhatPassesIsWhatTheProfileShows) {
    const std::string path = "/api/v1/member/update-profile";
    struct Case {
        const char* what;
        Json body;
        int status;
        std::string message;
    };
    // The empty phoneNumber is let through, while a different number is refused below. "Female"
    // has a capital on purpose, for the check of the stored form.
    const Json good{{"userName", "Asha K"}, {"phoneNumber", ""},   {"about", "Plays after dinner"},
                    {"firstName", "Asha"},  {"lastName", "Kumar"}, {"gender", "Female"}};
    // Copies the good body and changes one member, so a refusal can only be due to that member.
    auto with = [&](const char* key, const Json& value) {
        Json b = good;
        b[key] = value;
        return b;
    };
    // The good body comes last because the SQL row is accepted and stored too; the final profile
    // must show the later text. That the calls after it still work shows the quote was taken as
    // data. The long name has 31 characters, one over the limit.
    const Case cases[] = {
        {"empty name", with("userName", "  "), 400, "cannot be empty"},
        {"long name", with("userName", std::string(31, 'a')), 400, "longer than 30"},
        {"a number", with("about", 42), 400, "\"about\" must be a text"},
        {"control characters", with("firstName", "A\nB"), 400, "cannot be shown"},
        {"gender", with("gender", "robot"), 400, "male, female or other"},
        {"another phone", with("phoneNumber", "9999999999"), 400, "sign in with the new number"},
        {"SQL in a text", with("about", "'); DROP TABLE users; --"), 200, "Profile updated"},
        {"good", good, 200, "Profile updated"},
    };
    for (const Case& c : cases) {
        const HttpReply r = Call("PUT", path, c.body, asha.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_NE(r.Json().value("message", "").find(c.message), std::string::npos)
            << c.what << ": " << r.body;
    }
    const Json p = Profile(asha.token);
    EXPECT_EQ(p["userName"], "Asha K");
    EXPECT_EQ(p["about"], "Plays after dinner");
    // The gender was sent as "Female" and is kept in lower case.
    EXPECT_EQ(p["personalInfo"], (Json{{"firstName", "Asha"}, {"lastName", "Kumar"}, {"gender", "female"}}));
    // The game server knows the player by the new name too.
    EXPECT_EQ(store->UserById(asha.user.id)->name, "Asha K");
    EXPECT_EQ(Call("PUT", path, good, "").status, 401);
}

TEST_F(BackendMemberTest, AReferralCodeIsAppliedOnceAndACashierIsRecorded) {
    const std::string code = Profile(bilal.token)["refferCode"];
    const std::string own = Profile(asha.token)["refferCode"];
    const std::string path = "/api/v1/member/apply-refer-code";
    // The code is a Json value and not a string, so that a row can send the number 7.
    struct Case {
        Json code;
        int status;
        std::string message;
    };
    // The order matters. Three refused tries come before the good one and must not use up the
    // single chance; the same code sent again is then refused.
    for (const Case& c : {Case{own, 400, "your own referral code"},
                          Case{"NOSUCH12", 400, "No player has that"}, Case{7, 400, "must be a text"},
                          Case{code, 200, "applied"}, Case{code, 400, "already been applied"}}) {
        const HttpReply r = Call("POST", path, {{"referCode", c.code}}, asha.token);
        EXPECT_EQ(r.status, c.status) << c.code << ": " << r.body;
        EXPECT_NE(r.Json().value("message", "").find(c.message), std::string::npos) << r.body;
    }
    // The record keeps the code itself, not the other player's id. The owner's count is 1 and not
    // 2, so the refused repeat added nothing.
    EXPECT_EQ(Profile(asha.token)["refferBy"], code);
    EXPECT_EQ(Profile(bilal.token)["refCount"], 1);

    EXPECT_EQ(Call("POST", "/api/v1/member/assign-cashier", {{"cashierId", ""}}, asha.token).status, 400);
    EXPECT_EQ(Call("POST", "/api/v1/member/assign-cashier", {{"cashierId", "CASH-07"}}, asha.token).status,
              200);
    EXPECT_EQ(Profile(asha.token)["cashierId"], "CASH-07");
}

// Checks which tables each game type lists, one entry in full, and then that a player waiting over
// the WebSocket shows up in the HTTP reply.
TEST_F(BackendMemberTest, TheSlotsOfAGameTypeComeFromTheStoreWithThePlayersQueued) {
    auto slots = [&](const std::string& type) {
        return Call("POST", "/api/v1/auth/getSlotes", {{"gameMode", type}}, asha.token).Json();
    };
    auto ids = [&](const std::string& type) {
        std::vector<std::string> out;
        // Kept in a named variable because the loop runs over a part of it. Looping over a member
        // of the call's temporary result would leave the loop with a destroyed object.
        const Json list = slots(type);
        for (const Json& s : list["slotes"])
            out.push_back(s["_id"]);
        return out;
    };
    using Ids = std::vector<std::string>;
    // A table can belong to more than one type: "timer-onetoken-2-0" is listed here and under
    // OneToken, as "classic-4-10" is under both LudoClassic and Ludo4Players.
    EXPECT_EQ(ids("LudoTimer"), (Ids{"timer-2-20", "timer-onetoken-2-0"}));
    EXPECT_EQ(ids("LudoClassic"), (Ids{"classic-2-10", "classic-2-50", "classic-4-10", "free-2-0"}));
    EXPECT_EQ(ids("Ludo4Players"), Ids{"classic-4-10"});
    EXPECT_EQ(ids("OneToken"), (Ids{"onetoken-2-5", "onetoken-4-5", "timer-onetoken-2-0"}));
    EXPECT_EQ(ids("LudoTurbo"), Ids{"mania-2-10"});
    // A type without tables is not an error: the list is there but empty, with a text for the
    // player.
    const Json none = slots("LudoTournament");
    EXPECT_EQ(none["slotes"], Json::array());
    EXPECT_TRUE(none["message"].is_string());

    const Json timer = slots("LudoTimer")["slotes"][0];
    // The whole entry is compared, so an extra or missing key fails as well. Two fees of 20 make
    // 40, and the prize shown is 36. Amounts are in rupees.
    EXPECT_EQ(timer, (Json{{"_id", "timer-2-20"},
                           {"poolPrice", 36},
                           {"entryFee", 20},
                           {"player", 2},
                           {"currentPlayers", 0},
                           {"text", "Timer - 2 Players - 10 min"},
                           {"waitTime", 60},
                           {"gameTime", 10},
                           {"gameId", "timer-2-20"},
                           {"gameMode", "timer"},
                           {"nextStartTime", ""}}));

    // A player queued at the table on the game server shows in the list.
    Pay("fee-money", server::store::DepositAccount(bilal.user.id), 5000);
    // Bilal was given 5000 paise, 50 rupees, which covers the table's fee of 20.
    server::testing::WsClient b;
    ASSERT_EQ(b.Connect(port, bilal.token), 0);
    b.WaitFor("player-id");
    // A game message is the event's name, a comma and then a JSON object. The slot id is the one
    // whose count is read below.
    b.Send(R"(join-game,{"slotId":"timer-2-20","playerNumber":2,"gameMode":"LudoTimer","userId":")" +
           bilal.user.id + R"("})");
    // Waits for the server's answer to the join; asking for the list sooner could find the queue
    // still empty.
    b.WaitFor("waiting-for-player");
    EXPECT_EQ(slots("LudoTimer")["slotes"][0]["currentPlayers"], 1);
    EXPECT_EQ(Call("POST", "/api/v1/auth/getSlotes", {{"gameMode", "LudoTimer"}}, "").status, 401);
    // The type is sent under the wrong key, so gameMode is missing and the call is refused rather
    // than answered with an empty list.
    EXPECT_EQ(Call("POST", "/api/v1/auth/getSlotes", {{"mode", "LudoTimer"}}, asha.token).status, 400);
}

} // namespace
