// Bot matches: the fee when one starts, the first prize for a win the match's length allows,
// each match settled once; then the same over real sockets through the server's dispatch.
#include "game/bot_matches.h"
#include "net/game_server.h"
#include "store/sqlite_store.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace {

using server::game::BotMatches;
using server::game::Outbox;
using server::game::Player;
using server::protocol::Json;
using server::protocol::ParseClientFrame;

// One frame of a case: who sends it, when (ms after the case began), and what it must answer.
struct Step {
    bool other = false; // sent by the second player
    std::string frame;  // {me} is replaced by the sender's user id
    int64_t atMs = 0;
    std::string answer;       // the event answered
    std::string result = "";  // and its result, for "bot-game-result"
    std::string message = ""; // a part of its message
};

struct Case {
    std::string name;
    server::store::Minor balance; // paise, before the case
    std::vector<Step> steps;
    server::store::Minor after; // paise, after it
};

std::string Start(const std::string& slot) {
    return R"(start-bot-game,{"userId":"{me}","slotId":")" + slot + R"("})";
}
std::string End(const std::string& slot, const std::string& result) {
    return R"(bot-game-end,{"userId":"{me}","slotId":")" + slot + R"(","result":")" + result + R"("})";
}

// One pawn: ten rolls and 57 squares; four pawns: four times that; Mania: its 22 counted moves.
constexpr int64_t ONE_PAWN_WIN_MS = 10 * 500 + 57 * 100;
constexpr int64_t FOUR_PAWN_WIN_MS = 4 * ONE_PAWN_WIN_MS;
constexpr int64_t MANIA_WIN_MS = 22 * (500 + 100);

const Case CASES[] = {
    {"AWinPaysTheFirstPrizeOnceAndARetryGetsTheSameAnswer",
     10000,
     {{false, Start("onetoken-2-5"), 0, "bot-game-started"},
      {false, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS, "bot-game-result", "win", "9.00"},
      {false, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS + 5000, "bot-game-result", "win", "9.00"},
      {false, End("onetoken-2-5", "lose"), ONE_PAWN_WIN_MS + 6000, "bot-game-result", "win", "9.00"}},
     10000 - 500 + 900},
    {"AOnePawnWinSoonerThanTenRollsAndAWalkIsRefused",
     10000,
     {{false, Start("onetoken-2-5"), 0, "bot-game-started"},
      {false, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS - 1, "bot-game-error", "", "not possible"},
      {false, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS, "bot-game-result", "win"}},
     10000 - 500 + 900},
    {"AFourPawnWinNeedsFourPawnsWalked",
     10000,
     {{false, Start("classic-2-10"), 0, "bot-game-started"},
      {false, End("classic-2-10", "win"), FOUR_PAWN_WIN_MS - 1, "bot-game-error", "", "not possible"},
      {false, End("classic-2-10", "win"), FOUR_PAWN_WIN_MS, "bot-game-result", "win", "18.00"}},
     10000 - 1000 + 1800},
    {"AManiaWinCanComeOnceItsCountedMovesArePlayed",
     10000,
     {{false, Start("mania-2-10"), 0, "bot-game-started"},
      {false, End("mania-2-10", "win"), MANIA_WIN_MS - 1, "bot-game-error", "", "not possible"},
      {false, End("mania-2-10", "win"), MANIA_WIN_MS, "bot-game-result", "win"}},
     10000 - 1000 + 1800},
    {"ALossSettlesAtOnceAndAWinAfterItPaysNothing",
     10000,
     {{false, Start("classic-2-10"), 0, "bot-game-started"},
      {false, End("classic-2-10", "lose"), 1, "bot-game-result", "lose"},
      {false, End("classic-2-10", "win"), FOUR_PAWN_WIN_MS * 2, "bot-game-result", "lose"}},
     10000 - 1000},
    {"AnUnknownTableIsRefusedAndChargesNothing",
     10000,
     {{false, Start("no-such-table"), 0, "bot-game-error", "", "Unknown table"}},
     10000},
    {"ABalanceBelowTheFeeIsRefused",
     499,
     {{false, Start("onetoken-2-5"), 0, "bot-game-error", "", "Insufficient balance"},
      {false, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS, "bot-game-error", "", "No bot match"}},
     499},
    {"AnEndForAMatchNeverStartedOrAtAnotherTableIsRefused",
     10000,
     {{false, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS, "bot-game-error", "", "No bot match"},
      {false, Start("onetoken-2-5"), 0, "bot-game-started"},
      {false, End("classic-2-10", "win"), FOUR_PAWN_WIN_MS, "bot-game-error", "", "No bot match at table"},
      {false, End("onetoken-2-5", "draw"), ONE_PAWN_WIN_MS, "bot-game-error", "", "win or lose"}},
     10000 - 500},
    {"AnotherPlayerCannotEndTheMatch",
     10000,
     {{false, Start("onetoken-2-5"), 0, "bot-game-started"},
      {true, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS, "bot-game-error", "", "No bot match"},
      {false, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS, "bot-game-result", "win"}},
     10000 - 500 + 900},
    {"ASecondStartChargesAgainAndGivesUpTheFirstMatch",
     10000,
     {{false, Start("onetoken-2-5"), 0, "bot-game-started"},
      {false, Start("onetoken-2-5"), ONE_PAWN_WIN_MS, "bot-game-started"},
      // Timed from the second start: the first match is no longer the one that ends.
      {false, End("onetoken-2-5", "win"), ONE_PAWN_WIN_MS + 1, "bot-game-error", "", "not possible"},
      {false, End("onetoken-2-5", "win"), 2 * ONE_PAWN_WIN_MS, "bot-game-result", "win"}},
     10000 - 500 - 500 + 900},
    {"AFreeTableStartsWithoutAFeeAndPaysNoPrize",
     10000,
     {{false, Start("free-2-0"), 0, "bot-game-started"},
      {false, End("free-2-0", "win"), FOUR_PAWN_WIN_MS, "bot-game-result", "win"}},
     10000},
};

