// The player's own bounds over real HTTP and a real WebSocket on 127.0.0.1: reading and
// setting them, the refusals a deposit gets with the reason and what is left, and a
// self-excluded player who still signs in, sees the wallet and withdraws but is kept from
// deposits and paid tables.
#include "backend_fixture.h"
#include "http_client.h"
#include "ws_client.h"

#include "store/play_limits.h"
#include "store/wallet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace {

using server::backend::Json;
using server::testing::Http;
using server::testing::HttpReply;
namespace store = server::store;

constexpr const char* LIMITS = "/api/v1/member/play-limits";
constexpr const char* ADULT = "/api/v1/member/confirm-adult";
constexpr const char* EXCLUDE = "/api/v1/member/self-exclude";
constexpr const char* CREATE = "/api/v1/deposit-management/transactions/create";

class PlayLimitRoutes : public server::testing::BackendFixture {
protected:
    void SetUp() override {
        // The base class goes first, since the lines below overwrite its clock and use its store.
        BackendFixture::SetUp();
        // The game server asks the store, which keeps the system's time: the test's clock starts
        // there so that both read one time.
        now = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
        asha = store->AddUser("Asha", 0, false);
        port = Start("all");
    }
    HttpReply Call(const char* method, const std::string& path, const std::optional<std::string>& body,
                   const std::string& token) {
        return Http(port, {method, path, body, token});
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one. Reading through the route rather than the store also checks what
    // the app would see.
    Json Settings(const std::string& token) {
        const HttpReply r = Call("GET", LIMITS, std::nullopt, token);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.Json()["playLimits"];
    }
    // Takes rupees, as the route does, while the store's own calls in this test count in paise.
    // The counter goes up before use, so the first reference is UTR500000001 and no two deposits
    // of a test share one.
    HttpReply Deposit(const std::string& token, double rupees) {
        const Json body{
            {"depositMethodId", "upi"},
            {"amount", rupees},
            {"paymentDetails", {{"transactionId", "UTR" + std::to_string(500000000 + ++references)}}}};
        return Call("POST", CREATE, body.dump(), token);
    }
    // Written in UTC whatever the machine's time zone, so it can be compared as text with the
    // times in the replies. Zero gives 1970-01-01T00:00:00Z.
    std::string Iso(int64_t seconds) {
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
        return text;
    }
    // The fixture's clock counts milliseconds and the times in replies are whole seconds, so the
    // rest is cut off.
    int64_t Seconds() const { return now.load() / 1000; }

    store::NewUser asha;
    uint16_t port = 0;
    // Starts at zero for each test, as gtest builds a new fixture object for each one.
    int references = 0;
};

TEST_F(PlayLimitRoutes, SettingsAreReadAndChangedAndBadInputIsA400ThatChangesNothing) {
    // A player who has set nothing has null for a limit and for what remains of it; a zero would
    // read as nothing left to pay in.
    const Json fresh = Settings(asha.token);
    EXPECT_EQ(fresh["adultConfirmed"], false);
    EXPECT_TRUE(fresh["adultConfirmedAt"].is_null());
    EXPECT_EQ(fresh["selfExcluded"], false);
    EXPECT_EQ(fresh["coolingOffHours"], 24);
    for (const char* p : {"daily", "weekly", "monthly"}) {
        EXPECT_TRUE(fresh[p]["limit"].is_null()) << p;
        EXPECT_TRUE(fresh[p]["remaining"].is_null()) << p;
        EXPECT_TRUE(fresh[p]["pending"].is_null()) << p;
    }
    // Gives the refusals below something to damage: two limits set, one of them with paise, and
    // the weekly one left out.
    ASSERT_EQ(Call("PUT", LIMITS, R"({"daily":500,"monthly":2000.5})", asha.token).status, 200);

    struct Case {
        const char* what;
        const char* method;
        const char* path;
        std::optional<std::string> body;
        // Also picks the token: the cases that expect 401 are sent without one, the others as the
        // player.
        int status;
    };
    // The case with one good and one bad limit matters most: a daily 100 is below the 500 in force
    // and would hold at once if it were written before the weekly 0 was looked at. The exclusions
    // of 6 and 366 days lie just outside what is accepted.
    const Case cases[] = {
        {"limits: no member", "PUT", LIMITS, "{}", 400},
        {"limits: not an object", "PUT", LIMITS, "[500]", 400},
        {"limits: not JSON", "PUT", LIMITS, "{\"daily\":", 400},
        {"limits: zero", "PUT", LIMITS, R"({"daily":0})", 400},
        {"limits: negative", "PUT", LIMITS, R"({"daily":-5})", 400},
        {"limits: a text", "PUT", LIMITS, R"({"daily":"100"})", 400},
        {"limits: true", "PUT", LIMITS, R"({"daily":true})", 400},
        {"limits: three decimals", "PUT", LIMITS, R"({"daily":1.234})", 400},
        {"limits: above a crore", "PUT", LIMITS, R"({"daily":10000001})", 400},
        {"limits: unknown period", "PUT", LIMITS, R"({"hourly":50})", 400},
        {"limits: one good one bad", "PUT", LIMITS, R"({"daily":100,"weekly":0})", 400},
        {"adult: no member", "POST", ADULT, "{}", 400},
        {"adult: false", "POST", ADULT, R"({"adult":false})", 400},
        {"adult: a text", "POST", ADULT, R"({"adult":"yes"})", 400},
        {"exclude: no days", "POST", EXCLUDE, "{}", 400},
        {"exclude: 6 days", "POST", EXCLUDE, R"({"days":6})", 400},
        {"exclude: 366 days", "POST", EXCLUDE, R"({"days":366})", 400},
        {"exclude: a fraction", "POST", EXCLUDE, R"({"days":7.5})", 400},
        {"exclude: a text", "POST", EXCLUDE, R"({"days":"30"})", 400},
        {"no token", "GET", LIMITS, std::nullopt, 401},
        {"no token", "PUT", LIMITS, R"({"daily":100})", 401},
    };
    const Json before = Settings(asha.token);
    for (const Case& c : cases) {
        const HttpReply r = Call(c.method, c.path, c.body, c.status == 401 ? "" : asha.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.Json()["success"], false) << c.what;
        EXPECT_FALSE(r.Json().value("message", "").empty()) << c.what;
        // Compares the whole settings after each case, so a refusal that still wrote a limit, a
        // confirmation or an exclusion is caught at the case that did it.
        EXPECT_EQ(Settings(asha.token), before) << c.what;
    }
    EXPECT_EQ(before["daily"]["limit"], 500);
    // A nullptr compares as JSON null: the period that was not named got no limit.
    EXPECT_EQ(before["weekly"]["limit"], nullptr);
    EXPECT_EQ(before["monthly"]["limit"], 2000.5);

    // A raise waits 24 hours and says when it applies; the age is confirmed once.
    const HttpReply raised = Call("PUT", LIMITS, R"({"daily":1000,"weekly":null})", asha.token);
    ASSERT_EQ(raised.status, 200) << raised.body;
    const Json daily = raised.Json()["playLimits"]["daily"];
    EXPECT_EQ(daily["limit"], 500);
    // The object is compared whole, and to the second, which works because the test's clock stands
    // still between the request and this line.
    EXPECT_EQ(daily["pending"], (Json{{"limit", 1000}, {"appliesAt", Iso(Seconds() + 86400)}}));
    const HttpReply adult = Call("POST", ADULT, R"({"adult":true})", asha.token);
    ASSERT_EQ(adult.status, 200) << adult.body;
    EXPECT_EQ(adult.Json()["playLimits"]["adultConfirmedAt"], Iso(Seconds()));
    // Exactly 24 hours in milliseconds, so the raise has to hold from the very second it was
    // announced for. No request applies it; the next read shows it.
    now += 86'400'000;
    EXPECT_EQ(Settings(asha.token)["daily"]["limit"], 1000);
    EXPECT_TRUE(Settings(asha.token)["daily"]["pending"].is_null());
}

TEST_F(PlayLimitRoutes, ADepositOverABoundIsA403WithTheReasonAndWhatIsLeft) {
    // No limit is set yet, so the missing age confirmation is the sole reason for this refusal.
    HttpReply r = Deposit(asha.token, 350);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.Json()["message"], "Confirm that you are 18 or older before your first deposit");
    ASSERT_EQ(Call("POST", ADULT, R"({"adult":true})", asha.token).status, 200);
    ASSERT_EQ(Call("PUT", LIMITS, R"({"daily":500,"weekly":5000})", asha.token).status, 200);

