/*
 * Builds the texts of the frames sent to the game server; nothing is sent here and no state is
 * kept. A frame is an event name alone, a name with a JSON object, or a name with key:value pairs,
 * joined by commas. WithJson builds the object form from variable data, and CheckedValue guards
 * the texts that go into pairs. Functions that put caller text into pairs return a Result, which
 * the caller must test before sending.
 */
#include "online/socket_frames.h"

#include "engine/io/json.h"

namespace online::frames {

using engine::OrderedJson;

namespace {

// Joins name and object with one comma: "rejoin-game" with a userId of u1 gives
// rejoin-game,{"userId":"u1"}, assuming compact output.
std::string WithJson(std::string_view event, const OrderedJson& payload) {
    std::string out(event);
    out += ',';
    out += engine::DumpJson(payload);
    return out;
}

// The server splits the payload at commas, so a value holding one cannot be written.
engine::Result<std::string> CheckedValue(std::string_view key, std::string_view value) {
    // Only the comma is refused; an empty value or one with a colon passes. The error names the
    // key but leaves out the value.
    if (value.find(',') != std::string_view::npos)
        return engine::Fail("the " + std::string(key) + " holds a comma and cannot be sent as a pair");
    return std::string(value);
}

} // namespace

// For "r7" the result is "join-game,roomId:r7"; for "r,7" it is an error and no frame text.
engine::Result<std::string> JoinRoom(std::string_view roomId) {
    auto v = CheckedValue("roomId", roomId);
    if (!v) return engine::Fail(v.error());
    return "join-game,roomId:" + *v;
}

// Uses the same event name as JoinRoom, so the payload is what sets the two requests apart: an
// object here, a pair there.
std::string JoinMatchmaking(std::string_view slotId, int playerNumber, std::string_view gameMode,
                            std::string_view userId) {
    OrderedJson j = OrderedJson::object();
    j["slotId"] = std::string(slotId);
    j["playerNumber"] = playerNumber;
    j["gameMode"] = std::string(gameMode);
    j["userId"] = std::string(userId);
    return WithJson("join-game", j);
}

std::string CheckActiveGame(std::string_view userId) {
    OrderedJson j = OrderedJson::object();
    j["userId"] = std::string(userId);
    return WithJson("check-active-game", j);
}

std::string RejoinGame(std::string_view userId) {
    OrderedJson j = OrderedJson::object();
    j["userId"] = std::string(userId);
    return WithJson("rejoin-game", j);
}

engine::Result<std::string> LeaveGame(std::string_view userId) {
    auto v = CheckedValue("userId", userId);
    if (!v) return engine::Fail(v.error());
    return "leave-game,userId:" + *v;
}

engine::Result<std::string> CancelMatchmaking(std::string_view userId) {
    auto v = CheckedValue("userId", userId);
    if (!v) return engine::Fail(v.error());
    return "cancel-matchmaking,userId:" + *v;
}

std::string ConfirmMatch() {
    return "confirm-match,{}";
}

std::string CancelMatch() {
    return "cancel-match,{}";
}

std::string StartBotGame(std::string_view userId, std::string_view slotId) {
    OrderedJson j = OrderedJson::object();
    j["userId"] = std::string(userId);
    j["slotId"] = std::string(slotId);
    return WithJson("start-bot-game", j);
}

std::string RollDice() {
    return "roll-dice";
}

// The number is written as given, without a range check.
std::string RollDiceForced(int diceNumber) {
    return "roll-dice-forced,diceNumber:" + std::to_string(diceNumber);
}

std::string ManiaMovesDone(int score) {
    return "mania-moves-done,score:" + std::to_string(score);
}

std::string SkipTurn(std::string_view roomId, std::string_view userId) {
    OrderedJson j = OrderedJson::object();
    j["roomId"] = std::string(roomId);
    j["userId"] = std::string(userId);
    return WithJson("skip-turn", j);
}

std::string SkipTurnBare() {
    return "skip-turn";
}

std::string SkipTurnEmpty() {
    return "skip-turn,{}";
}

// Only the two ids need checking, since the numbers are written as digits with at most a minus
// sign. The room is checked first, so its error is the one returned when both ids hold a comma.
engine::Result<std::string> UpdatePawns(std::string_view roomId, std::string_view playerId, int pawnIndex,
                                        int newPosition, int killingValue, int diceNum, bool reachedHome) {
    auto room = CheckedValue("roomId", roomId);
    if (!room) return engine::Fail(room.error());
    auto player = CheckedValue("playerId", playerId);
    if (!player) return engine::Fail(player.error());
    std::string out = "update-pawns,roomId:" + *room;
    out += ",playerId:" + *player;
    out += ",pawnIndex:" + std::to_string(pawnIndex);
    out += ",newPosition:" + std::to_string(newPosition);
    out += ",killingValue:" + std::to_string(killingValue);
    out += ",diceNum:" + std::to_string(diceNum);
    out += ",reachedHome:";
    // The flag goes out as 1 or 0, not as true or false.
    out += reachedHome ? '1' : '0';
    return out;
}

// The ids travel as JSON strings here, so no comma check is made and the function cannot return an
// error as UpdatePawns can.
std::string UpdateKillPawns(std::string_view roomId, std::string_view playerId, int pawnIndex,
                            int newPosition, int killingValue) {
    OrderedJson j = OrderedJson::object();
    j["roomId"] = std::string(roomId);
    j["playerId"] = std::string(playerId);
    j["pawnIndex"] = pawnIndex;
    j["newPosition"] = newPosition;
    j["killingValue"] = killingValue;
    return WithJson("update-killpawns", j);
}

} // namespace online::frames
