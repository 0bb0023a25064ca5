// A pawn's walk on the device, square by square: the local player's walk and a bot's. Each step
// moves the pawn at once; the waits between steps give the pace. The pawn's trigger area is off
// while it walks, so it only meets squares and pawns where it stops.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/path_point.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/moves.h"

#include <algorithm>
#include <cctype>

using namespace engine;

namespace {

// Looks at direct children only; a null home gives an empty list.
std::vector<PlayerPiece*> PiecesUnder(SceneObject* home) {
    std::vector<PlayerPiece*> out;
    if (!home) return out;
    for (const auto& child : home->Children())
        if (auto* p = child->GetComponent<PlayerPiece>()) out.push_back(p);
    return out;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

} // namespace

void PlayerPiece::StepVisual() {
    if (!liftMotion) return;
    liftMotion->SetEnabled(true);
    liftMotion->Play("Hop");
}

// The caller owns the returned footstep and must destroy it; MoveSteps does so after each step's
// wait or when the walk ends on a win. Null means none was made.
SceneObject* PlayerPiece::LeaveFootstep() {
    if (!ghostSteps) return nullptr;
    SceneObject* footstep =
        gameObject().engine().Instantiate(ghostSteps.get(), ghostParent ? ghostParent.get() : nullptr);
    if (footstep) {
        footstep->SetActive(true);
        footstep->SetPosition(gameObject().Position());
    }
    return footstep;
}

void PlayerPiece::StepOnto(PathPoint& square, bool flash, bool lastTile, bool vibrate) {
    gameObject().SetPosition(square.gameObject().Position());
    StepVisual();
    // The capture colour needs killedOne to be set already, which is why MoveSteps sets it before
    // the walk although Capture runs only after it.
    if (flash) tileAnimation(&square, lastTile && !square.isSafeSpot && killedOne, lastTile);
    PlayMatchSound(MatchSound::Pawn, vibrate);
}

// Returns true only when this pawn won the match. MoveSteps then stops at once, so the trigger
// area and score are restored here; on false, StandWhereTheRulesSay does that at the end of the
// walk.
bool PlayerPiece::ReachWinSquare(int routeIndex, bool bot) {
    inWin = true;
    if (bot) {
        const std::string colour = Upper(GameManager::ColourName(GameManager::ColourOfSeat(myTurnIndex)));
        Log::Info(match_log::Format("[PAWN] {0} hit " + colour + " win spot at index {1}!", gameObject().name,
                                    routeIndex));
    }
    PlayMatchSound(MatchSound::InHome);
    if (liftMotion) {
        static constexpr Vec2 SPREAD[4] = {{-11, 9}, {11, 9}, {-11, -9}, {11, -9}};
        // Each pawn index gets its own corner, so that up to four pawns on the win square do not
        // cover each other.
        liftMotion->gameObject().SetLocalPosition(SPREAD[static_cast<size_t>(PawnIndex() % 4)]);
    }
    // Route indices start at 0 while steps start at 1, so index 0 is step 1. The count must be set
    // before checkWinner looks at the pieces.
    numberOfStepsAlreadyMoved = routeIndex + 1;
    inHome = false;
    GameManager* gm = GameManager::gm.get();
    if (!gm || !gm->checkWinner(PiecesUnder(Home()))) return false;
    if (TriggerArea* area = Area()) area->SetEnabled(true);
    gm->updateScore(myTurnIndex);
    return true;
}

// A true result tells MoveSteps to end the walk because the match is won; in every other case it
// goes on.
bool PlayerPiece::MeetSquare(PathPoint& square, int routeIndex, bool reachesWin, bool bot) {
    if (square.isSafeSpot) {
        cannotKill = true;
        return false;
    }
    // The pawn is home; the walk ends here when that won the match.
    if (reachesWin) return ReachWinSquare(routeIndex, bot);
    cannotKill = false;
    return false;
}

void PlayerPiece::StandWhereTheRulesSay(const match_rules::MoveEvents& move) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    const int seat = myTurnIndex;
    const int pawn = PawnIndex();
    // The pawn's own fields are brought level with the rules first, because Capture below sends
    // numberOfStepsAlreadyMoved to the server in its report.
    numberOfStepsAlreadyMoved = gm->state.Steps(seat, pawn);
    inHome = numberOfStepsAlreadyMoved == 0;
    if (const int ring = gm->state.Ring(seat, pawn); ring >= 0) commonPointNum = ring;
    gm->updateScore(myTurnIndex);
    if (TriggerArea* area = Area()) area->SetEnabled(true);
    // Capture sets killedOne, which EndOfMove reads to grant another roll, so the captures have to
    // be handled before it runs.
    for (const match_rules::Capture& c : move.captures)
        if (PlayerPiece* victim = gm->PieceAt(c.seat, c.pawn)) Capture(*victim);
}

