// Server frame sequences on the online board without a connection (frames go straight into the
// link): after each frame and the time that follows it, the rules state is still one the rules
// could have reached. The sequences are ones that once left the board in a state they could not.
#include "board_fixture.h"
#include "case_name.h"
#include "engine/io/prefs.h"
#include "match/rules/match_state.h"
#include "online/socket_manager.h"

#include <sstream>

namespace {

// The rules state's fields that the reachability check reads, for the failure message.
std::string Describe(const match_rules::MatchState& s) {
    std::ostringstream out;
    out << "turn=" << s.turn << " sixes=" << s.sixesInRow << " clock=" << s.matchClock
        << " running=" << s.clockRunning << " timerSeat=" << s.turnTimerSeat << " timeLeft=" << s.turnTimeLeft
        << " lives=";
    for (int seat = 0; seat < match_rules::SEATS; ++seat)
        out << s.lives[seat] << (s.exited[seat] ? "x" : "") << ",";
    out << " steps=";
    for (int seat = 0; seat < match_rules::SEATS; ++seat)
        for (int p = 0; p < match_rules::PAWNS; ++p)
            out << s.steps[seat][p] << (p == match_rules::PAWNS - 1 ? "|" : ",");
    return out.str();
}

struct Sequence {
    const char* name;
    std::vector<std::string> frames; // "" lets a second pass
};
RUVI_CASE_PRINTS_NAME(Sequence)

const std::string START =
    R"({"event":"game-start","roomId":"R7","socketID":["me","them"],"playerData":{)"
    R"("player-1":{"userId":"u-me","socketId":"me","userName":"Asha","score":0,"pawns":[{"position":1,"lives":3},{"position":1,"lives":3},{"position":1,"lives":3},{"position":1,"lives":3}]},)"
    R"("player-2":{"userId":"u-them","socketId":"them","userName":"Ravi","score":0,"pawns":[{"position":1,"lives":3},{"position":1,"lives":3},{"position":1,"lives":3},{"position":1,"lives":3}]}},)"
    R"("players":2,"gameMode":"classic","prizePool":90,"distributedPrizes":[90,0]})";

std::string PawnsOfThem(const char* positions) {
    std::string pawns;
    std::istringstream in(positions);
    for (int p; in >> p;)
        pawns += (pawns.empty() ? "" : ",") + std::string(R"({"position":)") + std::to_string(p) + "}";
    return R"({"event":"pawns-updated","playerId":"them","pawns":[)" + pawns + "]}";
}

class FrameSequence : public ruvi_test::BoardTest, public ::testing::WithParamInterface<Sequence> {
public:
    void SetUp() override {
        BoardTest::SetUp();
        SocketManager::ResetShared();
        engine::Prefs::SetString("PlayerId", "u-me");
    }
    void TearDown() override {
        BoardTest::TearDown();
        SocketManager::ResetShared();
    }
};

TEST_P(FrameSequence, KeepsTheRulesStateReachable) {
    Load();
    SocketManager* sm = online::EnsureSocketManager(*eng);
    sm->mySocketId = "me";
    sm->ReceiveFrame(START, online::FramePath::Connection);
    eng->Step(5.05);
    ASSERT_TRUE(GameManager::gm && gm().hasStarted);
    ASSERT_TRUE(match_rules::IsReachable(gm().state)) << Describe(gm().state);
    for (const std::string& frame : GetParam().frames) {
        if (frame.empty()) {
            eng->Step(1.0);
        } else {
            sm->ReceiveFrame(frame, online::FramePath::Connection);
            eng->Step(0.2);
        }
        ASSERT_TRUE(match_rules::IsReachable(gm().state))
            << "after " << frame << ": " << Describe(gm().state);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Found, FrameSequence,
    ::testing::Values(
        Sequence{
            "ARollOutOfTurnThenTheOpponentsPawns",
            {"", R"({"event":"dice-roll","playerId":"me","diceNumber":6})", "", PawnsOfThem("4 8 11 1")}},
        // The server's capture score in a classic match.
        Sequence{
            "ACaptureScoreFromTheServerInClassic",
            {R"({"event":"your-turn","message":"Your turn","userId":"them"})",
             R"({"event":"dice-roll","playerId":"them","diceNumber":6})",
             R"({"event":"pawns-updated","playerId":"them","pawns":[{"position":4,"killingValue":5},{"position":8},{"position":1},{"position":1}]})",
             ""}}),
    CaseName());

} // namespace
