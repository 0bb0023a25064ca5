// The server's orders during an online match: turns, rolls, pawn positions and captures, each
// checked against the seats and pawns the board has before anything is applied, held while the
// board scene loads and replayed once it has its snapshot; and the board's own frames out.
#include "online/online_match.h"

#include <algorithm>
#include <exception>

#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_screen_link.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match_screen/ui_manager.h"
#include "online/dice_record.h"
#include "online/socket_manager.h"

using engine::Log;
using match_log::Format;

namespace online {

// The link is kept as a reference, not owned, so the SocketManager must outlive this object. Room
// id, socket id and sync flags are read from it afresh at each use and are not copied here.
OnlineMatch::OnlineMatch(SocketManager& link) : sm(link) {}

// ---------------------------------------------------------------- seats and pawns

int OnlineMatch::SeatOf(const std::string& id) {
    // The id lookup alone is not enough: its result must also lie in 0 to 3 and belong to a seat
    // in play. Callers use the returned value directly as an index into the homes, so everything
    // else is folded into -1 here.
    const int seat = GameManager::SeatOfPlayerId(id);
    return seat >= 0 && seat < 4 && GameManager::SeatInPlay(seat) ? seat : -1;
}

// The pawns are counted as the children of the seat's home object. The two callers read -1
// differently: HandlePawnsUpdated can never match a list size to it and drops the update, while
// HandleUpdateKill takes it as "count unknown" and skips its size check.
int OnlineMatch::PawnCount(int seat) {
    GameManager* gm = GameManager::gm.get();
    if (!gm || seat < 0 || seat > 3) return -1;
    engine::SceneObject* home = gm->ludoHomes[static_cast<size_t>(seat)].get();
    return home ? static_cast<int>(home->ChildCount()) : -1;
}

// ---------------------------------------------------------------- held frames

bool OnlineMatch::HoldOrDrop(Held record, FramePath path, const char* event) {
    // This test comes before the loading test, so in a match against bots a frame is dropped even
    // while the board loads. Returning true tells the handler to stop, whether the frame was held
    // or dropped.
    if (GameManager::playingWithBots) {
        Log::Info(std::string("[BOT] Ignoring ") + event + " \u2014 the match is played against bots.");
        return true;
    }
    // False means "apply it now". ReplayHeld depends on this: it calls the same handlers again,
    // and they would put each frame straight back in the queue if boardPending were still set.
    if (!boardPending) return false;
    // Room is made before the push, so the queue never grows past its limit: with 256 frames held,
    // the first is popped and the new one becomes number 256.
    if (held.size() >= MAX_HELD_FRAMES) {
        Log::Warning("[SYNC] Too many frames while the board loads; the oldest is dropped.");
        held.pop_front();
    }
    // The record came in by value, so the queue owns its own copy and does not depend on the frame
    // the socket delivered. The path is stored beside it because rolls and wins are handled
    // differently when forwarded.
    held.push_back({std::move(record), path});
    Log::Info(std::string("[SYNC] Board loading: ") + event + " held for after the snapshot.");
    return true;
}

// Frames go back through the normal handlers, so each is checked against the board as it is now,
// not as it was when the frame arrived. boardPending must be false before this is called.
void OnlineMatch::ReplayHeld() {
    // The frames are moved to a local queue first, so a handler that touches `held` during the
    // replay cannot disturb the loop. The clear is needed because a moved-from deque is valid but
    // not guaranteed to be empty.
    auto frames = std::move(held);
    held.clear();
    for (auto& f : frames) {
        std::visit(
            [&](auto& r) {
                using T = std::decay_t<decltype(r)>;
                // The branch is picked at compile time by the record's type, and the last one
                // stands for WinData. A new type added to Held needs its own branch above it. Pawn
                // updates and captures take no path, so theirs is not passed on.
                if constexpr (std::is_same_v<T, LudoModels::DiceRollData>)
                    HandleDiceRoll(r, f.path);
                else if constexpr (std::is_same_v<T, LudoModels::PawnsUpdatedData>)
                    HandlePawnsUpdated(r);
                else if constexpr (std::is_same_v<T, LudoModels::UpdateKillData>)
                    HandleUpdateKill(r);
                else
                    HandleWin(r, f.path);
            },
            f.record);
    }
}

// ---------------------------------------------------------------- "your-turn"

void OnlineMatch::HandleYourTurn(const LudoModels::YourTurnData& turn, const engine::Json& payload) {
    // A turn does not go through HoldOrDrop like rolls and pawn updates. Only the newest turn
    // matters, so it is cached in a single slot further down instead of being queued.
    if (GameManager::gameEnd) {
        Log::Warning("[TURN] Ignoring your-turn \u2014 game has ended.");
        return;
    }
    if (GameManager::playingWithBots) {
        Log::Info("[BOT] Ignoring your-turn \u2014 the match is played against bots.");
        return;
    }
    if (SeatOf(turn.userId) < 0) {
        Log::Warning("[TURN] your-turn for " + turn.userId + ", who holds no seat in play; dropped.");
        return;
    }
    try {
        // Both forms of the turn, the raw payload and the parsed record, are stored before the
        // board is looked at. A turn that arrives during loading is therefore kept, and a later
        // one overwrites it.
        SocketManager::lastTurnData = payload;
        lastTurn = turn;
        Log::Info(Format("HandleYourTurn received - UserId: {0}, IsMyTurn: {1}", turn.userId,
                         turn.userId == sm.mySocketId));
        // A GameManager may exist while its board has not yet taken the snapshot, so the pointer
        // alone does not prove readiness; boardPending has to be clear as well.
        if (GameManager* gm = GameManager::gm.get(); gm && !boardPending) {
            gm->ChangeTurnRealPlayer(turn.userId);
            // The loading panel goes only once the match has started; a turn applied before that
            // leaves it up.
            if (IMatchScreen* screen = IMatchScreen::Current(); screen && gm->hasStarted)
                screen->HideLoadingPanel();
        } else {
            Log::Info("HandleYourTurn: GameManager not ready. Cached.");
        }
    } catch (const std::exception& ex) {
        Log::Error(std::string("Error processing your-turn event: ") + ex.what());
    }
}

// ---------------------------------------------------------------- "dice-roll"

void OnlineMatch::HandleDiceRoll(const LudoModels::DiceRollData& roll, FramePath path) {
    // Holding must come before the checks below. While the scene loads there may be no
    // GameManager, and the null check would then throw away a roll that should be replayed.
    if (HoldOrDrop(roll, path, "dice-roll")) return;
    GameManager* gm = GameManager::gm.get();
    const bool forwarded = path == FramePath::Forwarded;
    // Both paths: a roll counts only in a running match, for a seat in play.
    if (GameManager::gameEnd || !gm) {
        Log::Warning(Format("[DICE] Ignoring dice-roll \u2014 gameEnd={0}, gm={1}", GameManager::gameEnd,
                            gm ? "ok" : "null"));
        return;
    }
    // The face must be 1 to 6 and the roller must hold a seat in play. Both are checked before the
    // roll is recorded, so a rejected roll does not reach the dice proof either.
    if (roll.diceNumber < 1 || roll.diceNumber > 6 || SeatOf(roll.playerId) < 0) {
        Log::Warning(forwarded ? "HandleDiceRollFromBridge: roll of " + roll.playerId + " dropped."
                               : std::string("Invalid dice-roll data received."));
        return;
    }
    try {
        Log::Info(Format(forwarded ? "HandleDiceRollFromBridge: Player {0} rolled {1}"
                                   : "HandleDiceRoll: Player {0} rolled {1}",
                         roll.playerId, roll.diceNumber));
        // A roll with its counter is a draw of the committed dice, a queued Mania number
        // included; a number a player chose is no draw.
        if (roll.diceCounter && (!roll.forced || roll.queueIndex))
            RecordRoll(*roll.diceCounter, roll.diceNumber);
        // The roll is recorded before the board gets it, so an exception thrown from this call is
        // logged below without losing the roll from the dice proof.
        gm->NetworkDiceRoll(roll.playerId, roll.diceNumber);
    } catch (const std::exception& ex) {
        Log::Error(std::string(forwarded ? "HandleDiceRollFromBridge Error: "
                                         : "Error processing dice-roll event: ") +
                   ex.what());
    }
}

// ---------------------------------------------------------------- "pawns-updated"

void OnlineMatch::HandlePawnsUpdated(const LudoModels::PawnsUpdatedData& update) {
    // The path is given as Connection because this handler has no path of its own; it only fills
    // the field of the held frame.
    if (HoldOrDrop(update, FramePath::Connection, "pawns-updated")) return;
    GameManager* gm = GameManager::gm.get();
    if (GameManager::gameEnd || !gm) {
        Log::Warning(Format("[PAWNS] Ignoring pawns-updated \u2014 gameEnd={0}, gm={1}", GameManager::gameEnd,
                            gm ? "ok" : "null"));
        return;
    }
    try {
        const int lives = update.Lives();
        Log::Info(Format("Parsed {0} pawns for player {1} (ColorIndex: {2}), lives={3}",
                         static_cast<int>(update.pawns.size()), update.playerId, update.ColorIndex(), lives));
        // The seat is looked up from the player id. The colour index in the update is only logged
        // and does not choose whose pawns move.
        const int seat = SeatOf(update.playerId);
        if (seat < 0) {
            Log::Error("[SYNC] HandlePawnsUpdated: seatIndex not found for playerId " + update.playerId);
            return;
        }
        // A list that does not name every pawn of the seat would move some and leave others.
        if (static_cast<int>(update.pawns.size()) != PawnCount(seat)) {
            Log::Warning(Format("[SYNC] HandlePawnsUpdated: {0} pawns for seat {1}, which has {2}; dropped.",
                                static_cast<int>(update.pawns.size()), seat, PawnCount(seat)));
            return;
        }
        // Lives are applied only after the seat and the pawn list have passed, so a dropped update
        // changes neither hearts nor pawns.
        gm->SyncPlayerLives(seat, lives);
        Log::Info(Format("[HEARTS] SyncPlayerLives called for seat {0} with lives={1}", seat, lives));
        Log::Info(Format("[PAWNS] Processing moves for {0} player {1} (SeatIndex: {2})",
                         update.playerId == sm.mySocketId ? "LOCAL" : "OPPONENT", update.playerId, seat));
        ProcessPawnMoves(update.playerId, seat, update.pawns);
    } catch (const std::exception& ex) {
        Log::Error(std::string("Error processing pawns-updated event: ") + ex.what() + "\n");
    }
}

// Brings each pawn of one seat to the server's position. List order is child order: entry 0
// belongs to the first child of the home. Positions below 2 mean the base and can only send a pawn
// back; higher ones move it, either animated or at once.
void OnlineMatch::ProcessPawnMoves(const std::string& playerId, int seat,
                                   const std::vector<LudoModels::PawnData>& pawns) {
    if (seat < 0) {
        Log::Error("Player " + playerId + " not found and no valid targetIndex.");
        return;
    }
    GameManager* gm = GameManager::gm.get();
    if (!gm) {
        Log::Warning("[SYNC] ProcessPawnMoves: GameManager.gm is null. Aborting move.");
        return;
    }
    engine::SceneObject* home = gm->ludoHomes[static_cast<size_t>(seat)].get();
    if (!home) {
        Log::Error(Format("[SYNC] ProcessPawnMoves: Home for index {0} is missing.", seat));
        return;
    }
    const int c = static_cast<int>(home->ChildCount());
    // Pawns walk only when the first sync is over and the start has been marked complete.
    // Otherwise they are placed directly, so that catching up with a snapshot does not play out as
    // moves.
    const bool animate = !sm.isInitialSync && sm.hasStartedSyncComplete;
    for (size_t idx = 0; idx < pawns.size(); ++idx) {
        const int i = static_cast<int>(idx);
        const int p = pawns[idx].position;
        Log::Info(Format("[PAWNS] Pawn {0} \u2014 ServerPos: {1}, KillingValue: {2}", i, p,
                         pawns[idx].killingValue));
        // Null here stands for two cases, an index past the last child and a child without a
        // PlayerPiece; the branches below tell them apart by comparing i with c.
        PlayerPiece* pawn = i < c ? home->GetChild(idx)->GetComponent<PlayerPiece>() : nullptr;
        // The server has no separate capture flag in this list: a pawn reported in the base while
        // the board still shows it on the track is taken as captured. If it is already in its base
        // with 0 steps nothing happens, and if its capture is already running a repeated update
        // does not start a second one.
        if (p < 2) {
            if (i >= c) {
                Log::Info(Format("[PAWNS] Pawn {0} still at Home (pos=1). No movement needed.", i));
            } else if (!pawn || (pawn->inHome && pawn->numberOfStepsAlreadyMoved == 0)) {
                Log::Info(Format("[SYNC] Pawn {0} is already at Home/Base. Skipping kill logic.", i));
            } else if (!pawn->isBeingKilled) {
                Log::Info(
                    Format("[SYNC-KILL] Pawn {0} ({1}) detected as KILLED! ServerPos=1, ClientInHome={2}, "
                           "ClientSteps={3}. Calling killGoti().",
                           i, pawn->gameObject().name, pawn->inHome, pawn->numberOfStepsAlreadyMoved));
                pawn->StartKillGoti();
            }
            continue;
        }
        if (i >= c) {
            Log::Error(Format("Child index {0} out of range. Expected max: {1}", i, c - 1));
            continue;
        }
        if (!pawn) {
            Log::Error(Format("PlayerPiece component missing on child {0}", i));
            continue;
        }
        // A hidden pawn is switched on before it is moved, since a position above 1 means it
        // stands on the track and must be visible there.
        if (!pawn->gameObject().activeSelf()) {
            pawn->gameObject().SetActive(true);
            Log::Info(Format("[PAWNS] Force-activated pawn {0} ({1}) \u2014 server pos {2} > 1", i,
                             pawn->gameObject().name, p));
        }
        // Server positions count the base as 1, while the pawn counts steps taken from it, so the
        // two differ by one: server position 7 gives a target of 6 steps, and position 2, the
        // lowest that reaches this line, gives 1.
        const int target = p - 1;
        Log::Info(
            Format("[PAWNS] Moving pawn {0} ({1}) from client-step {2} to server-pos {3} (TargetSteps: {4})",
                   i, pawn->gameObject().name, pawn->numberOfStepsAlreadyMoved, p, target));
        if (animate) {
            // The animated routine takes the step target and the kill score together, so the score
            // is left to the routine here and is not written directly as in the instant branch.
            pawn->StartRoutine(pawn->MoveSteps_Enum_For_RealPlayer(target, pawns[idx].killingValue));
        } else {
            Log::Info(Format("[SYNC] Instant sync for pawn {0} (steps={1})", i, target));
            // A negative score is raised to 0, so -3 is stored as 0. The same value then goes to
            // the pawn and to the match state, which must agree because both hold this score.
            pawn->killedScore = std::max(0, pawns[idx].killingValue);
            gm->state.killedScore[static_cast<size_t>(seat)][idx] = pawn->killedScore;
            // This call takes the server position p, not `target`: for position 7 it gets 7, while
            // the animated routine above gets 6. Swapping the two would put the pawn one step off.
            pawn->MovePawnsInstant(seat, p);
        }
    }
}

// ---------------------------------------------------------------- "update-kill"

void OnlineMatch::HandleUpdateKill(const LudoModels::UpdateKillData& kill) {
    // Unlike a pawns-updated list, this event names one captured pawn by index. The list that
    // comes with it is used to check the size and to log the pawn's entry; no other pawn is moved.
    if (HoldOrDrop(kill, FramePath::Connection, "update-kill")) return;
    try {
        Log::Info(Format("Pawns updated for Player: {0}, Total pawns: {1}", kill.playerId,
                         static_cast<int>(kill.pawns.size())));
        const int seat = SeatOf(kill.playerId);
        if (seat < 0) {
            Log::Error("[SYNC] HandleUpdateKill: seatIndex not found for playerId " + kill.playerId);
            return;
        }
        const int count = PawnCount(seat);
        // The list size is compared only when the board could be counted. With a count of -1 the
        // frame passes here, and ProcessKillPawnMoves then stops at the missing GameManager or
        // home.
        if (kill.pawnIndex < 0 || kill.pawnIndex > 3 ||
            (count >= 0 && static_cast<int>(kill.pawns.size()) != count)) {
            Log::Warning(
                Format("[SYNC] HandleUpdateKill: pawn {0} of {1} listed pawns for seat {2}; dropped.",
                       kill.pawnIndex, static_cast<int>(kill.pawns.size()), seat));
            return;
        }
        ProcessKillPawnMoves(kill.playerId, seat, kill.pawns, kill.pawnIndex);
    } catch (const std::exception& ex) {
        Log::Error(std::string("Error processing update-kill event: ") + ex.what() + "\n");
    }
}

void OnlineMatch::ProcessKillPawnMoves(const std::string& playerId, int seat,
                                       const std::vector<LudoModels::PawnData>& pawns, int pawnIndex) {
    if (seat < 0) {
        Log::Error("Player " + playerId + " not found and no valid targetIndex.");
        return;
    }
    GameManager* gm = GameManager::gm.get();
    if (!gm) {
        Log::Warning("[SYNC] ProcessKillPawnMoves: GameManager.gm is null. Aborting kill.");
        return;
    }
    engine::SceneObject* home = gm->ludoHomes[static_cast<size_t>(seat)].get();
    if (!home) {
        Log::Error(Format("[SYNC] ProcessKillPawnMoves: Home for index {0} is missing.", seat));
        return;
    }
    const int c = static_cast<int>(home->ChildCount());
    Log::Info(Format("HomeName: {0}, Child Count: {1}", home->name, c));
    for (int i = 0; i < c; ++i)
        Log::Info(Format("Child {0}: {1}", i, home->GetChild(static_cast<size_t>(i))->name));
    // The earlier check allows indices up to 3 whatever the list's length, so this one guards the
    // access below: with 2 pawns on the board and 2 listed, index 3 gets past the handler and
    // stops here.
    if (pawnIndex < 0 || pawnIndex >= static_cast<int>(pawns.size())) return;
    const auto& entry = pawns[static_cast<size_t>(pawnIndex)];
    Log::Info(
        Format("Pawn {0} - Position: {1}, KillingValue: {2}", pawnIndex, entry.position, entry.killingValue));
    if (pawnIndex >= c) {
        Log::Error(Format("Child index {0} out of range. Expected max: {1}", pawnIndex, c - 1));
        return;
    }
    PlayerPiece* pawn = home->GetChild(static_cast<size_t>(pawnIndex))->GetComponent<PlayerPiece>();
    if (!pawn) {
        Log::Error(Format("PlayerPiece component missing on child {0}", pawnIndex));
        return;
    }
    Log::Info(Format("[SYNC-KILL] Triggering explicit killGoti() for Pawn {0} index {1}",
                     pawn->gameObject().name, pawnIndex));
    // A pawn already in its base, or on its way there, has nothing left to lose.
    if (pawn->isBeingKilled || (pawn->inHome && pawn->numberOfStepsAlreadyMoved == 0)) return;
    // The capture runs whatever position the entry carries; the event itself is the order. The
    // test above makes a repeat harmless, including one that follows a pawns-updated which already
    // started the same capture.
    pawn->StartKillGoti();
}

// ---------------------------------------------------------------- "win"

void OnlineMatch::HandleWin(const LudoModels::WinData& win, FramePath path) {
    // The bot test is made here because HoldOrDrop would swallow the frame in a bot match, and a
    // win must still end that one. For other matches HoldOrDrop is reached only while the board is
    // pending, so it always queues the win.
    if (boardPending && !GameManager::playingWithBots) {
        HoldOrDrop(win, path, "win");
        return;
    }
    // The dice are checked before the UI is looked up, so the proof is still computed and saved
    // when there is no UIManager and this method returns early.
    CheckDice(win);
    // The match is over: nothing of it is replayed by a later board, and its room is gone.
    SocketManager::lastGameData = nullptr;
    // The raw payloads and the parsed records are cleared together. HasGameStartData needs both
    // halves of the start, so after this it reports that there is nothing to apply.
    SocketManager::lastTurnData = nullptr;
    lastStart.reset();
    lastTurn.reset();
    sm.roomId.clear();

    const bool forwarded = path == FramePath::Forwarded;
    const std::string& message = win.message;
    if (forwarded) {
        Log::Info("OnSocketMessage: Win event received");
        Log::Info("OnSocketMessage: Received win event: " + message);
    }
    UIManager* ui = UIManager::uiManager.get();
    if (!ui) {
        if (forwarded)
            Log::Error("OnSocketMessage: UIManager.uiManager is null!");
        else
            Log::Warning("[WIN] UIManager is null/destroyed. Cannot show GameOver screen.");
        return;
    }
    // The server's word decides the result: the winner it names ranks first on every device.
    // The forfeit (the local player first, at once) is the local player's only when the server
    // names it the winner, or names nobody in a match it is the last one left in.
    GameManager* gm = GameManager::gm.get();
    const int winner = SeatOf(win.winnerId);
    const int own = GameManager::LocalSeat();
    // Written even when the server named nobody or someone without a seat in play; the value is
    // then -1.
    if (gm) gm->serverWinnerSeat = winner;
    // The standing is handed over before either game-over call below, so it is already in place
    // when the result is shown. A frame with neither a usable order nor prizes leaves the UI's
    // standing alone.
    if (const ServerStanding standing = StandingOf(win); !standing.order.empty() || standing.prizes)
        ui->SetServerStanding(standing);
    // A winner with a seat in play settles it by comparison with the local seat. Without one, only
    // a two-player match counts as won locally: with GameType 4 and no winner named this is false,
    // and a departure message leads to the normal GameOver.
    const bool localWins = winner >= 0 ? winner == own : GameManager::GameType == 2;
    if (!message.empty() && win.MentionsDeparture() && localWins) {
        Log::Info(forwarded ? "OnSocketMessage: Opponent LEFT \u2014 triggering INSTANT game close."
                            : "[WIN] Opponent LEFT \u2014 triggering INSTANT game close.");
        ui->InstantGameOver(message);
        return;
    }
    ui->GameOver(message);
}

// The server's standing by seat: its order of player keys (seats it does not name follow in
// the board's own order) and its prizes. A key that names no seat in play is left out.
ServerStanding OnlineMatch::StandingOf(const LudoModels::WinData& win) {
    // Seats are positions in playerKeys. With keys a, b, c, d all in play, an order of c, a
    // becomes 2, 0, and seats 1 and 3 are left for the board to place.
    ServerStanding standing;
    const auto& keys = GameManager::playerKeys;
    auto seatOfKey = [&keys](const std::string& key) {
        const auto it = std::find(keys.begin(), keys.end(), key);
        // An empty key is refused explicitly, because it would otherwise match the first blank
        // entry in playerKeys and be taken for that seat.
        const int seat = it == keys.end() || key.empty() ? -1 : static_cast<int>(it - keys.begin());
        return seat >= 0 && seat < 4 && GameManager::SeatInPlay(seat) ? seat : -1;
    };
    for (const std::string& key : win.order) {
        const int seat = seatOfKey(key);
        if (seat < 0) {
            Log::Warning("[WIN] The order names " + key + ", who holds no seat in play here.");
            continue;
        }
        standing.order.push_back(seat);
    }
    if (win.hasPrizes) {
        // Seats the server does not mention keep a prize of 0, and keys without a seat in play are
        // skipped. The array is set whenever the frame has prizes, even if all are 0, which keeps
        // "no prize" apart from "not told".
        std::array<float, 4> prizes{};
        for (const auto& [key, rupees] : win.prizes)
            if (const int seat = seatOfKey(key); seat >= 0) prizes[static_cast<size_t>(seat)] = rupees;
        standing.prizes = prizes;
    }
    return standing;
}

// ---------------------------------------------------------------- "mania-queue"

void OnlineMatch::HandleManiaQueue(const LudoModels::ManiaQueueMoreData& more) {
    // The queue must belong to the room being played. Comparing its room with the current one
    // stops numbers from being added to a queue left from another match.
    if (!GameManager::isMania || !mania || mania->room != sm.roomId) {
        Log::Warning("[MANIA] mania-queue outside a Mania room of the server; dropped.");
        return;
    }
    if (more.playerId != sm.mySocketId) {
        Log::Warning("[MANIA] mania-queue for " + more.playerId + ", who is not this player; dropped.");
        return;
    }
    std::vector<int>& kept = mania->queue.numbers;
    // `from` is the index of the first number sent. With 10 numbers kept, from 12 would leave
    // places 10 and 11 unknown and is dropped; from 10 appends; from 8 with 5 numbers cuts the
    // queue to 8 and ends with 13.
    if (static_cast<size_t>(more.from) > kept.size()) {
        Log::Warning(Format("[MANIA] mania-queue from index {0} leaves a gap after {1} numbers; dropped.",
                            more.from, static_cast<int>(kept.size())));
        return;
    }
    // Numbers from `from` on are the server's word: a repeat of what is kept changes nothing.
    kept.resize(static_cast<size_t>(more.from));
    kept.insert(kept.end(), more.numbers.begin(), more.numbers.end());
    // Numbers and counters run in parallel, so there must be a counter for each number. The draws
    // enter the dice record now, before they are played; RecordRoll ignores the same pair when it
    // comes back as a roll.
    for (size_t i = 0; i < more.numbers.size(); ++i)
        RecordRoll(more.counters[i], more.numbers[i]);
    Log::Info(Format("[MANIA] The server added {0} numbers from index {1}; the queue holds {2}.",
                     static_cast<int>(more.numbers.size()), more.from, static_cast<int>(kept.size())));
    // The board takes its numbers from its own copy: it gets the same numbers at the same places.
    GameManager* gm = GameManager::gm.get();
    const int own = GameManager::LocalSeat();
    // Without a ready board or a local seat the work ends here, but the numbers are already in the
    // server's copy, from which the board's queue is installed later.
    if (!gm || boardPending || own < 0) return;
    match_rules::ManiaQueue& board = gm->state.maniaQueue[static_cast<size_t>(own)];
    // A queue the board has not started yet needs the full installation, not just a new list of
    // numbers, so it takes the other route once the match is running.
    if (!board.Started() && gm->hasStarted) {
        InstallManiaQueue();
        return;
    }
    // Only the list of numbers is replaced. The other fields of the board's queue stay as they
    // are, so an extension does not restart it.
    board.numbers = kept;
    if (RollingDice* die = gm->DiceOfSeat(own)) die->ShowManiaQueue();
}

// ---------------------------------------------------------------- "match-aborted"

bool OnlineMatch::HandleMatchAborted(const LudoModels::MatchAbortedData& aborted) {
    // Only the room this device plays: a matchmaking round's abort is the lobby's.
    const bool ours = GameManager::AgainstRealPlayers() && !sm.roomId.empty() &&
                      (aborted.roomId.empty() || aborted.roomId == sm.roomId) &&
                      (GameManager::gm || boardPending);
    // False tells the caller that this abort was not handled here. An abort without a room id
    // counts as ours as long as this device is in a room with a board, present or loading.
    if (!ours || GameManager::gameEnd) return false;
    const std::string message =
        aborted.message.empty() ? std::string("The match was stopped.") : aborted.message;
    Log::Warning("[ABORT] The server stopped the match of room " + sm.roomId + ": " + message);
    // Nothing of it is rejoined or replayed, and it pays nothing.
    dice.reset();
    SocketManager::lastGameData = nullptr;
    SocketManager::lastTurnData = nullptr;
    lastStart.reset();
    lastTurn.reset();
    held.clear();
    sm.roomId.clear();
    SocketManager::ActiveRejoinSlotId.clear();
    UIManager* ui = UIManager::uiManager.get();
    // The pending case is tested along with the missing UI, because a UIManager found during
    // loading is not enough to show the result on. boardPending is cleared first, so later frames
    // are not held for a board that is no longer expected.
    if (!ui || boardPending) {
        // The board is still loading: the player goes back to the lobby and is told there.
        boardPending = false;
        FailHandOver(message);
        return true;
    }
    ui->AbortedGameOver(message);
    return true;
}

// ---------------------------------------------------------------- departures

void OnlineMatch::HandlePlayerLeft(const LudoModels::PlayerLeftData& left, FramePath path) {
    const std::string message = left.message.empty() ? "Opponent left the game" : left.message;
    UIManager* ui = UIManager::uiManager.get();
    if (!ui) {
        Log::Warning("[LEAVE] UIManager is null/destroyed. Cannot show InstantGameOver.");
        return;
    }
    (void)path;
    // With one opponent, its departure leaves the local player the winner. With more, the match
    // goes on for those who stay until the server says who won: the departure is only shown.
    if (GameManager::GameType == 2 || GameManager::playingWithBots) {
        ui->InstantGameOver(message);
        return;
    }
    Log::Info("[LEAVE] The match goes on for the players who stay; the game server names the winner.");
    ui->DialogueMaker(message, 2.0f);
}

// ---------------------------------------------------------------- the board's link

bool OnlineMatch::IsOpen() const {
    return sm.IsOpen();
}

std::string OnlineMatch::MySocketId() const {
    return sm.mySocketId;
}

bool OnlineMatch::HasGameStartData() const {
    // Both the parsed start and the shared raw payload must be there. ApplySyncData dereferences
    // lastStart on the strength of this test alone.
    return lastStart.has_value() && !SocketManager::lastGameData.is_null();
}

void OnlineMatch::ApplySyncData() {
    if (!HasGameStartData()) return;
    // The flag is cleared before the snapshot and the replay, or the replayed handlers would hold
    // their frames again. The replay must come last: a held win resets lastStart, which the
    // snapshot call is still reading through a reference.
    boardPending = false;
    ApplySyncData(*lastStart);
    // What came while the board loaded, in the order it came, on top of the snapshot.
    ReplayHeld();
}

bool OnlineMatch::HasStartedSyncComplete() const {
    return sm.hasStartedSyncComplete;
}

void OnlineMatch::ForceSyncComplete() {
    sm.hasStartedSyncComplete = true;
}

void OnlineMatch::EmitEvent(const std::string& text) {
    sm.EmitEvent(text);
}

void OnlineMatch::EmitSkipTurn() {
    sm.EmitSkipTurn();
}

void OnlineMatch::EmitUpdatePawns(const std::string& playerId, int pawnIndex, int newPosition,
                                  int killingValue, int diceNum, bool reachedHome) {
    sm.EmitUpdatePawns(playerId, pawnIndex, newPosition, killingValue, diceNum, reachedHome);
}

void OnlineMatch::EmitUpdateKillPawn(const std::string& playerId, int pawnIndex, int newPosition,
                                     int killingValue) {
    sm.EmitUpdateKillPawn(playerId, pawnIndex, newPosition, killingValue);
}

void OnlineMatch::EmitLeaveGame() {
    // The leave message goes out first, while the link still knows its room; ClearMatchState then
    // wipes the room and, with true, the seat tables.
    sm.EmitLeaveGame();
    ClearMatchState(true);
}

void OnlineMatch::CloseSocket() {
    sm.CloseSocket();
}

// ---------------------------------------------------------------- the dice proof

void OnlineMatch::KeepDiceCommitment(const LudoModels::GameStartData& data) {
    // Without a commitment there is nothing to check against, so any earlier record is dropped;
    // RecordRoll and CheckDice then do nothing for this match.
    if (data.diceCommitment.empty()) {
        dice.reset();
        return;
    }
    // A rejoin of the same match keeps the rolls seen before it.
    if (dice && dice->room == data.roomId && dice->commitment == data.diceCommitment) return;
    // A different room or commitment starts an empty record, so rolls of one match are never
    // checked against the dice of another.
    dice = DiceRecord{data.roomId, data.diceCommitment, {}};
    Log::Info("[DICE] The server committed to the dice of room " + data.roomId + ": " + data.diceCommitment);
}

void OnlineMatch::RecordRoll(int64_t counter, int number) {
    // Negative counters are refused before the cast below, where -1 would turn into the largest
    // unsigned 64-bit value and be kept as a real draw.
    if (!dice || counter < 0) return;
    const dice_proof::Roll roll{static_cast<uint64_t>(counter), number};
    // A roll seen again (after a rejoin, or a queued number played) is kept once; the same
    // counter with another number is kept too, and fails the check.
    for (const auto& r : dice->rolls)
        if (r.counter == roll.counter && r.value == roll.value) return;
    dice->rolls.push_back(roll);
}

void OnlineMatch::CheckDice(const LudoModels::WinData& win) {
    if (!dice) return;
    // The record is moved out and cleared before checking, so a second win frame for the same
    // match finds nothing and neither shows nor saves another verdict.
    const DiceRecord record = std::move(*dice);
    dice.reset();
    // A missing seed counts as not verified and skips the calculation. Otherwise the commitment,
    // the revealed seed and the rolls seen on this device are checked together.
    const dice_proof::Verdict verdict =
        win.diceSeed.empty() ? dice_proof::Verdict{false, "the server revealed no seed"}
                             : dice_proof::Verify(record.commitment, win.diceSeed, record.rolls);
    Log::Info(verdict.verified ? "[DICE] " + std::to_string(record.rolls.size()) + " rolls verified."
                               : "[DICE] Dice could not be verified: " + verdict.reason);
    if (UIManager* ui = UIManager::uiManager.get())
        ui->ShowDiceProof(verdict.verified ? "Dice verified" : "Dice could not be verified",
                          verdict.verified);
    // The record is saved whatever the verdict and with or without a UI, so a failed check leaves
    // its rolls and reason behind too.
    SaveDiceRecord(record.room, record.commitment, win.diceSeed, record.rolls, verdict);
}

} // namespace online
