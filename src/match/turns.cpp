// Passing the turn on the device, scores, the winner check and the capture message.
//
// The device passes the turn in pass-and-play and against bots; against real players the game
// server does. Seats that have run out of missed-turn lives stay out of the rotation, and a
// tournament only ever gives the die to the local player, one counted turn at a time.
#include "match/rules/turns.h"
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_screen_link.h"
#include "match/match_sounds.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/moves.h"

using namespace engine;

bool GameManager::SeatExited(int seat) const {
    return seat >= 0 && seat < match_rules::SEATS && state.exited[static_cast<size_t>(seat)];
}

void GameManager::SetSeatExited(int seat) {
    if (seat < 0 || seat >= match_rules::SEATS) return;
    state.exited[static_cast<size_t>(seat)] = true;
    bool* mirrors[match_rules::SEATS] = {&p1Exited, &p2Exited, &p3Exited, &p4Exited};
    *mirrors[seat] = true;
}

void GameManager::changeTurn() {
    Log::Info(match_log::Format("changeTurn called - playingWithBots: {0}, onlineMultiPlay: {1}, "
                                "currentTurnIndex: {2}, GameType: {3}",
                                playingWithBots, onlineMultiPlay, currentTurnIndex, GameType));
    if (AgainstRealPlayers()) {
        Log::Info(
            "changeTurn returning early because onlineMultiPlay is true and playingWithBots is false. Turn "
            "should be managed by server 'your-turn' event.");
        return;
    }

    // A new turn counts its sixes from zero.
    if (onlineMultiPlay) {
        for (auto& d : rollingDiceMultiPlay) {
            if (!d) continue;
            d->diceMaxRoll = 0;
            d->SetOriginalSprite();
        }
    } else if (rollingDice) {
        rollingDice->diceMaxRoll = 0;
    }
    consecutiveSixCount = 0;
    match_rules::EndTurn(state);
    const int previous = currentTurnIndex;

    // Pass-and-play: the shared die goes to the next seat in play.
    if (!playingWithBots) {
        const int seat = match_rules::NextSeatInPlay(state, previous);
        SetTurn(seat);
        PlayMatchSound(MatchSound::Turn);
        if (!onlineMultiPlay && rollingDice) {
            PlaceSharedDie(seat);
            if (seat < static_cast<int>(playerBgSprites.size()))
                if (auto* img = rollingDice->gameObject().GetComponent<Image>())
                    img->sprite = playerBgSprites[static_cast<size_t>(seat)];
        }
        if (RollingDice* die = DiceOfSeat(seat)) die->canTurnAgain();
    } else if (!gameEnd) {
        // Against bots: the local player's turn after the last bot seat, a tournament's
        //    counted turns, and seats out of lives skipped.
        if (onlineMultiPlay && previous + 1 == 0) {
            Log::Info("changeTurn: Player's turn (index 0), enabling dice for bot play mode");
            GiveLocalPlayerTheDie();
            return;
        }
        if (onlineMultiPlay && isTournament) {
            // Only the local player rolls in a tournament; each of its turns is counted.
            const match_rules::TournamentTurnEvents t = match_rules::EndTournamentTurn(state);
            turnCounts = state.turnsLeft;
            IMatchScreen* screen = IMatchScreen::Current();
            if (t.counted) {
                PlayMatchSound(MatchSound::Turn);
                if (screen) screen->UpdateTurnsCount();
            }
            if (t.over) {
                if (screen) screen->GameOverTakeToLeaderBoard();
                return;
            }
            SetTurn(0);
            if (t.seatZeroRolls) {
                if (rollingDice) rollingDice->canTurnAgain();
                if (RollingDice* die = DiceOfSeat(0)) die->canTurnAgain();
                handyAnimationTurnOnOff(true);
            }
        } else {
            const int seat = match_rules::NextActiveSeat(state, previous);
            if (seat < 0) {
                Log::Info("changeTurn: every seat has exited; no roll is started.");
            } else if (seat == 0) {
                if (onlineMultiPlay)
                    Log::Info("changeTurn: Player's turn (index 0), enabling dice for bot play mode");
                GiveLocalPlayerTheDie();
            } else {
                SetTurn(seat);
                if (!onlineMultiPlay) PlaceSharedDie(seat);
                if (onlineMultiPlay) ResetCountDown(true);
                if (RollingDice* die = DiceOfSeat(seat))
                    die->StartRoutine(die->rollDiceForBot(PresentPieces(GetPiecesForTurn(seat)), seat));
            }
        }
    }

    // Offline, the panel of the seat on turn lights up.
    if (!onlineMultiPlay) MarkTurnOnPanels();
    RefreshDiceControlUI();
}

