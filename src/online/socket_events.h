// The game server's inbound events as typed records, and the reader that turns one frame text
// into one checked record: the frame is parsed, its "event" name looked up exactly, the
// required members checked, and a frame that fails is logged with the game's texts and
// dropped. Nothing here has effects; SocketManager acts on what the reader returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/io/json.h"

namespace LudoModels {

// A pawn as the server reports it. `position` is the online position: 0 or 1 in base, p >= 2
// means p - 1 steps along the player's route.
struct PawnData {
    int position = 0;
    int killingValue = 0;
    int lives = 3;         // 3 when the entry has none
    bool hasLives = false; // the entry carried `lives`
};

struct PlayerEntry {
    std::string userId;
    std::string socketId;
    std::string userName;
    std::string name;
    bool hasName = false; // `name` present (even when empty)
    int isAdvancedDice = 0;
    bool isBot = false; // a computer player the server seats and moves

    int score = 0;
    std::vector<PawnData> pawns;
};

struct PlayerIdData {
    std::string id;
};
struct WaitingForPlayerData {
    std::string roomId;
};
struct PlayerJoinedData {};
struct GameStartingData {};
struct MatchFoundPlayer {
    std::string userId;
    std::string name;
};
struct MatchFoundData {
    std::vector<MatchFoundPlayer> players;
    float entryFee = 0;
};
struct PlayerConfirmedData {
    int confirmedCount = 0;
    int totalCount = 0;
};
struct MatchAbortedData {
    std::string message;
    std::string roomId = {}; // the room whose match the server stopped; empty for a matchmaking round
};
struct MatchmakingCancelledData {
    std::string message;
    bool hasMessage = false;
    std::optional<float> newBalance;
};
struct SlotCountsData {
    std::vector<std::pair<std::string, int>> counts; // slot id -> players waiting, by slot id
};
struct RejoinAvailableData {
    std::string slotId;
    std::string gameMode;
};
struct NoActiveGameData {};

// The recipient's Mania numbers as the server drew them from the match's committed dice:
// `counters[i]` is the dice counter of `numbers[i]`. Every number is 1 to 6 and every
// counter present.
struct ManiaQueueData {
    std::vector<int> numbers;
    std::vector<int64_t> counters;
    int next = 0; // the index of the next number to take
    int movesRemaining = 0;
    bool nextIsBonus = false;
    std::vector<int> used; // the numbers taken so far, in order
};

// "game-start" and "game-rejoin".
struct GameStartData {
    bool isRejoin = false;
    std::string roomId;
    std::vector<std::string> socketIDs; // server seat order: index i is "player-" + (i + 1)
    bool hasSocketIDs = false;
    std::vector<std::pair<std::string, PlayerEntry>> playerData; // by player key, in key order
    std::optional<int> players;
    std::optional<std::string> gameMode;
    std::optional<int> isAdvancedDice;
    std::optional<float> prizePool;
    std::optional<std::vector<float>> distributedPrizes;
    std::optional<int64_t> gameStartedAt;          // ms since 1970-01-01 UTC
    std::optional<int> gameDuration;               // seconds
    std::string diceCommitment;                    // the server's commitment to the match's dice, if any
    std::optional<ManiaQueueData> maniaQueue = {}; // Mania: the recipient's queue