    ASSERT_EQ(Deposit(asha.token, 350).status, 200);
    // 350 of 500 is used, which leaves 150, so 200 is too much. The week still has 4650 left, and
    // the reply therefore names the daily limit.
    r = Deposit(asha.token, 200);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.Json()["message"], "Your daily deposit limit leaves ₹150.00 today");
    // The amount comes as a number too, so that the app need not read it out of the text.
    EXPECT_EQ(r.Json()["remaining"], 150);
    EXPECT_EQ(r.Json()["limit"], "daily");
    const Json left = Settings(asha.token);
    // Nothing here approves the first deposit, yet it counts in full: a pending deposit takes its
    // share of the limit.
    EXPECT_EQ(left["daily"]["used"], 350);
    EXPECT_EQ(left["daily"]["remaining"], 150);
    EXPECT_EQ(left["weekly"]["remaining"], 4650);
    // Exactly what is left is still allowed.
    EXPECT_EQ(Deposit(asha.token, 150).status, 200);
    // Two rows for four attempts: the refused deposits, the one before the age confirmation
    // included, left nothing behind.
    EXPECT_EQ(store->Database().With(
                  [](store::Tx& tx) { return tx.Query("SELECT COUNT(*) FROM deposits").at(0).Int(0); }),
              2);
}

