/*
 * Plays one scripted player's side of an online match, driven entirely by the frames it receives.
 * OnFrame counts each frame, reacts to its event and appends any answers to replies in sending
 * order: it joins the queue, confirms the match, rolls on its turn, then moves or skips. The bot
 * applies its own moves to a local copy of the match at once and takes over the positions the
 * server sends. A roll passes from die_ to movedDie_ when played and to retryDie_ if the server
 * refuses it. After a win or a failure, done_ leaves only the counting.
 */
#include "load_bot.h"

#include "match/rules/bot.h"
#include "match/rules/moves.h"
#include "online/socket_frames.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace load {

using nlohmann::json;
namespace rules = match_rules;

namespace {

// Clamped to what 32 bits hold, about 71 minutes; a longer wait is recorded as that ceiling, a
// negative one as 0.
uint32_t Micros(Clock::duration d) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    return static_cast<uint32_t>(std::clamp<int64_t>(us, 0, UINT32_MAX));
}

// A missing key and a value of another type both give an empty string, which SeatOfSocket never
// matches to a seat.
std::string StringOf(const json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int IntOf(const json& j, const char* key, int fallback = 0) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<int>() : fallback;
}

// Seats of the members in the order of "socketID": two players face each other.
int SeatOfMember(int member, int members) {
    // The second of two members gets seat 2; with three or four members the seat is the member's
    // own index.
    return members == 2 ? member * 2 : member;
}

} // namespace

// Finds the name without parsing JSON, which keeps the most frequent frames cheap. It works only
// if "event" is the first key and no blanks are written around it; anything else gives an empty
// view. The result points into text and must not outlive it.
std::string_view EventName(std::string_view text) {
    static constexpr std::string_view PREFIX = "{\"event\":\"";
    if (text.substr(0, PREFIX.size()) != PREFIX) return {};
    const size_t end = text.find('"', PREFIX.size());
    return end == std::string_view::npos ? std::string_view()
                                         : text.substr(PREFIX.size(), end - PREFIX.size());
}

// Samples and room ids are appended as they are, with repeats and unsorted; sorting and removing
// duplicates is left to the reader. Do not merge an object into itself, since a vector cannot
// insert its own range.
void BotStats::Merge(const BotStats& o) {
    framesIn += o.framesIn;
    framesOut += o.framesOut;
    bytesIn += o.bytesIn;
    bytesOut += o.bytesOut;
    for (const auto& [k, v] : o.eventsIn)
        eventsIn[k] += v;
    turnMicros.insert(turnMicros.end(), o.turnMicros.begin(), o.turnMicros.end());
    rollMicros.insert(rollMicros.end(), o.rollMicros.begin(), o.rollMicros.end());
    matchFoundMicros.insert(matchFoundMicros.end(), o.matchFoundMicros.begin(), o.matchFoundMicros.end());
    gameStartMicros.insert(gameStartMicros.end(), o.gameStartMicros.begin(), o.gameStartMicros.end());
    roomsStarted.insert(roomsStarted.end(), o.roomsStarted.begin(), o.roomsStarted.end());
    roomsWon.insert(roomsWon.end(), o.roomsWon.begin(), o.roomsWon.end());
    for (const auto& [k, v] : o.errors)
        errors[k] += v;
    moves += o.moves;
    skips += o.skips;
    captures += o.captures;
}

LoadBot::LoadBot(std::string userId, const Table& table, BotStats& stats)
    : userId_(std::move(userId)), table_(table), stats_(stats) {}

// Ends this bot's play, unlike a plain increment of errors, after which it goes on.
void LoadBot::Fail(const std::string& why) {
    ++stats_.errors[why];
    done_ = true;
}

// Seats nobody holds keep an empty string, so an empty id must be ruled out first or it would
// match one of them. In a two-player match those are seats 1 and 3.
int LoadBot::SeatOfSocket(const std::string& socketId) const {
    for (size_t s = 0; s < seatSockets_.size(); ++s)
        if (!socketId.empty() && seatSockets_[s] == socketId) return static_cast<int>(s);
    return -1;
}

// Does nothing when no turn of this bot is open, so every event that may end a turn can call it
// and each turn is still measured once.
void LoadBot::EndTurnClock(Clock::time_point now) {
    if (!inTurn_) return;
    inTurn_ = false;
    stats_.turnMicros.push_back(Micros(now - turnStartedAt_));
}