    const PlayerEntry* Player(std::string_view key) const;
};

struct YourTurnData {
    std::string message;
    std::string userId; // socket id of the player to move
};
struct DiceRollData {
    std::string playerId; // socket id of the roller
    int diceNumber = 0;   // 1 to 6
    std::string userId;
    std::string playerKey;
    std::string gameMode;
    std::optional<int> diceCounter; // the roll's number in the match, for checking it at the end
    bool forced = false;            // a number the player chose, not a draw
    // Mania: the place of the number in the roller's queue (a queued number is a draw of the
    // committed dice even when the frame calls it forced).
    std::optional<int> queueIndex = {};
};
struct PawnsUpdatedData {
    std::string playerId;
    std::vector<PawnData> pawns;
    std::string playerKey; // may be empty
    // The number after "player-" minus 1, or -1 (logs only).
    int ColorIndex() const;
    // The last entry's lives, 3 when it has none or the list is empty.
    int Lives() const;
};
struct UpdateKillData {
    std::string playerId; // the victim's socket id
    int pawnIndex = 0;
    std::vector<PawnData> pawns;
    std::string playerKey;
    int ColorIndex() const;
};
// "mania-queue": more numbers for the recipient's Mania queue, from index `from` on.
struct ManiaQueueMoreData {
    std::string playerId;
    int from = 0;
    std::vector<int> numbers;
    std::vector<int64_t> counters;
};
struct PlayerReconnectedData {
    std::string playerKey; // empty when absent
    bool hasPlayerKey = false;
    std::string newSocketId;
};
// "player-left", "opponent-left" and "player-disconnected".
struct PlayerLeftData {
    std::string event;
    std::string message; // "Opponent left the game" when absent
};
struct WinData {
    std::string message;
    std::string winnerId;
    std::string winnerKey;
    std::string reason;
    std::string diceSeed; // the seed of the match's dice, revealed at its end
    // The server's standing: every seat's player key, first place first (empty when the frame
    // has none), and the rupees each key won.
    std::vector<std::string> order = {};
    std::vector<std::pair<std::string, float>> prizes = {};
    bool hasPrizes = false;
    // The message names a departure ("left", "disconnect", "forfeit", "leave", "abandoned", in
    // any letter case): the match closes at once instead of the normal game-over sequence.
    bool MentionsDeparture() const;
};
struct BotGameStartedData {
    std::string slotId = {};
    std::string roomId = {};
    std::optional<float> newBalance = {};
};
struct BotGameResultData {
    std::string result;
    std::string message;
};
struct BotGameErrorData {
    std::string message;
};

using InboundEvent =
    std::variant<PlayerIdData, WaitingForPlayerData, PlayerJoinedData, GameStartingData, MatchFoundData,
                 PlayerConfirmedData, MatchAbortedData, MatchmakingCancelledData, SlotCountsData,
                 RejoinAvailableData, NoActiveGameData, GameStartData, YourTurnData, DiceRollData,
                 PawnsUpdatedData, UpdateKillData, ManiaQueueMoreData, PlayerReconnectedData, PlayerLeftData,
                 WinData, BotGameStartedData, BotGameResultData, BotGameErrorData>;

// Online positions beyond this would put a pawn past its win square (57 steps).
inline constexpr int MAX_ONLINE_POSITION = 58;

} // namespace LudoModels

namespace online {

// Frames come off the game-server connection, or a host app forwards them (OnSocketMessage);
// the two paths share the grammar and differ in a few events and log texts.
enum class FramePath { Connection, Forwarded };

// A forwarded frame above this size is dropped; the connection caps its frames the same way.
inline constexpr size_t MAX_FRAME_BYTES = 1u << 20;

struct InboundFrame {
    std::string event;
    engine::Json payload; // the whole frame object
    LudoModels::InboundEvent record;
};

// One frame text to one checked event, or nothing when the frame is empty, malformed, unknown
// on its path, or fails its event's checks; every drop but the empty frame is logged.
// `handlerDrops` sees the event name before the members are checked: a handler that would
// ignore the frame whatever its members (a match that has ended) says so first, logs its own
// line and returns true, and the frame is dropped unread.
std::optional<InboundFrame>
ReadInboundFrame(std::string_view text, FramePath path,
                 const std::function<bool(const std::string&)>& handlerDrops = {});

// The text SocketManager logs when acting on a checked event throws, by event and path.
std::string HandlerErrorPrefix(std::string_view event, FramePath path);

} // namespace online
