// Joining a running match: each seat's pawns placed where the server says, with their capture
// scores, the seats' missed-turn lives, and the names and scores on the panels. Nothing here
// checks for a winner: a snapshot shows the match, it does not play it.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/player_piece.h"

#include <algorithm>
#include <exception>

using namespace engine;

void GameManager::SyncMidGame(int colorIndex, int score, const std::vector<int>& pawnPositions,
                              const std::vector<int>& killingValues) {
    Log::Info(match_log::Format("SyncMidGame for ColorIndex {0}, score {1}", colorIndex, score));
    // colorIndex serves as the seat in the rules' state and as the route number for
    // MovePawnsInstant, so it has to be 0 to 3 and in play before anything is indexed with it.
    if (colorIndex < 0 || colorIndex > 3 || !state.InPlay(colorIndex)) return;
    const PieceArray* pieces = GetPiecesForTurn(colorIndex);
    if (!pieces) return;
    UpdateBoardUI();
    // The shorter list sets the limit: a pawn the server sent no position for stays where it is.
    for (size_t i = 0; i < pieces->size() && i < pawnPositions.size(); ++i) {
        PlayerPiece* p = (*pieces)[i].get();
        if (!p) continue;
        // One-pawn mode plays pawn 0 alone; it is placed like any other.
        if (isOneToken && i >= 1) {
            p->gameObject().SetActive(false);
            continue;
        }
        const int position = pawnPositions[i];
        // Position p stands for p - 1 steps once on the route, so WIN_STEPS + 1 is the win square
        // and the highest valid value; 0 and 1 both mean home. A bad value skips this pawn only.
        if (position < 0 || position > match_rules::WIN_STEPS + 1) {
            Log::Warning(match_log::Format("SyncMidGame: position {0} of pawn {1} is off the board; skipped.",
                                           position, i));
            continue;
        }
        // The score goes to the pawn and to the rules' state alike, and before the placement,
        // because MovePawnsInstant refreshes the seat's score when it puts a pawn on the route.
        if (i < killingValues.size()) {
            p->killedScore = std::max(0, killingValues[i]);
            state.killedScore[static_cast<size_t>(colorIndex)][i] = p->killedScore;
        }
        p->MovePawnsInstant(colorIndex, position);
    }
    // MovePawnsInstant returns early for a pawn sent home, without refreshing the score, so this
    // call covers a seat whose pawns are all at home.
    updateScore(colorIndex);
}

void GameManager::SyncPlayerLives(int seatIndex, int currentLives) {
    if (seatIndex < 0 || seatIndex >= static_cast<int>(allPlayers.size()) || !allPlayers[seatIndex]) return;
    SceneObject* info = allPlayers[seatIndex]->GetChild(0);
    // The hearts are child 3 of the info object, so fewer than four children means there is
    // nothing to light.
    if (!info || info->ChildCount() < 4) return;
    try {
        const int lives = std::clamp(currentLives, 0, match_rules::LIVES);
        // The panel list may be longer than the rules' seats, so the state is written only for a
        // seat it has.
        if (seatIndex < match_rules::SEATS) state.lives[static_cast<size_t>(seatIndex)] = lives;
        SceneObject* hearts = info->GetChild(3);
        // Heart k is lit while k is below the lives: with 2 lives, hearts 0 and 1 show and the
        // rest are hidden.
        for (size_t k = 0; hearts && k < hearts->ChildCount(); ++k)
            hearts->GetChild(k)->SetActive(static_cast<int>(k) < lives);
        Log::Info(match_log::Format("[HEARTS] Seat {0} sync: {1} lives active.", seatIndex, lives));
    } catch (const std::exception& ex) {
        Log::Warning(
            match_log::Format("[HEARTS] SyncPlayerLives failed for seat {0}: {1}", seatIndex, ex.what()));
    }
}

void GameManager::UpdateBoardUI() {
    if (allPlayers.empty() || playerNames.empty()) return;
    for (size_t seat = 0; seat < allPlayers.size() && seat < playerNames.size(); ++seat) {
        // The try sits inside the loop so that a failure on one seat's panel still lets the other
        // seats update.
        try {
            if (!playerNames[seat].empty()) SetSeatName(static_cast<int>(seat), playerNames[seat]);
            // The one score rule, as every other panel shows it.
            if (Text* label = ScoreLabel(static_cast<int>(seat)))
                label->text = std::to_string(seat < 4 ? SeatScore(static_cast<int>(seat)) : 0);
        } catch (const std::exception& ex) {
            Log::Warning(match_log::Format("UpdateBoardUI: seat {0}: {1}", seat, ex.what()));
        }
    }
    // In one-pawn mode, pawns 1 and up are hidden on all four seats. SyncMidGame hides them only
    // for the seat it places.
    if (!isOneToken) return;
    for (int seat = 0; seat < 4; ++seat)
        for (PlayerPiece* p : PresentPieces(GetPiecesForTurn(seat)))
            if (p->PawnIndex() >= 1 && p->gameObject().activeSelf()) p->gameObject().SetActive(false);
}
