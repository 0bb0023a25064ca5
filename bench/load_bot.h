// A scripted player of the load benchmark: it reads the game server's frames and answers them
// as the app would (join the table, confirm, roll, move with the match core's legal pawns,
// report captures), in the app's own frame texts. No network here: the connection hands it
// frames and sends what it returns, so the decisions can be read and tried apart from Beast.
#pragma once

#include "match/rules/match_state.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace load {

using Clock = std::chrono::steady_clock;

// What the players of one client thread saw, merged once the run is over.
struct BotStats {
    uint64_t framesIn = 0;
    uint64_t framesOut = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    std::map<std::string, uint64_t> eventsIn; // by event name
    // Microseconds from a player's "your-turn" to the server's answer that ends the turn for it.
    std::vector<uint32_t> turnMicros;
    // Microseconds from "roll-dice" to the player's own "dice-roll".
    std::vector<uint32_t> rollMicros;
    // Microseconds from the connection's start to "match-found", and to "game-start".
    std::vector<uint32_t> matchFoundMicros;
    std::vector<uint32_t> gameStartMicros;
    std::vector<std::string> roomsStarted;  // room ids of the "game-start" players saw
    std::vector<std::string> roomsWon;      // room ids whose "win" a player saw
    std::map<std::string, uint64_t> errors; // what went wrong, with how often
    uint64_t moves = 0;
    uint64_t skips = 0;
    uint64_t captures = 0;

    void Merge(const BotStats& other);
};

// The table the players queue at: its slot id, its seat count and its game mode text.
struct Table {
    std::string slotId = "classic-4-10";
    int players = 4;
    std::string gameMode = "classic";
};

class LoadBot {
public:
    LoadBot(std::string userId, const Table& table, BotStats& stats);

    // Answers one server frame: the frames to send, in order, are appended to `replies`.
    void OnFrame(std::string_view text, Clock::time_point now, std::vector<std::string>& replies);
    // The connection has started (the clock of the matchmaking times).
    void OnStart(Clock::time_point now) { startedAt_ = now; }
    void Fail(const std::string& why);

    // The match is over for this player (won, lost, aborted or failed): it can hang up.
    bool Done() const { return done_; }
    bool Won() const { return won_; }

private:
    void OnGameStart(std::string_view text, Clock::time_point now);
    void OnYourTurn(const std::string& mover, Clock::time_point now, std::vector<std::string>& replies);
    void OnDiceRoll(const std::string& player, int die, Clock::time_point now,
                    std::vector<std::string>& replies);
    void Move(std::vector<std::string>& replies);
    void EndTurnClock(Clock::time_point now);
    int SeatOfSocket(const std::string& socketId) const;

    std::string userId_;
    const Table& table_;
    BotStats& stats_;
    std::string socketId_;
    std::string roomId_;
    std::vector<std::string> seatSockets_; // socket id by seat ("" for an empty seat)
    match_rules::MatchState state_;
    int seat_ = -1;
    int die_ = 0;      // the number this player rolled and has not moved with
    int movedDie_ = 0; // the number of the move sent last, until the turn passes
    int retryDie_ = 0; // ... once the server refused that move
    int refusedMoves_ = 0;
    match_rules::MatchState beforeMove_; // to take a refused move back
    bool inTurn_ = false;                // the turn clock runs
    Clock::time_point startedAt_;
    Clock::time_point turnStartedAt_;
    Clock::time_point rollSentAt_;
    bool done_ = false;
    bool won_ = false;
};

// The event name of a server frame ({"event":"NAME",...}), empty when there is none.
std::string_view EventName(std::string_view text);

} // namespace load