void GameManager::GiveLocalPlayerTheDie() {
    SetTurn(0);
    PlayMatchSound(MatchSound::Turn);
    if (!onlineMultiPlay) PlaceSharedDie(0);
    if (RollingDice* die = DiceOfSeat(0)) die->canTurnAgain();
    handyAnimationTurnOnOff(true);
}

void GameManager::PlaceSharedDie(int seat) {
    if (!rollingDice || seat < 0 || seat > 3) return;
    rollingDice->gameObject().SetLocalPosition(sharedDicePositions[static_cast<size_t>(seat)]);
}

void GameManager::MarkTurnOnPanels() {
    for (int i = 0; i < static_cast<int>(allPlayers.size()); ++i) {
        if (!allPlayers[i]) continue;
        const bool on = i == currentTurnIndex;
        if (auto* picture = allPlayers[i]->GetComponent<Image>()) picture->SetEnabled(on);
        if (auto* anim = allPlayers[i]->GetComponent<Animator>()) anim->SetEnabled(on);
    }
}

void GameManager::handyAnimationTurnOnOff(bool check) {
    if (onlineMultiPlay || !handyAnimation) return;
    handyAnimation->SetActive(check);
}

int GameManager::SeatScore(int seat) const {
    return match_rules::Score(state, seat);
}

std::vector<match_rules::Ranked> GameManager::Ranking() const {
    return match_rules::Rank(state);
}

void GameManager::updateScore(int seat) {
    if (!onlineMultiPlay) return;
    if (!GetPiecesForTurn(seat)) return;
    if (Text* label = ScoreLabel(seat)) label->text = std::to_string(SeatScore(seat));
}

bool GameManager::checkWinner(const std::vector<PlayerPiece*>& pieces) {
    Log::Info(match_log::Format("[WIN_CHECK] isOneToken: {0}, pieces count: {1}", isOneToken, pieces.size()));
    // The rules decide; the pawns given name the seat and are listed as the board shows them.
    int winner = -1;
    for (PlayerPiece* piece : pieces) {
        if (!piece) continue;
        winner = piece->myTurnIndex;
        if (state.InPlay(winner) && state.AtWin(winner, piece->PawnIndex()))
            Log::Info("[WIN_CHECK] Piece '" + piece->gameObject().name + "' is in win spot!");
    }
    if (winner < 0 || !match_rules::HasWon(state, winner)) return false;
    Log::Info("[WIN_CHECK] VICTORY DETECTED!");
    // Against real players the game server ends the match, with its "win".
    if (AgainstRealPlayers()) {
        Log::Info("[WIN_CHECK] The game server ends the match and names the winner.");
        return true;
    }
    // Confetti celebrates a person at this device winning, not the player's loss to a bot.
    if (confettiAtWin && IsLocalHumanSeat(winner)) {
        confettiAtWin->gameObject().SetActive(true);
        confettiAtWin->Play("confetti");
    }
    if (IMatchScreen* screen = IMatchScreen::Current()) screen->GameOver("");
    return true;
}

void GameManager::ShowKillPlayerInfo(int killerIndex, int killedPerson) {
    if (gameEnd) return;
    if (IMatchScreen* screen = IMatchScreen::Current())
        screen->DialogueMaker(SeatName(killerIndex) + " killed " + SeatName(killedPerson), 1.0f);
}
