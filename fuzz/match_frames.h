// Frame logs of real online matches as the game server sends them (one frame a line), shared by
// the frame-sequence fuzzer's seeds and the online match benchmark. The local player's socket
// id is "me"; the opening "game-start" is not part of a log.
#pragma once

#include <string>
#include <vector>

namespace ruvi_frames {

inline std::string GameStart(bool four) {
    const std::string pawns =
        R"("pawns":[{"position":1,"killingValue":0,"lives":3},{"position":1,"killingValue":0,"lives":3},)"
        R"({"position":1,"killingValue":0,"lives":3},{"position":1,"killingValue":0,"lives":3}])";
    auto player = [&](const char* id, const char* name) {
        return std::string(R"({"userId":"u-)") + id + R"(","socketId":")" + id + R"(","userName":")" + name +
               R"(","score":0,)" + pawns + "}";
    };
    if (!four)
        return R"({"event":"game-start","roomId":"R7","socketID":["me","them"],"playerData":{"player-1":)" +
               player("me", "Asha") + R"(,"player-2":)" + player("them", "Ravi") +
               R"(},"players":2,"gameMode":"classic","prizePool":90,"distributedPrizes":[90,0]})";
    return R"({"event":"game-start","roomId":"R9","socketID":["me","b","c","d"],"playerData":{"player-1":)" +
           player("me", "Asha") + R"(,"player-2":)" + player("b", "Ravi") + R"(,"player-3":)" +
           player("c", "Mira") + R"(,"player-4":)" + player("d", "Kabir") +
           R"(},"players":4,"gameMode":"classic","prizePool":180,"distributedPrizes":[120,60,0,0]})";
}

inline std::string Turn(const std::string& id) {
    return R"({"event":"your-turn","message":"Your turn","userId":")" + id + R"("})";
}

inline std::string Roll(const std::string& id, int n) {
    return R"({"event":"dice-roll","playerId":")" + id + R"(","diceNumber":)" + std::to_string(n) + "}";
}

inline std::string PawnList(const std::vector<int>& positions) {
    std::string out = "[";
    for (size_t i = 0; i < positions.size(); ++i) {
        if (i) out += ',';
        out += R"({"position":)" + std::to_string(positions[i]) + R"(,"killingValue":0,"lives":3})";
    }
    return out + "]";
}

inline std::string Pawns(const std::string& id, const std::vector<int>& positions) {
    return R"({"event":"pawns-updated","playerId":")" + id + R"(","pawns":)" + PawnList(positions) + "}";
}

inline std::string Kill(const std::string& id, int pawn, const std::vector<int>& positions) {
    return R"({"event":"update-kill","playerId":")" + id + R"(","pawnIndex":)" + std::to_string(pawn) +
           R"(,"pawns":)" + PawnList(positions) + "}";
}

inline std::string Win(const std::string& winner, const std::string& message = "") {
    return R"({"event":"win","message":")" + message + R"(","winnerId":")" + winner + R"("})";
}

// A two-player match: both players bring pawns out and race, "them" is captured by the local
// player on ring square 28 and later captures back, and the server ends it for the local player.
inline std::vector<std::string> TwoPlayerLog() {
    std::vector<std::string> log;
    auto move = [&](const std::string& id, int roll, const std::vector<int>& after) {
        log.push_back(Turn(id));
        log.push_back(Roll(id, roll));
        log.push_back(Pawns(id, after));
    };
    move("me", 6, {8, 1, 1, 1});
    move("them", 3, {4, 1, 1, 1});
    move("me", 6, {14, 1, 1, 1});
    move("them", 6, {4, 8, 1, 1});
    move("me", 5, {19, 1, 1, 1});
    move("them", 2, {4, 10, 1, 1});
    move("me", 6, {25, 1, 1, 1});
    move("them", 1, {4, 11, 1, 1});
    move("me", 5, {30, 1, 1, 1});
    log.push_back(Kill("them", 0, {1, 11, 1, 1}));
    move("them", 4, {1, 15, 1, 1});
    move("me", 6, {36, 1, 1, 1});
    move("them", 6, {1, 21, 1, 1});
    log.push_back(Turn("me"));
    log.push_back(Roll("me", 2));
    log.push_back(Turn("them"));
    log.push_back(Roll("them", 4));
    log.push_back(Pawns("them", {1, 25, 1, 1}));
    move("me", 6, {42, 1, 1, 1});
    log.push_back(Win("me"));
    return log;
}

// Four players bring a pawn out each, one captures another, and one leaves.
inline std::vector<std::string> FourPlayerLog() {
    std::vector<std::string> log;
    const char* ids[] = {"me", "b", "c", "d"};
    for (int round = 0; round < 3; ++round)
        for (int s = 0; s < 4; ++s) {
            const int roll = (round * 4 + s) % 6 + 1;
            log.push_back(Turn(ids[s]));
            log.push_back(Roll(ids[s], roll));
            log.push_back(Pawns(ids[s], {2 + round * 3 + s, 1, 1, 1}));
        }
    log.push_back(Kill("me", 0, {1, 1, 1, 1}));
    log.push_back(R"({"event":"player-left","message":"Kabir left the game","playerId":"d"})");
    log.push_back(Win("b", "Kabir left the game"));
    return log;
}

} // namespace ruvi_frames