void LoadBot::OnFrame(std::string_view text, Clock::time_point now, std::vector<std::string>& replies) {
    ++stats_.framesIn;
    stats_.bytesIn += text.size();
    const std::string_view event = EventName(text);
    ++stats_.eventsIn[std::string(event.empty() ? "(no event)" : event)];
    // Frames that ask for no answer (every connection hears every change of the queue counts)
    // are counted, never parsed.
    if (event == "slot-counts-updated" || event == "player-confirmed" || event == "waiting-for-player")
        return;
    // Placed after the counters, so traffic reaching a finished bot still appears in the frame
    // figures.
    if (done_) return;
    if (event == "game-start") return OnGameStart(text, now);

    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Fail("a frame that is not a JSON object");
    if (event == "player-id") {
        // Needed before the match starts: this id is how OnGameStart finds the bot's own seat.
        socketId_ = StringOf(j, "id");
        replies.push_back(
            online::frames::JoinMatchmaking(table_.slotId, table_.players, table_.gameMode, userId_));
    } else if (event == "match-found") {
        stats_.matchFoundMicros.push_back(Micros(now - startedAt_));
        replies.push_back(online::frames::ConfirmMatch());
    } else if (event == "your-turn") {
        OnYourTurn(StringOf(j, "userId"), now, replies);
    } else if (event == "dice-roll") {
        OnDiceRoll(StringOf(j, "playerId"), IntOf(j, "diceNumber"), now, replies);
    } else if (event == "pawns-updated" || event == "update-kill") {
        const int seat = SeatOfSocket(StringOf(j, "playerId"));
        const auto pawns = j.find("pawns");
        if (seat < 0 || pawns == j.end() || !pawns->is_array())
            return Fail(std::string(event) + " of no seat of this match");
        // A non-zero retryDie_ means an error followed our move, so the next positions for our
        // seat are a correction and not an acceptance.
        const bool refused = seat == seat_ && event == "pawns-updated" && retryDie_ != 0;
        if (refused) state_ = beforeMove_; // the server's positions replace the refused move
        for (size_t p = 0; p < pawns->size() && p < static_cast<size_t>(rules::PAWNS); ++p) {
            const json& pawn = (*pawns)[p];
            // The server counts positions from 1 and the rules count steps from 0: position 15 is
            // step 14. A missing or zero position becomes step 0.
            state_.steps[seat][p] = std::max(0, IntOf(pawn, "position", 1) - 1);
            state_.killedScore[seat][p] = IntOf(pawn, "killingValue");
            // Lives belong to the seat, though each pawn carries them; the last pawn that has a
            // value decides.
            state_.lives[seat] = IntOf(pawn, "lives", state_.lives[seat]);
        }
        if (refused) {
            // Try the same number again from the server's positions, then give up the turn.
            die_ = std::exchange(retryDie_, 0);
            // The first three refusals in a turn replay the number; the fourth skips, so a bot and
            // a server that disagree cannot loop for ever.
            if (++refusedMoves_ <= 3) return Move(replies);
            die_ = 0;
            ++stats_.skips;
            replies.push_back(online::frames::SkipTurn(roomId_, socketId_));
            return;
        }
        // The answer to this turn's move; the echo after a capture comes once the next turn began.
        if (seat == seat_ && event == "pawns-updated" && movedDie_ != 0) EndTurnClock(now);
    } else if (event == "win") {
        // A winning move may bring this event before any other that closes the turn.
        EndTurnClock(now);
        won_ = StringOf(j, "winnerId") == socketId_;
        stats_.roomsWon.push_back(roomId_);
        done_ = true;
    } else if (event == "error") {
        ++stats_.errors["server error: " + StringOf(j, "message")];
        // Moving the number to retryDie_ marks the move as refused. An error with no move
        // outstanding is only counted.
        if (movedDie_ != 0) retryDie_ = std::exchange(movedDie_, 0);
    } else if (event == "match-aborted" || event == "matchmaking-cancelled") {
        Fail(std::string(event) + ": " + StringOf(j, "message"));
    } else if (event == "player-left" || event == "player-disconnected") {
        ++stats_.errors[std::string(event) + ": " + StringOf(j, "message")];
    }
}

