// Passing the turn on the device, scores, the winner check and the capture message.
//
// The device passes the turn in pass-and-play and against bots; against real players the game
// server does. Seats that have run out of missed-turn lives stay out of the rotation, and a
// tournament only ever gives the die to the local player, one counted turn at a time.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_screen_link.h"
#include "match/match_sounds.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

using namespace engine;

bool GameManager::SeatExited(int seat) const {
    switch (seat) {
    case 0:
        return p1Exited;
    case 1:
        return p2Exited;
    case 2:
        return p3Exited;
    case 3:
        return p4Exited;
    default:
        return false;
    }
}

void GameManager::SetSeatExited(int seat) {
    switch (seat) {
    case 0:
        p1Exited = true;
        break;
    case 1:
        p2Exited = true;
        break;
    case 2:
        p3Exited = true;
        break;
    case 3:
        p4Exited = true;
        break;
    default:
        break;
    }
}

// The seat in play that follows `seat` in turn order (0 -> 1 -> 2 -> 3 -> 0 among the seats
// in play), whether or not it has exited.
int GameManager::NextSeatInPlay(int seat) {
    for (int i = 1; i <= 4; ++i) {
        const int s = ((seat + i) % 4 + 4) % 4;
        if (SeatInPlay(s)) return s;
    }
    return 0;
}

int GameManager::NextActiveSeat(int seat) const {
    int s = NextSeatInPlay(seat);
    for (int tries = 0; tries < 4; ++tries) {
        if (!SeatExited(s)) return s;
        s = NextSeatInPlay(s);
    }
    return -1;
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
    const int previous = currentTurnIndex;

    // 2. Pass-and-play: the shared die goes to the next seat in play.
    if (!playingWithBots) {
        const int seat = NextSeatInPlay(previous);
        currentTurnIndex = seat;
        PlayMatchSound(MatchSound::Turn);
        if (!onlineMultiPlay && rollingDice) {
            PlaceSharedDie(seat);
            if (seat < static_cast<int>(playerBgSprites.size()))
                if (auto* img = rollingDice->gameObject().GetComponent<Image>())
                    img->sprite = playerBgSprites[static_cast<size_t>(seat)];
        }
        if (RollingDice* die = DiceOfSeat(seat)) die->canTurnAgain();
    } else if (!gameEnd) {
        // 3. Against bots: the local player's turn after the last bot seat, a tournament's
        //    counted turns, and seats out of lives skipped.
        if (onlineMultiPlay && previous + 1 == 0) {
            Log::Info("changeTurn: Player's turn (index 0), enabling dice for bot play mode");
            GiveLocalPlayerTheDie();
            return;
        }
        if (onlineMultiPlay && isTournament) {
            if (!p1Exited) {
                PlayMatchSound(MatchSound::Turn);
                --turnCounts;
                IMatchScreen* screen = IMatchScreen::Current();
                if (screen) screen->UpdateTurnsCount();
                if (turnCounts <= 0) {
                    if (screen) screen->GameOverTakeToLeaderBoard();
                    return;
                }
                currentTurnIndex = 0;
                if (rollingDice) rollingDice->canTurnAgain();
                if (RollingDice* die = DiceOfSeat(0)) die->canTurnAgain();
                handyAnimationTurnOnOff(true);
            } else {
                currentTurnIndex = 0;
            }
        } else {
            const int seat = NextActiveSeat(previous);
            if (seat < 0) {
                Log::Info("changeTurn: every seat has exited; no roll is started.");
            } else if (seat == 0) {
                if (onlineMultiPlay)
                    Log::Info("changeTurn: Player's turn (index 0), enabling dice for bot play mode");
                GiveLocalPlayerTheDie();
            } else {
                currentTurnIndex = seat;
                if (!onlineMultiPlay) PlaceSharedDie(seat);
                if (onlineMultiPlay) ResetCountDown(true);
                if (RollingDice* die = DiceOfSeat(seat))
                    die->StartRoutine(die->rollDiceForBot(PresentPieces(GetPiecesForTurn(seat)), seat));
            }
        }
    }

    // 4. Offline, the panel of the seat on turn lights up.
    if (!onlineMultiPlay) MarkTurnOnPanels();
    RefreshDiceControlUI();
}

void GameManager::GiveLocalPlayerTheDie() {
    currentTurnIndex = 0;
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

namespace {

// The rules' picture of the board as the pawns stand.
match_rules::MatchState StateOfPieces(const GameManager& gm) {
    match_rules::Mode mode;
    mode.online = GameManager::onlineMultiPlay;
    mode.bots = GameManager::playingWithBots;
    mode.onePawn = GameManager::isOneToken;
    mode.mania = GameManager::isMania;
    match_rules::MatchState s = match_rules::NewMatch(GameManager::GameType, mode);
    for (int seat = 0; seat < match_rules::SEATS; ++seat) {
        const PieceArray* pieces = gm.GetPiecesForTurn(seat);
        if (!pieces) continue;
        for (size_t k = 0; k < pieces->size(); ++k)
            if (const PlayerPiece* p = (*pieces)[k].get()) {
                s.steps[seat][k] = p->numberOfStepsAlreadyMoved;
                s.killedScore[seat][k] = p->killedScore;
            }
    }
    return s;
}

} // namespace

int GameManager::SeatScore(int seat) const {
    if (seat < 0 || seat >= match_rules::SEATS) return 0;
    return match_rules::Score(StateOfPieces(*this), seat);
}

std::vector<match_rules::Ranked> GameManager::Ranking() const {
    return match_rules::Rank(StateOfPieces(*this));
}

void GameManager::updateScore(int seat) {
    if (!onlineMultiPlay) return;
    if (!GetPiecesForTurn(seat)) return;
    if (Text* label = ScoreLabel(seat)) label->text = std::to_string(SeatScore(seat));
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
    // Confetti celebrates a person at this device winning, not the player's loss to a bot.
    int winner = -1;
    for (PlayerPiece* piece : pieces)
        if (piece) winner = piece->myTurnIndex;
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