class BotMatchCase : public ::testing::TestWithParam<Case> {};

TEST_P(BotMatchCase, AnswersAndMoney) {
    const Case& c = GetParam();
    server::store::SqliteStore store(":memory:");
    const auto me = store.AddUser("Asha", c.balance, false);
    const auto other = store.AddUser("Ravi", 10000, false);
    int n = 0;
    BotMatches bots(store, [&n] { return "m" + std::to_string(++n); });
    const Player players[2] = {{"sa", me.user.id, "Asha"}, {"sb", other.user.id, "Ravi"}};
    const int64_t t0 = 1'700'000'000'000;
    for (const Step& s : c.steps) {
        const Player& p = players[s.other ? 1 : 0];
        std::string text = s.frame;
        text.replace(text.find("{me}"), 4, p.userId);
        Outbox out;
        bots.OnFrame(p, *ParseClientFrame(text), t0 + s.atMs, out);
        ASSERT_EQ(out.frames.size(), 1u) << text;
        EXPECT_EQ(out.frames[0].socketId, p.socketId);
        const Json answer = Json::parse(out.frames[0].text);
        EXPECT_EQ(answer["event"], s.answer) << text << " -> " << answer.dump();
        if (!s.result.empty()) {
            EXPECT_EQ(answer["result"], s.result) << answer.dump();
        }
        if (!s.message.empty()) {
            EXPECT_NE(answer.value("message", "").find(s.message), std::string::npos) << answer.dump();
        }
    }
    EXPECT_EQ(store.Balance(me.user.id), c.after);
    EXPECT_EQ(store.Balance(other.user.id), 10000);
}

INSTANTIATE_TEST_SUITE_P(BotMatches, BotMatchCase, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// Through the server: the frames the app sends, the id they claim checked first.
TEST(BotMatchServer, TheAppsFramesAreChargedSettledOnceAndAnotherUsersClaimRefused) {
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-bot-" + server::store::RandomHex(6));
    std::filesystem::create_directories(dir);
    {
        server::store::SqliteStore store((dir / "server.sqlite").string());
        const auto asha = store.AddUser("Asha", 5000, false);
        const auto ravi = store.AddUser("Ravi", 5000, false);
        std::atomic<int64_t> now{1'700'000'000'000};
        server::net::ServerOptions o;
        o.tickMs = 0;
        o.closeWaitMs = 100;
        o.clock = [&now] { return now.load(); };
        o.log = [](const std::string&) {};
        server::net::GameServer srv(store, o);
        const uint16_t port = srv.Start();
        server::testing::WsClient a;
        ASSERT_EQ(a.Connect(port, asha.token), 0);
        a.WaitFor("player-id");

        const std::string start =
            R"(start-bot-game,{"userId":")" + asha.user.id + R"(","slotId":"onetoken-2-5"})";
        const auto end = [](const std::string& user) {
            return R"(bot-game-end,{"userId":")" + user + R"(","slotId":"onetoken-2-5","result":"win"})";
        };
        a.Send(R"(start-bot-game,{"userId":")" + ravi.user.id + R"(","slotId":"onetoken-2-5"})");
        EXPECT_EQ(a.WaitFor("error")["event"], "error");
        a.Send(start);
        EXPECT_EQ(a.WaitFor("bot-game-started")["newBalance"], 45.0);
        a.Send(end(asha.user.id)); // at once: no match can be won that fast
        EXPECT_NE(a.WaitFor("bot-game-error")["message"].get<std::string>().find("not possible"),
                  std::string::npos);
        now += 60'000;
        a.Send(end(ravi.user.id));
        EXPECT_EQ(a.WaitFor("error")["event"], "error");
        a.Send(end(asha.user.id));
        EXPECT_EQ(a.WaitFor("bot-game-result")["result"], "win");
        a.Send(end(asha.user.id));
        const Json again = a.WaitFor("bot-game-result");
        EXPECT_EQ(again["newBalance"], 54.0);
        srv.Stop();
        EXPECT_EQ(store.Balance(asha.user.id), 5000 - 500 + 900);
        EXPECT_EQ(store.Balance(ravi.user.id), 5000);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
