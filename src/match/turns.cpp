// Passing the turn on the device, scores, the winner check and the capture message.
//
// The turn change here is the plain rotation among the seats in play: the local player (or,
// in pass-and-play, the next local player) gets the die, and a bot seat starts its bot turn.
// Exited seats, tournament turns and the turn timer are not part of it yet.
#include "engine/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_screen_link.h"
#include "match/match_sounds.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

using namespace engine;

namespace {

int NextSeatInPlay(int seat) {
    for (int i = 1; i <= 4; ++i) {
        const int s = ((seat + i) % 4 + 4) % 4;
        if (GameManager::SeatInPlay(s)) return s;
    }
    return 0;
}

std::vector<PlayerPiece*> Present(const PieceArray* pieces) {
    std::vector<PlayerPiece*> out;
    if (!pieces) return out;
    for (auto& p : *pieces)
        if (p) out.push_back(p.get());
    return out;
}

} // namespace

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

    // 1. A new turn counts its sixes from zero.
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

    // 2. The next seat in play.
    const int seat = NextSeatInPlay(currentTurnIndex);
    currentTurnIndex = seat;
    RollingDice* die = DiceOfSeat(seat);
    if (!onlineMultiPlay && rollingDice) {
        rollingDice->gameObject().SetLocalPosition(sharedDicePositions[static_cast<size_t>(seat)]);
        if (!playingWithBots && seat < static_cast<int>(playerBgSprites.size()))
            if (auto* img = rollingDice->gameObject().GetComponent<Image>())
                img->sprite = playerBgSprites[static_cast<size_t>(seat)];
    }

    // 3. A person's turn gets the die; a bot's turn starts the bot.
    if (!playingWithBots) {
        PlayMatchSound(MatchSound::Turn);
        if (die) die->canTurnAgain();
    } else if (!gameEnd) {
        if (seat == 0) {
            if (onlineMultiPlay)
                Log::Info("changeTurn: Player's turn (index 0), enabling dice for bot play mode");
            PlayMatchSound(MatchSound::Turn);
            if (die) die->canTurnAgain();
            handyAnimationTurnOnOff(true);
        } else if (die) {
            die->StartRoutine(die->rollDiceForBot(Present(GetPiecesForTurn(seat)), seat));
        }
    }

    // 4. Offline, the panel of the seat on turn lights up.
    if (!onlineMultiPlay) MarkTurnOnPanels();
    RefreshDiceControlUI();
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

void GameManager::updateScore(int seat) {
    if (!onlineMultiPlay) return;
    const PieceArray* pieces = GetPiecesForTurn(seat);
    if (!pieces) return;
    int score = 0;
    for (auto& p : *pieces) {
        if (!p) continue;
        score += p->numberOfStepsAlreadyMoved + p->killedScore + (p->inWin ? 50 : 0);
    }
    if (Text* label = ScoreLabel(seat)) label->text = std::to_string(score);
}

bool GameManager::checkWinner(const std::vector<PlayerPiece*>& pieces) {
    Log::Info(match_log::Format("[WIN_CHECK] isOneToken: {0}, pieces count: {1}", isOneToken, pieces.size()));
    bool anyHome = false;
    bool won = false;
    for (PlayerPiece* piece : pieces) {
        if (!piece) continue;
        if (isOneToken && !piece->gameObject().activeSelf()) continue;
        if (!piece->inWin) {
            if (isOneToken) continue;
            return false;
        }
        Log::Info("[WIN_CHECK] Piece '" + piece->gameObject().name + "' is in win spot!");
        anyHome = true;
        if (isOneToken) {
            won = true;
            break;
        }
    }
    if (!isOneToken) won = anyHome;
    if (!won) return false;
    Log::Info("[WIN_CHECK] VICTORY DETECTED!");
    if (confettiAtWin) {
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