// Sets up the seats and the local match. Any early return through Fail leaves the start
// unrecorded, so the room enters the fee calculation only through bots that passed these checks.
void LoadBot::OnGameStart(std::string_view text, Clock::time_point now) {
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Fail("game-start that is not a JSON object");
    const auto ids = j.find("socketID");
    const auto data = j.find("playerData");
    if (ids == j.end() || !ids->is_array() || data == j.end() || !data->is_object())
        return Fail("game-start without socketID or playerData");
    const int members = static_cast<int>(ids->size());
    // The bounds keep every seat from SeatOfMember inside seatSockets_.
    if (members < 2 || members > rules::SEATS)
        return Fail("game-start with " + std::to_string(members) + " players");
    roomId_ = StringOf(j, "roomId");
    rules::Mode mode;
    mode.online = true;
    mode.onePawn = StringOf(j, "gameMode").find("onetoken") != std::string::npos;
    state_ = rules::NewMatch(members, mode);
    seatSockets_.assign(rules::SEATS, std::string());
    for (int m = 0; m < members; ++m) {
        const int seat = SeatOfMember(m, members);
        seatSockets_[seat] = (*ids)[m].is_string() ? (*ids)[m].get<std::string>() : std::string();
        // Keys run from "player-1" in the order of socketID. A member without a usable entry keeps
        // the starting positions from NewMatch.
        const auto entry = data->find("player-" + std::to_string(m + 1));
        if (entry == data->end() || !entry->is_object()) continue;
        const auto pawns = entry->find("pawns");
        if (pawns == entry->end() || !pawns->is_array()) continue;
        for (size_t p = 0; p < pawns->size() && p < static_cast<size_t>(rules::PAWNS); ++p)
            state_.steps[seat][p] = std::max(0, IntOf((*pawns)[p], "position", 1) - 1);
    }
    // Possible only now that the loop has filled seatSockets_.
    seat_ = SeatOfSocket(socketId_);
    if (seat_ < 0) return Fail("game-start without this player's socket");
    stats_.gameStartMicros.push_back(Micros(now - startedAt_));
    stats_.roomsStarted.push_back(roomId_);
}

// Also closes our previous turn if it was skipped, since a skip brings no "pawns-updated" of our
// own.
void LoadBot::OnYourTurn(const std::string& mover, Clock::time_point now, std::vector<std::string>& replies) {
    EndTurnClock(now);
    const int seat = SeatOfSocket(mover);
    if (seat < 0) return Fail("your-turn for no seat of this match");
    // A turn that passes to another seat ends the sixes of the one before.
    if (seat != state_.turn) state_.sixesInRow = 0;
    state_.turn = seat;
    // Clears what the last turn left, so an old number cannot be taken for a move still awaiting
    // its answer.
    die_ = movedDie_ = retryDie_ = 0;
    refusedMoves_ = 0;
    if (seat != seat_) return;
    inTurn_ = true;
    // The turn and the roll are timed from the same instant, as the roll is sent straight away.
    turnStartedAt_ = rollSentAt_ = now;
    replies.push_back(online::frames::RollDice());
}

void LoadBot::OnDiceRoll(const std::string& player, int die, Clock::time_point now,
                         std::vector<std::string>& replies) {
    // Other players' rolls are not needed; their moves arrive as positions.
    if (player != socketId_) return;
    stats_.rollMicros.push_back(Micros(now - rollSentAt_));
    die_ = die;
    Move(replies);
}

// Plays the number in die_, both for a fresh roll and for a retry after a refusal.
void LoadBot::Move(std::vector<std::string>& replies) {
    const std::vector<int> movable = rules::MovablePawns(state_, seat_, die_);
    const int pawn = rules::BotPawnChoice(state_, seat_, die_, movable);
    if (pawn < 0) {
        // As the app does when a roll leaves nothing to move.
        die_ = 0;
        ++stats_.skips;
        replies.push_back(online::frames::SkipTurn(roomId_, socketId_));
        return;
    }
    // Saved before ApplyMove changes the state, so a refusal can undo the whole move, captures
    // included.
    beforeMove_ = state_;
    const rules::MoveEvents ev = rules::ApplyMove(state_, seat_, pawn, die_, rules::Mover::Player);
    // Back to the server's count from 1, so step 14 is sent as position 15.
    const int position = state_.steps[seat_][pawn] + 1;
    const int killed = state_.killedScore[seat_][pawn];
    auto frame = online::frames::UpdatePawns(roomId_, socketId_, pawn, position, killed, die_, ev.reachedWin);
    if (!frame) return Fail("update-pawns cannot be written: " + frame.error());
    replies.push_back(std::move(*frame));
    ++stats_.moves;
    // Clears die_ and notes the number as played; a non-zero movedDie_ is what lets OnFrame link
    // the server's next answer to this move.
    movedDie_ = std::exchange(die_, 0);
    if (ev.captures.empty()) return;
    // The capturing app reports its pawn once more where it stopped, then each victim.
    auto echo = online::frames::UpdatePawns(roomId_, socketId_, pawn, position, killed, movedDie_, false);
    if (echo) replies.push_back(std::move(*echo));
    for (const rules::Capture& c : ev.captures) {
        ++stats_.captures;
        // Sent under the victim's socket id, with position 1, the starting square, and a killing
        // value of 0.
        replies.push_back(online::frames::UpdateKillPawns(roomId_, seatSockets_[c.seat], c.pawn, 1, 0));
    }
}

} // namespace load