Routine PlayerPiece::MoveSteps(bool bot) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) co_return;
    // The offer ends and the walk begins. The flag falls with the routine, also when the walk
    // is cut short.
    walking_ = true;
    // The destructor runs on every co_return and also when the coroutine's frame is destroyed
    // during a wait, so walking_ cannot stay set after an aborted walk.
    struct WalkEnds {
        PlayerPiece* pawn;
        ~WalkEnds() { pawn->walking_ = false; }
    } walkEnds{this};
    MakeMoveStop();
    // Each way out of this routine that returns early below has to switch the area on again, or
    // the pawn would no longer meet squares.
    if (TriggerArea* area = Area()) area->SetEnabled(false);
    const auto* route = Route();
    if (!route) {
        Log::Error("[MOVE] No route for " + gameObject().name);
        if (TriggerArea* area = Area()) area->SetEnabled(true);
        co_return;
    }

    // The rules make the move; the walk shows it square by square.
    const bool wasHome = inHome;
    // From here the rules' state already holds the end of the move, captures included, while the
    // pawn's own fields still describe its start and catch up as it walks.
    const match_rules::MoveEvents move =
        match_rules::ApplyMove(gm->state, myTurnIndex, PawnIndex(), rolledNumber_,
                               bot ? match_rules::Mover::Bot : match_rules::Mover::Player);
    if (move.walked.empty()) {
        Log::Error(match_log::Format("[MOVE] {0} cannot move {1} from step {2}.", gameObject().name,
                                     rolledNumber_, numberOfStepsAlreadyMoved));
        if (TriggerArea* area = Area()) area->SetEnabled(true);
        co_return;
    }
    numOfStepsToMove = static_cast<int>(move.walked.size());
    const bool online = GameManager::onlineMultiPlay;
    // Offline, a pawn leaving home steps straight onto the board.
    const bool plainExit = !online && !bot && wasHome;
    Engine& e = gameObject().engine();
    // The captures are known before the first step, so the last square can flash as a capture.
    if (online && !move.captures.empty()) {
        killedOne = true;
        if (SceneObject* home = Home()) home->SetAsLastSibling();
    }

    for (const int i : move.walked) {
        if (i < 0 || i >= static_cast<int>(route->size())) break;
        PathPoint* square = (*route)[static_cast<size_t>(i)].get();
        if (!square) continue;
        const bool lastTile = i == move.walked.back();
        SceneObject* footstep = plainExit ? nullptr : LeaveFootstep();
        // Squares flash only online, for a bot's pawn or for seat 0's pawn while seat 0 is on
        // turn.
        StepOnto(*square, online && (bot || (myTurnIndex == 0 && gm->currentTurnIndex == 0)), lastTile,
                 !online || bot || myTurnIndex == 1);
        if (plainExit) {
            cannotKill = square->isSafeSpot;
            co_await Wait(0.1);
            continue;
        }
        // A won match leaves without EndOfMove, so no further roll or turn change is started;
        // WalkEnds still clears walking_.
        if (MeetSquare(*square, i, lastTile && move.reachedWin, bot)) {
            if (footstep) e.Destroy(footstep);
            co_return;
        }
        // A player's online walk goes at twice the pace: six squares take about 0.6 seconds,
        // against 1.2 for a bot or offline.
        co_await Wait(bot || !online ? 0.2 : 0.1);
        if (footstep) e.Destroy(footstep);
        // The manager may have gone during the wait, so it is fetched again before the next step
        // uses it.
        gm = GameManager::gm.get();
        if (!gm) co_return;
    }

    // The pawn stands where the rules put it, and what it captured there goes home.
    StandWhereTheRulesSay(move);
    co_await Wait(0.1);
    // Cleared here rather than left to WalkEnds, because EndOfMove may start the next roll or turn
    // while this routine is still alive, and the pawn must not count as walking by then.
    walking_ = false;
    EndOfMove(bot);
}

void PlayerPiece::EndOfMove(bool bot) {
    GameManager* gm = GameManager::gm.get();
    if (!gm || !rollingDice) return;
    // A six, a capture or reaching the win square each earns another roll; a 3 that captures does,
    // a plain 3 does not.
    const bool again = rolledNumber_ == 6 || killedOne || inWin;
    if (bot) {
        if (again) {
            if (GameManager::onlineMultiPlay) gm->ResetCountDown(true);
            rollingDice->StartRoutine(rollingDice->rollDiceForBot(PiecesUnder(Home()), myTurnIndex));
            killedOne = false;
        } else {
            if (GameManager::onlineMultiPlay) rollingDice->SetDefaultImageDice();
            gm->changeTurn();
        }
        return;
    }
    if (again) {
        if (!GameManager::AgainstRealPlayers()) {
            // Without real opponents no server orders the turns, so the roll is granted here
            // directly.
            GrantAnotherRoll();
        } else if (const int own = GameManager::LocalSeat(); own >= 0 && own == myTurnIndex) {
            GrantAnotherRoll();
        } else {
            Log::Info(match_log::Format("[PAWN] Skipping canTurnAgain \u2014 opponent pawn (myTurnIndex={0})",
                                        myTurnIndex));
            // A remote player's extra roll is not granted on this device, but the capture mark is
            // still cleared so that it does not carry over into this pawn's next move.
            killedOne = false;
        }
        return;
    }
    if (GameManager::onlineMultiPlay) rollingDice->SetDefaultImageDice();
    // Against real players the next turn arrives through ChangeTurnRealPlayer; changing it here as
    // well would move the turn twice.
    if (GameManager::AgainstRealPlayers())
        Log::Info("[PAWN] " + gameObject().name +
                  " move complete. Server manages turn \u2014 no local changeTurn.");
    else
        gm->changeTurn();
}

void PlayerPiece::GrantAnotherRoll() {
    // Must come before killedOne is cleared below. A roll earned by a six alone is not marked as a
    // bonus.
    if (killedOne || inWin) rollingDice->MarkNextMoveBonus();
    rollingDice->canTurnAgain();
    killedOne = false;
}