TEST_F(PlayLimitRoutes, ASelfExcludedPlayerSignsInSeesTheWalletAndWithdrawsButPaysInForNothing) {
    // Signed in by phone, as the app does, with winnings and a verified identity.
    auto signIn = [&] {
        EXPECT_EQ(Call("POST", "/api/v1/auth/sendOtp", Json{{"phoneNumber", "9000000007"}}.dump(), "").status,
                  200);
        std::string code;
        // Digits and a plus may stand before the ten digits, so the line matches whether the log
        // shows the number as typed or with a country code.
        const std::regex line("^OTP for [+0-9]*9000000007: ([0-9]{6})$");
        // Runs on past a match so that the last matching line wins. On the second sign-in the log
        // can still hold the first code, and stopping at the first match would send that one
        // again.
        for (const std::string& l : Log()) {
            std::smatch m;
            if (std::regex_match(l, m, line)) code = m[1];
        }
        const HttpReply r = Call("POST", "/api/v1/auth/verifyOtp",
                                 Json{{"phoneNumber", "9000000007"}, {"otpValue", code}}.dump(), "");
        EXPECT_EQ(r.status, 200) << r.body;
        // A reply without a token gives an empty string, which the callers check for.
        return r.Json().value("token", "");
    };
    const std::string token = signIn();
    ASSERT_FALSE(token.empty());
    const std::string user = store->UserByToken(token).value().id;
    // The two sides sum to zero, as money moves between accounts: 300000 paise, or ₹3000, of
    // winnings without a deposit.
    const store::LedgerMove won{
        "grant:won", "grant", {{store::WORLD_GRANTS, -300000}, {store::WinningsAccount(user), 300000}}, ""};
    ASSERT_EQ(store->Post(won), store::MoveResult::Applied);
    store::Wallet wallet(store->Database());
    ASSERT_EQ(wallet.SubmitIdentityProof(user, "id.png", "image/png"), store::WalletResult::Done);
    ASSERT_EQ(wallet.ApproveIdentity(user), store::WalletResult::Done);
    ASSERT_EQ(Call("POST", ADULT, R"({"adult":true})", token).status, 200);

    const HttpReply excluded = Call("POST", EXCLUDE, R"({"days":30})", token);
    ASSERT_EQ(excluded.status, 200) << excluded.body;
    // The clock has not moved since the request, so the end is exactly 30 times 86400 seconds
    // ahead.
    const int64_t until = Seconds() + 30 * 86400;
    EXPECT_EQ(excluded.Json()["playLimits"]["selfExcludedUntil"], Iso(until));
    const std::string message = store::SelfExclusionMessage(until);
    // The replies are compared with a text built by the same function, so this checks apart from
    // them that the text names the day.
    EXPECT_NE(message.find(store::DayText(until)), std::string::npos);
    // Seven days would end before the 30 already running, so the request is refused and the end
    // stays put.
    const HttpReply shorter = Call("POST", EXCLUDE, R"({"days":7})", token);
    EXPECT_EQ(shorter.status, 400);
    EXPECT_EQ(Settings(token)["selfExcludedUntil"], Iso(until));

    // The age is confirmed and no limit is set, which leaves the exclusion as the one bar.
    const HttpReply refused = Deposit(token, 100);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.Json()["message"], message);
    EXPECT_EQ(refused.Json()["selfExcludedUntil"], Iso(until));

    // Sign-in, the wallet and withdrawals go on (a new code may be sent after a while).
    now += 10 * 60 * 1000;
    const std::string again = signIn();
    EXPECT_FALSE(again.empty());
    const HttpReply profile = Call("POST", "/api/v1/member/getprofile", "{}", again);
    EXPECT_EQ(profile.status, 200);
    // The profile carries a shorter form of the settings; comparing the whole object fails if a
    // member is added or lost.
    EXPECT_EQ(profile.Json()["playLimits"],
              (Json{{"adultConfirmed", true}, {"selfExcluded", true}, {"selfExcludedUntil", Iso(until)}}))
        << profile.body;
    EXPECT_EQ(Call("GET", "/api/v1/member/getDepositHistory", std::nullopt, again).status, 200);
    const HttpReply paidOut = Call(
        "POST", "/api/v1/member/withdraw",
        Json{{"amount", 150}, {"methodId", "upi-payout"}, {"details", {{"upiId", "asha@okaxis"}}}}.dump(),
        again);
    EXPECT_EQ(paidOut.status, 200) << paidOut.body;

    // No paid table, alone or against bots; a free table still seats the player.
    server::testing::WsClient ws;
    // The exclusion was counted from a clock that began at the system's time, so it also holds for
    // the game server, which reads the store's.
    ASSERT_EQ(ws.Connect(port, again), 0);
    ws.WaitFor("player-id");
    ws.Send(R"(join-game,{"slotId":"classic-2-10","playerNumber":2,"gameMode":"classic","userId":")" + user +
            R"("})");
    const Json cancelled = ws.WaitFor("matchmaking-cancelled");
    EXPECT_EQ(cancelled["message"], message);
    ws.Send(R"(start-bot-game,{"userId":")" + user + R"(","slotId":"classic-2-10"})");
    EXPECT_EQ(ws.WaitFor("bot-game-error")["message"], message);
    // 300000 less the 15000 paise of the withdrawal: neither refused table took a stake from the
    // winnings.
    EXPECT_EQ(store->BalancesOf(user)->winnings, 300000 - 15000);
    ws.Send(R"(join-game,{"slotId":"free-2-0","playerNumber":2,"gameMode":"classic","userId":")" + user +
            R"("})");
    EXPECT_EQ(ws.WaitFor("waiting-for-player")["event"], "waiting-for-player");

    // At its end the wallet shows it over.
    now = until * 1000;
    EXPECT_EQ(Settings(again)["selfExcluded"], false);
}

} // namespace
