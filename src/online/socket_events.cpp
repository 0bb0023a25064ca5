/*
 * Turns the text of one server frame into a typed record that owns its data, or into nothing when
 * the frame cannot be used. ReadInboundFrame parses the text, finds the event's row in CATALOGUE
 * and calls that row's reader with a JsonRecord over the parsed object. The readers share small
 * helpers that check one member or list at a time, and a reader drops the whole frame by returning
 * nullopt. No state is kept between frames, so whether an event fits the current match is left to
 * the caller, partly through the handlerDrops callback.
 */
#include "online/socket_events.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/io/log.h"

namespace LudoModels {

using engine::Json;
using engine::JsonRecord;

// Scans the list from the front and returns a pointer into playerData, or null when no key
// matches. The pointer stays good only while this record lives and playerData is not changed.
const PlayerEntry* GameStartData::Player(std::string_view key) const {
    for (const auto& [k, entry] : playerData)
        if (k == key) return &entry;
    return nullptr;
}

namespace {

// Turns a player key into a zero-based index: "player-3" gives 2. Another prefix, no digits, a
// non-digit or more than three digits gives -1, and so does "player-0" by the subtraction.
int ColorIndexOf(const std::string& playerKey) {
    constexpr std::string_view PREFIX = "player-";
    if (playerKey.rfind(PREFIX, 0) != 0) return -1;
    const std::string digits = playerKey.substr(PREFIX.size());
    // The digit checks come before std::stoi, which throws on text that is not a number and on
    // overflow. With at most three digits the largest value is 999.
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return -1;
    return std::stoi(digits) - 1;
}

} // namespace

int PawnsUpdatedData::ColorIndex() const {
    return ColorIndexOf(playerKey);
}

int PawnsUpdatedData::Lives() const {
    // The empty test must come first, since back() on an empty vector is undefined. A reported 0
    // is returned as 0, because hasLives and not the value decides whether the default applies.
    if (pawns.empty() || !pawns.back().hasLives) return 3;
    return pawns.back().lives;
}

int UpdateKillData::ColorIndex() const {
    return ColorIndexOf(playerKey);
}

// Works on a lowered copy, so the message itself keeps its case. The words are found as
// substrings: "Opponent Disconnected" matches through "disconnect".
bool WinData::MentionsDeparture() const {
    std::string lower = message;
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"left", "disconnect", "forfeit", "leave", "abandoned"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

} // namespace LudoModels

namespace online {

using engine::Json;
using engine::JsonRecord;
using engine::Log;
using namespace LudoModels;

namespace {

using Reader = std::optional<InboundEvent> (*)(const JsonRecord&, FramePath);

// A member that is present and a string.
const std::string* StringMember(const JsonRecord& r, std::string_view key) {
    // The result borrows the string inside the parsed JSON, so a reader copies it into its record
    // before the JSON goes away. An empty string is still present and gives a non-null pointer.
    const Json* m = r.Member(key);
    return m && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

// A member that is present and a whole number that fits an int (5.0 counts, 5.5 does not).
std::optional<int> IntMember(const JsonRecord& r, std::string_view key) {
    const Json* m = r.Member(key);
    if (!m || !m->is_number()) return std::nullopt;
    // The unsigned case is tested first because is_number_integer is also true for unsigned
    // values, and one above the int64_t range would not survive being read as signed. 3000000000
    // ends here with nothing, as it is over the int limit.
    if (m->is_number_unsigned()) {
        const uint64_t v = m->get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    if (m->is_number_integer()) {
        const int64_t v = m->get<int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    const double d = m->get<double>();
    // The range is checked while the value is still a double, because converting an out-of-range
    // double to int is undefined. 5.0 equals its floor and passes; 5.5 has floor 5 and is refused.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

// Fills a pawn without judging its position. StrictPawns checks the position before calling this,
// and ReadGameStartPayload checks it right after, so a new caller needs its own check.
PawnData ReadPawn(const JsonRecord& r) {
    PawnData p;
    p.position = r.Int("position");
    p.killingValue = r.Int("killingValue");
    // Without a usable `lives` the struct's default of 3 stays and hasLives stays false, which
    // keeps "not sent" apart from a sent 3.
    if (auto lives = IntMember(r, "lives")) {
        p.lives = *lives;
        p.hasLives = true;
    }
    return p;
}

// Both ends are allowed: 0 is in base and 58 is 57 steps along the route, the win square. 59 is
// refused.
bool PositionInRange(int position) {
    return position >= 0 && position <= MAX_ONLINE_POSITION;
}

// The "pawns" list of a turn event: every entry an object with a whole `position` in range,
// since a garbled entry would otherwise read as a pawn sent back to base.
std::optional<std::vector<PawnData>> StrictPawns(const JsonRecord& r) {
    const Json* m = r.Member("pawns");
    // A missing list is refused, but an empty array is accepted and gives an empty vector. Callers
    // must therefore not assume that a pawn exists.
    if (!m || !m->is_array()) return std::nullopt;
    std::vector<PawnData> out;
    out.reserve(m->size());
    for (const Json& element : *m) {
        const JsonRecord entry(element, r.Context() + ".pawns[]");
        if (!element.is_object()) return std::nullopt;
        // IntMember tells a missing or fractional position from a real 0, so this test has to come
        // before ReadPawn. One bad entry refuses the whole list, as skipping it would shift the
        // pawns behind it to other indexes.
        const auto position = IntMember(entry, "position");
        if (!position || !PositionInRange(*position)) return std::nullopt;
        out.push_back(ReadPawn(entry));
    }
    return out;
}

// 1 or true.
bool Flag(const JsonRecord& r, std::string_view key) {
    const Json* m = r.Member(key);
    if (m && m->is_boolean()) return m->get<bool>();
    // Reached when the member is not a boolean. A missing member, a text such as "1" or another
    // number such as 2 all read as false.
    const auto v = IntMember(r, key);
    return v && *v == 1;
}

// A list of dice numbers, each a whole number from 1 to 6.
std::optional<std::vector<int>> DiceNumbers(const Json* m) {
    if (!m || !m->is_array()) return std::nullopt;
    std::vector<int> out;
    out.reserve(m->size());
    for (const Json& v : *m) {
        // Stricter than IntMember: a number written as 5.0 is a floating value and is refused
        // here. An empty array passes and gives an empty list.
        if (!v.is_number_integer()) return std::nullopt;
        const int64_t n = v.get<int64_t>();
        if (n < 1 || n > 6) return std::nullopt;
        out.push_back(static_cast<int>(n));
    }
    return out;
}

// A list of dice counters, each a whole number from 0 up, as long as its numbers.
std::optional<std::vector<int64_t>> DiceCounters(const Json* m, size_t count) {
    // The size is compared first so that counters[i] can be paired with numbers[i] by index. Three
    // numbers with two counters give nothing.
    if (!m || !m->is_array() || m->size() != count) return std::nullopt;
    std::vector<int64_t> out;
    out.reserve(m->size());
    for (const Json& v : *m) {
        if (!v.is_number_integer() || v.get<int64_t>() < 0) return std::nullopt;
        out.push_back(v.get<int64_t>());
    }
    return out;
}

// The recipient's queue in a game start: numbers with their counters, the index of the next
// one, the moves left, the bonus flag and the numbers taken. Nothing when any part is wrong:
// a queue that cannot be checked is no queue.
std::optional<ManiaQueueData> ReadManiaQueue(const JsonRecord& r) {
    const Json* m = r.Member("maniaQueue");
    if (!m || !m->is_object()) return std::nullopt;
    const JsonRecord q(*m, r.Context() + ".maniaQueue");
    ManiaQueueData d;
    // The numbers are read first because their count sets the length required of the counters and
    // the upper limit for `next`.
    auto numbers = DiceNumbers(q.Member("numbers"));
    if (!numbers) return std::nullopt;
    auto counters = DiceCounters(q.Member("counters"), numbers->size());
    const auto next = IntMember(q, "next");
    const auto moves = IntMember(q, "movesRemaining");
    // `used` may be left out, which means nothing taken yet. When it is sent but malformed, the
    // optional is empty and the queue is refused below.
    auto used =
        q.Has("used") ? DiceNumbers(q.Member("used")) : std::optional<std::vector<int>>(std::vector<int>{});
    // `next` may equal the number count, which means every number is taken: with 5 numbers, 5 is
    // valid and 6 is not. Code that uses `next` as an index must check for that end first.
    if (!counters || !next || *next < 0 || *next > static_cast<int>(numbers->size()) || !moves ||
        *moves < 0 || !used)
        return std::nullopt;
    d.numbers = std::move(*numbers);
    d.counters = std::move(*counters);
    d.next = *next;
    d.movesRemaining = *moves;
    d.nextIsBonus = Flag(q, "nextIsBonus");
    d.used = std::move(*used);
    return d;
}

std::optional<InboundEvent> ReadPlayerId(const JsonRecord& r, FramePath) {
    const std::string* id = StringMember(r, "id");
    if (!id) {
        Log::Warning("[SocketManager] Invalid player-id data received.");
        return std::nullopt;
    }
    return PlayerIdData{*id};
}

// No member is required, so this reader always yields a record.
std::optional<InboundEvent> ReadWaitingForPlayer(const JsonRecord& r, FramePath) {
    return WaitingForPlayerData{r.String("roomId")};
}

// The event carries nothing that is kept. The empty struct still matters, because its type in the
// InboundEvent variant tells the caller what happened.
std::optional<InboundEvent> ReadPlayerJoined(const JsonRecord&, FramePath) {
    return PlayerJoinedData{};
}

std::optional<InboundEvent> ReadGameStarting(const JsonRecord&, FramePath) {
    return GameStartingData{};
}

std::optional<InboundEvent> ReadMatchFound(const JsonRecord& r, FramePath) {
    MatchFoundData d;
    for (const JsonRecord& p : r.Array("players"))
        d.players.push_back({p.String("userId"), p.String("name")});
    d.entryFee = r.Float("entryFee");
    return d;
}

std::optional<InboundEvent> ReadPlayerConfirmed(const JsonRecord& r, FramePath) {
    return PlayerConfirmedData{r.Int("confirmedCount"), r.Int("totalCount")};
}

std::optional<InboundEvent> ReadMatchAborted(const JsonRecord& r, FramePath) {
    return MatchAbortedData{r.String("message"), r.String("roomId")};
}

std::optional<InboundEvent> ReadMatchmakingCancelled(const JsonRecord& r, FramePath) {
    MatchmakingCancelledData d;
    if (const std::string* m = StringMember(r, "message")) {
        d.message = *m;
        d.hasMessage = true;
    }
    // The balance is set only from a real number, so the caller can tell "no balance sent" from a
    // balance of 0.
    if (const Json* b = r.Member("newBalance"); b && b->is_number()) d.newBalance = r.Float("newBalance");
    return d;
}

std::optional<InboundEvent> ReadSlotCounts(const JsonRecord& r, FramePath) {
    SlotCountsData d;
    const JsonRecord counts = r.Object("counts");
    // Keys come from the raw node and values go through IntMember on the same object. A bad count
    // loses its slot only: {"a": 2, "b": "x"} gives just a with 2, and a missing `counts` gives an
    // empty list.
    if (const Json* node = r.Member("counts"); node && node->is_object())
        for (const auto& [slot, value] : node->items())
            if (auto n = IntMember(counts, slot)) d.counts.emplace_back(slot, *n);
    return d;
}

std::optional<InboundEvent> ReadRejoinAvailable(const JsonRecord& r, FramePath) {
    return RejoinAvailableData{r.String("slotId"), r.String("gameMode")};
}

std::optional<InboundEvent> ReadNoActiveGame(const JsonRecord&, FramePath) {
    return NoActiveGameData{};
}

// Shared body of game-start and game-rejoin, which differ only in the isRejoin mark and an extra
// log line. Required members are checked first, then the players are read, then the optional
// members.
std::optional<InboundEvent> ReadGameStartPayload(const JsonRecord& r, FramePath path, bool rejoin) {
    const bool forwarded = path == FramePath::Forwarded;
    if (rejoin)
        Log::Info(forwarded ? "[RECONNECT] Game rejoin data received via bridge! Loading game..."
                            : "[RECONNECT] Game rejoin data received! Loading game...");
    if (forwarded) Log::Info("HandleGameStartFromBridge: Processing game-start from JS bridge");

    GameStartData d;
    d.isRejoin = rejoin;
    const Json* room = r.Member("roomId");
    const Json* ids = r.Member("socketID");
    const Json* players = r.Member("playerData");
    // True for an empty array as well, since all_of holds when there is nothing to test.
    // hasSocketIDs then becomes true with an empty socketIDs, so it means "the list was sent", not
    // "the list has entries".
    const bool idsAreStrings =
        ids && ids->is_array() &&
        std::all_of(ids->begin(), ids->end(), [](const Json& e) { return e.is_string(); });
    // A forwarded frame needs only playerData. A frame from the connection must also have a text
    // roomId and a socketID list of texts.
    if (forwarded) {
        if (!players || !players->is_object()) {
            Log::Warning("HandleGameStartFromBridge: Missing playerData");
            return std::nullopt;
        }
    } else if (!players || !players->is_object() || !room || !room->is_string() || !idsAreStrings) {
        Log::Warning("Invalid game-start data received: Missing required fields.");
        return std::nullopt;
    }
    // Tested again because the forwarded path gets here without these members. roomId then stays
    // empty and hasSocketIDs stays false.
    if (room && room->is_string()) d.roomId = room->get<std::string>();
    if (idsAreStrings) {
        d.hasSocketIDs = true;
        for (const Json& e : *ids)
            d.socketIDs.push_back(e.get<std::string>());
    }
    for (const auto& [key, value] : players->items()) {
        const JsonRecord p(value, "playerData." + key);
        PlayerEntry e;
        e.userId = p.String("userId");
        e.socketId = p.String("socketId");
        e.userName = p.String("userName");
        // Kept apart from the name's text, because an empty name that was sent and a missing one
        // would otherwise look the same.
        e.hasName = p.Has("name");
        e.name = p.String("name");
        e.isAdvancedDice = p.Int("isAdvancedDice");
        e.isBot = Flag(p, "isBot");
        e.score = p.Int("score");
        for (const JsonRecord& pawn : p.Array("pawns")) {
            e.pawns.push_back(ReadPawn(pawn));
            // One pawn out of range drops the whole game start, not just that pawn or player, so a
            // match is not set up from a partly read board.
            if (!PositionInRange(e.pawns.back().position)) {
                Log::Warning("Invalid game-start data received: pawn position out of range.");
                return std::nullopt;
            }
        }
        d.playerData.emplace_back(key, std::move(e));
    }
    // These members stay unset when the frame lacks them, which leaves the choice of a default to
    // the caller and keeps a sent 0 distinct.
    if (r.Has("players")) d.players = r.Int("players");
    if (r.Has("gameMode")) d.gameMode = r.String("gameMode");
    if (r.Has("isAdvancedDice")) d.isAdvancedDice = r.Int("isAdvancedDice");
    if (const Json* m = r.Member("prizePool"); m && m->is_number()) d.prizePool = r.Float("prizePool");
    if (const Json* m = r.Member("distributedPrizes"); m && m->is_array()) {
        // An entry that is not a number becomes 0 instead of being skipped, so each prize keeps
        // its place: [100, "x", 20] gives 100, 0, 20.
        std::vector<float> prizes;
        for (const Json& v : *m)
            prizes.push_back(v.is_number() ? static_cast<float>(v.get<double>()) : 0.0f);
        d.distributedPrizes = std::move(prizes);
    }
    if (const Json* m = r.Member("gameStartedAt"); m && m->is_number())
        d.gameStartedAt = r.Long("gameStartedAt");
    // A duration that is not a whole number within int is treated as not sent; the rest of the
    // game start is still used.
    if (auto duration = IntMember(r, "gameDuration")) d.gameDuration = *duration;
    if (const std::string* c = StringMember(r, "diceCommitment")) d.diceCommitment = *c;
    if (r.Has("maniaQueue")) {
        // A bad queue costs only the queue: the match still starts, with maniaQueue unset just as
        // when none was sent. The warning is what tells the two cases apart.
        d.maniaQueue = ReadManiaQueue(r);
        if (!d.maniaQueue) Log::Warning("Invalid maniaQueue in game-start data; the queue is dropped.");
    }
    return d;
}

std::optional<InboundEvent> ReadGameStart(const JsonRecord& r, FramePath path) {
    return ReadGameStartPayload(r, path, false);
}

std::optional<InboundEvent> ReadGameRejoin(const JsonRecord& r, FramePath path) {
    return ReadGameStartPayload(r, path, true);
}

std::optional<InboundEvent> ReadYourTurn(const JsonRecord& r, FramePath) {
    const std::string* message = StringMember(r, "message");
    const std::string* userId = StringMember(r, "userId");
    // Presence and type are checked, not content, so empty texts pass.
    if (!message || !userId) {
        Log::Warning("Invalid your-turn event data received.");
        return std::nullopt;
    }
    return YourTurnData{*message, *userId};
}

std::optional<InboundEvent> ReadDiceRoll(const JsonRecord& r, FramePath path) {
    const std::string* playerId = StringMember(r, "playerId");
    const auto dice = IntMember(r, "diceNumber");
    // A die outside 1..6 would show a face that does not exist and move a pawn by it.
    if (!playerId || !dice || *dice < 1 || *dice > 6) {
        if (path == FramePath::Forwarded)
            Log::Error("HandleDiceRollFromBridge Error: invalid dice-roll data");
        else
            Log::Warning("Invalid dice-roll data received.");
        return std::nullopt;
    }
    DiceRollData d;
    d.playerId = *playerId;
    d.diceNumber = *dice;
    d.userId = r.String("userId");
    d.playerKey = r.String("playerKey");
    d.gameMode = r.String("gameMode");
    // Counter and queue index are optional. A malformed one becomes unset and the roll is still
    // delivered, unlike a bad playerId or diceNumber.
    d.diceCounter = IntMember(r, "diceCounter");
    // Only a JSON boolean counts here; a 1 leaves `forced` false, unlike members read through
    // Flag.
    if (const Json* f = r.Member("forced"); f && f->is_boolean()) d.forced = f->get<bool>();
    d.queueIndex = IntMember(r, "queueIndex");
    return d;
}

std::optional<InboundEvent> ReadPawnsUpdated(const JsonRecord& r, FramePath) {
    const std::string* playerId = StringMember(r, "playerId");
    // Null playerId and a refused pawn list share one warning. playerKey is optional, and
    // ColorIndex gives -1 when it is empty.
    auto pawns = StrictPawns(r);
    if (!playerId || !pawns) {
        Log::Warning("Invalid pawns-updated data received.");
        return std::nullopt;
    }
    return PawnsUpdatedData{*playerId, std::move(*pawns), r.String("playerKey")};
}

std::optional<InboundEvent> ReadUpdateKill(const JsonRecord& r, FramePath) {
    const std::string* playerId = StringMember(r, "playerId");
    const auto pawnIndex = IntMember(r, "pawnIndex");
    auto pawns = StrictPawns(r);
    // pawnIndex must be present and not negative, as a default of 0 would point at a real pawn.
    if (!playerId || !pawnIndex || *pawnIndex < 0 || !pawns) {
        Log::Warning("Invalid update-kill data received.");
        return std::nullopt;
    }
    return UpdateKillData{*playerId, *pawnIndex, std::move(*pawns), r.String("playerKey")};
}

std::optional<InboundEvent> ReadManiaQueueMore(const JsonRecord& r, FramePath) {
    const std::string* playerId = StringMember(r, "playerId");
    const auto from = IntMember(r, "from");
    auto numbers = DiceNumbers(r.Member("numbers"));
    // The counters are read only once the numbers are valid, because the size to compare with
    // comes from them. Dereferencing `numbers` without that test would be undefined.
    auto counters = numbers ? DiceCounters(r.Member("counters"), numbers->size()) : std::nullopt;
    // Any bad part drops the whole frame, so numbers never arrive here without their counters or
    // without the index they start from.
    if (!playerId || !from || *from < 0 || !numbers || !counters) {
        Log::Warning("Invalid mania-queue data received.");
        return std::nullopt;
    }
    return ManiaQueueMoreData{*playerId, *from, std::move(*numbers), std::move(*counters)};
}

// Never drops the frame. hasPlayerKey tells the caller whether playerKey was sent as a text.
std::optional<InboundEvent> ReadPlayerReconnected(const JsonRecord& r, FramePath) {
    PlayerReconnectedData d;
    if (const std::string* key = StringMember(r, "playerKey")) {
        d.playerKey = *key;
        d.hasPlayerKey = true;
    }
    d.newSocketId = r.String("newSocketId");
    return d;
}

std::optional<InboundEvent> ReadPlayerLeft(const JsonRecord& r, FramePath) {
    const std::string* message = StringMember(r, "message");
    // The context is the event name that ReadInboundFrame gave the record. That is how three
    // catalogue rows can share this reader and still be told apart.
    return PlayerLeftData{r.Context(), message ? *message : std::string("Opponent left the game")};
}

std::optional<InboundEvent> ReadWin(const JsonRecord& r, FramePath) {
    WinData d;
    d.message = r.String("message");
    d.winnerId = r.String("winnerId");
    d.winnerKey = r.String("winnerKey");
    d.reason = r.String("reason");
    d.diceSeed = r.String("diceSeed");
    // The standing is taken whole or not at all: a list with a key that is not a text, or
    // named twice, ranks nobody.
    if (const Json* order = r.Member("order"); order && order->is_array()) {
        std::vector<std::string> keys;
        for (const Json& k : *order) {
            // Compares with the keys kept so far. For ["player-1", "player-2", "player-1"] the
            // third key is found again, the list is cleared and the order ends up empty, while the
            // win itself is still delivered.
            if (!k.is_string() || std::find(keys.begin(), keys.end(), k.get<std::string>()) != keys.end()) {
                Log::Warning("[WIN] The win's order is not a list of distinct player keys; it is ignored.");
                keys.clear();
                break;
            }
            keys.push_back(k.get<std::string>());
        }
        d.order = std::move(keys);
    }
    if (const Json* prizes = r.Member("prizes"); prizes && prizes->is_object()) {
        // Set as soon as an object is present, so it is true even if the object is empty or no
        // prize in it passes.
        d.hasPrizes = true;
        for (const auto& [key, value] : prizes->items()) {
            // A refused prize gets no entry in `prizes`, so a lookup by that key finds nothing
            // instead of 0. The other prizes are kept.
            if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) {
                Log::Warning("[WIN] The prize of " + key + " is not an amount; it counts as nothing.");
                continue;
            }
            d.prizes.emplace_back(key, static_cast<float>(value.get<double>()));
        }
    }
    return d;
}

// No member is required; newBalance stays unset unless a number was sent.
std::optional<InboundEvent> ReadBotGameStarted(const JsonRecord& r, FramePath) {
    BotGameStartedData d;
    d.slotId = r.String("slotId");
    d.roomId = r.String("roomId");
    if (const Json* b = r.Member("newBalance"); b && b->is_number()) d.newBalance = r.Float("newBalance");
    return d;
}

std::optional<InboundEvent> ReadBotGameResult(const JsonRecord& r, FramePath) {
    return BotGameResultData{r.String("result"), r.String("message")};
}

std::optional<InboundEvent> ReadBotGameError(const JsonRecord& r, FramePath) {
    return BotGameErrorData{r.String("message")};
}

// Frames are echoed into log lines for diagnosis; a hostile peer's megabyte frames must not
// turn the kept log into gigabytes, so an echo keeps its head and says how long it was.
constexpr size_t MAX_ECHO_BYTES = 1024;

std::string Echo(std::string_view text) {
    if (text.size() <= MAX_ECHO_BYTES) return std::string(text);
    // text[cut] is the first byte left out. It exists because the text is longer than the limit.
    size_t cut = MAX_ECHO_BYTES;
    // In UTF-8 a continuation byte has the top bits 10. If a three-byte character starts at 1023,
    // byte 1024 is such a byte, so the cut moves to 1023, where the lead byte stops the loop and
    // the character is left out whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // not inside a character
    return std::string(text.substr(0, cut)) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
}

// Ties an event name to its reader and to the paths that accept it. The names are views of string
// literals, so they stay valid for the whole run.
struct CatalogueEntry {
    std::string_view name;
    Reader read;
    bool forwarded; // handled on the forwarded path too
};

// The one list of known events: a name without a row is dropped as unknown. A new event needs a
// row, a reader and a type in the InboundEvent variant.
constexpr CatalogueEntry CATALOGUE[] = {
    {"player-id", ReadPlayerId, true},
    {"waiting-for-player", ReadWaitingForPlayer, false},
    {"player-joined", ReadPlayerJoined, false},
    {"game-starting", ReadGameStarting, false},
    {"match-found", ReadMatchFound, true},
    {"player-confirmed", ReadPlayerConfirmed, true},
    {"match-aborted", ReadMatchAborted, true},
    {"matchmaking-cancelled", ReadMatchmakingCancelled, true},
    {"slot-counts-updated", ReadSlotCounts, true},
    {"rejoin-available", ReadRejoinAvailable, true},
    {"no-active-game", ReadNoActiveGame, true},
    {"game-start", ReadGameStart, true},
    {"game-rejoin", ReadGameRejoin, true},
    {"your-turn", ReadYourTurn, true},
    {"dice-roll", ReadDiceRoll, true},
    {"pawns-updated", ReadPawnsUpdated, true},
    {"update-kill", ReadUpdateKill, true},
    {"mania-queue", ReadManiaQueueMore, true},
    {"player-reconnected", ReadPlayerReconnected, true},
    {"player-left", ReadPlayerLeft, true},
    {"opponent-left", ReadPlayerLeft, true},
    {"player-disconnected", ReadPlayerLeft, true},
    {"win", ReadWin, true},
    {"bot-game-started", ReadBotGameStarted, true},
    {"bot-game-result", ReadBotGameResult, true},
    {"bot-game-error", ReadBotGameError, true},
};

} // namespace

std::optional<InboundFrame> ReadInboundFrame(std::string_view text, FramePath path,
                                             const std::function<bool(const std::string&)>& handlerDrops) {
    const bool forwarded = path == FramePath::Forwarded;
    if (text.empty()) return std::nullopt;
    if (text.size() > MAX_FRAME_BYTES) {
        // The connection never delivers one (its own cap closes it); a host could.
        Log::Warning("OnSocketMessage: Frame of " + std::to_string(text.size()) +
                     " bytes is over the limit of " + std::to_string(MAX_FRAME_BYTES) + "; dropped");
        return std::nullopt;
    }
    // Runs after the size check, so an oversized frame is refused before the cost of parsing it.
    auto parsed = engine::ParseJson(text);
    if (!parsed || !parsed->is_object()) {
        if (forwarded)
            Log::Error("OnSocketMessage: Failed to parse JSON");
        else
            Log::Error("Error processing socket message: " +
                       (parsed ? std::string("expected a JSON object") : parsed.error()));
        return std::nullopt;
    }
    // A missing or non-text `event` leaves the name empty. No row has an empty name, so such a
    // frame takes the unknown-event exit below.
    std::string name;
    if (auto it = parsed->find("event"); it != parsed->end() && it->is_string())
        name = it->get<std::string>();

    const CatalogueEntry* entry = nullptr;
    for (const CatalogueEntry& e : CATALOGUE)
        if (e.name == name) entry = &e;
    // A row that is not open to forwarded frames counts as unknown there: "player-joined" is read
    // from the connection but dropped when forwarded.
    if (entry == nullptr || (forwarded && !entry->forwarded)) {
        if (forwarded)
            Log::Warning("OnSocketMessage: Unhandled event '" + Echo(name) + "'");
        else
            Log::Warning("Unknown event received: " + Echo(text));
        return std::nullopt;
    }
    // Asked after the lookup, so the callback sees only names known on this path, and before the
    // reader, so an ignored frame causes no warnings about its members. An empty callback is
    // skipped, since calling it would throw.
    if (handlerDrops && handlerDrops(name)) return std::nullopt;
    auto record = entry->read(JsonRecord(*parsed, name), path);
    if (!record) return std::nullopt;
    // The name and JSON are moved out only now, after the reader has finished with them. The
    // record holds its own copies, so the move leaves it intact.
    return InboundFrame{std::move(name), std::move(parsed.value()), std::move(*record)};
}

// Tests the specific names first and falls back to one general text for each path. It does not
// consult CATALOGUE, so an unlisted name still gets a prefix.
std::string HandlerErrorPrefix(std::string_view event, FramePath path) {
    const bool forwarded = path == FramePath::Forwarded;
    if (event == "game-start" || event == "game-rejoin")
        return forwarded ? "HandleGameStartFromBridge Error: " : "Error processing game-start event: ";
    if (event == "dice-roll")
        return forwarded ? "HandleDiceRollFromBridge Error: " : "Error processing dice-roll event: ";
    if (event == "your-turn") return "Error processing your-turn event: ";
    if (event == "pawns-updated") return "Error processing pawns-updated event: ";
    if (event == "update-kill") return "Error processing update-kill event: ";
    // Has its own text on the connection only. A forwarded player-reconnected falls through to
    // "OnSocketMessage: Error handling 'player-reconnected': ".
    if (event == "player-reconnected" && !forwarded) return "[RECONNECT] Error updating ID mapping: ";
    if (event == "matchmaking-cancelled" && forwarded) return "Error handling matchmaking-cancelled: ";
    if (forwarded) return "OnSocketMessage: Error handling '" + std::string(event) + "': ";
    return "Error processing socket message: ";
}

} // namespace online
