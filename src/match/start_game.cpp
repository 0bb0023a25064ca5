// The start of a match: names, seats, avatars, one-pawn mode and the first turn. It runs once per
// board scene, when the match screen's loading fill ends.
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/random.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/match_screen_link.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/turns.h"

#include <algorithm>

using namespace engine;

namespace {

// A seat with no name yet reads as waiting for its player.
std::string OrWaiting(const std::string& name) {
    return name.empty() ? "Waiting..." : name;
}

// The local player's name when nobody gave one, the same on every board.
constexpr const char* DEFAULT_PLAYER_NAME = "Player";

// A bot's display name index in [first, 84]. Two bots of one match never share a name: draw
// again while the name is taken (at most three bots against at least 79 names).
int DrawBotNameIndex(int first, std::vector<int>& taken) {
    int k = 0;
    do {
        k = Random::Global().UniformInt(first, 84);
    } while (std::find(taken.begin(), taken.end(), k) != taken.end());
    taken.push_back(k);
    return k;
}

std::string NameAt(size_t i) {
    return i < GameManager::playerNames.size() ? GameManager::playerNames[i] : std::string();
}

} // namespace

void GameManager::startGame() {
    // Once per board scene, with the settings the match was handed.
    if (hasStarted) return;
    hasStarted = true;
    ReadSettingsIntoState();
    if (!rollingDice) Log::Error("GameManager.startGame: rollingDice is NULL!");
    if (allPlayers.empty())
        Log::Error("GameManager.startGame: allPlayers is NULL!");
    else
        Log::Info(match_log::Format("GameManager.startGame: allPlayers.Length = {0}", allPlayers.size()));

    // Against real players, the first resynchronisation gets 2 s before it is taken as done.
    if (AgainstRealPlayers() && IMatchLink::Current()) StartRoutine(EnsureSyncCompleted());

    // Names for every seat when nobody gave any.
    const bool passAndPlay = !onlineMultiPlay && !playingWithBots;
    const bool namesGiven = !playerNames.empty();
    if (playerNames.empty()) {
        Log::Warning("GameManager.startGame: playerNames is null or empty, initializing with defaults");
        const int count = GameType < 1 ? 2 : GameType;
        playerNames.push_back(Prefs::GetString("PlayerName", DEFAULT_PLAYER_NAME));
        for (int i = 1; i < count; ++i)
            playerNames.push_back(static_cast<int>(NamesList.size()) > i ? NamesList[static_cast<size_t>(i)]
                                                                         : "Bot " + std::to_string(i));
    }

    // One-pawn mode: only pawn 0 of each colour takes part.
    if (isOneToken) {
        for (int seat = 0; seat < 4; ++seat) {
            const PieceArray* pieces = GetPiecesForTurn(seat);
            if (!pieces) continue;
            for (size_t i = 0; i < pieces->size(); ++i)
                if (PlayerPiece* p = (*pieces)[i].get()) p->gameObject().SetActive(i == 0);
        }
    }

    // Matches without bots: small matches label their two or three seats.
    if (!playingWithBots) {
        if (GameType == 2) {
            SetSeatName(0, NameAt(0).empty() ? DEFAULT_PLAYER_NAME : NameAt(0));
            if (!passAndPlay)
                SetSeatName(2, playerNames.size() >= 3 && !NameAt(2).empty() ? NameAt(2) : "Bot 1");
            HideSeat(1);
            HideSeat(3);
        } else if (GameType == 3) {
            HideSeat(3);
        }
    }

    // The first turn: a random seat offline (the turn change moves on from it), the local
    // player against bots, and the server's choice against real players. The draw is made in
    // every mode, so that a seeded match draws the same numbers whatever it is.
    const int drawn = match_rules::FirstTurn(state, DiceSource());
    if (!onlineMultiPlay)
        SetTurn(drawn);
    else if (playingWithBots)
        SetTurn(-1);

    // Seats: names, ids and avatars.
    SetUpSeats(GameType, namesGiven);

    // The match clock counts from here.
    isCountingDown = true;
    state.clockRunning = true;

    // Mania: every die that rolls on this board draws its seat's queue (offline that is the
    // shared die alone). In a room of the game server the server draws the queues and the
    // link has put the local player's on the board; nothing is drawn here.
    if (isMania) {
        IMatchLink* link = IMatchLink::Current();
        if (AgainstRealPlayers() && link && link->HandsOutManiaQueue()) {
            for (auto& d : rollingDiceMultiPlay)
                if (d) d->ShowManiaQueue();
        } else if (!onlineMultiPlay && rollingDice) {
            rollingDice->InitializeManiaQueue();
        } else {
            for (auto& d : rollingDiceMultiPlay)
                if (d) d->InitializeManiaQueue();
        }
    }

    // The first turn change, unless the server runs the turns.
    if (!onlineMultiPlay || playingWithBots)
        changeTurn();
    else
        Log::Info("startGame: Skipping changeTurn() \u2014 server manages turns in online multiplayer mode.");

    // The first turn already started its run; a second one would outlive it and take a life
    // from whoever is on turn when it runs out.
    if (onlineMultiPlayTimer && TurnTimerRuns() && !timerCountdown.IsRunning()) ResetCountDown(true);
    if (isAdvancedDice) RefreshDiceControlUI();
    if (isMania && maniaUI && !maniaUI->activeSelf()) maniaUI->SetActive(true);

    // Against bots the board is ready now.
    IMatchScreen* screen = IMatchScreen::Current();
    if (playingWithBots && screen) screen->HideLoadingPanel();

    // A server turn that came before the start.
    if (!pendingTurnUserId.empty()) {
        const std::string id = pendingTurnUserId;
        pendingTurnUserId.clear();
        ChangeTurnRealPlayer(id);
    }

    // Against real players the board is ready too.
    if (AgainstRealPlayers()) {
        if (screen) screen->HideLoadingPanel();
        Log::Info("startGame: Loading panel hidden \u2014 online multiplayer game ready.");
    }
}

void GameManager::SetUpSeats(int seatCount, bool namesGiven) {
    std::vector<int> drawnBotNames;
    int humanNumber = 0;
    auto botName = [this, seatCount, &drawnBotNames](int seat) {
        const int k = DrawBotNameIndex(seatCount == 4 ? 0 : 6, drawnBotNames);
        const std::string name = k < static_cast<int>(NamesList.size()) ? NamesList[static_cast<size_t>(k)]
                                                                        : "Bot " + std::to_string(seat);
        SetSeatName(seat, name);
        return k;
    };
    for (int seat = 0; seat < 4; ++seat) {
        if (onlineMultiPlay && playingWithBots) {
            if (!SeatInPlay(seat)) {
                HideSeat(seat);
            } else if (seat == 0) {
                SetSeatName(0, NameAt(0));
            } else {
                botName(seat);
                SetSeatId(seat, GenerateRandomId());
            }
        } else if (onlineMultiPlay) {
            if (!SeatInPlay(seat)) {
                HideSeat(seat);
            } else if (seat == 0) {
                const std::string own = NameAt(0);
                SetSeatName(0, own.empty() || own == "Waiting..."
                                   ? Prefs::GetString("PlayerName", DEFAULT_PLAYER_NAME)
                                   : own);
            } else {
                SetSeatName(seat, OrWaiting(NameAt(static_cast<size_t>(seat))));
            }
        } else if (playingWithBots) {
            if (!SeatInPlay(seat)) {
                HideSeat(seat);
            } else if (seat == 0) {
                SetSeatName(0, Prefs::GetString("name", DEFAULT_PLAYER_NAME));
                SetSeatAvatar(0, Prefs::GetInt("avatar", 0));
                if (!allPlayers.empty() && allPlayers[0])
                    if (auto* picture = allPlayers[0]->GetComponent<Image>()) picture->SetEnabled(true);
            } else {
                const int k = botName(seat);
                SetSeatAvatar(seat, k >= 26 ? Random::Global().UniformInt(3, 5)
                                            : Random::Global().UniformInt(0, 2));
            }
        } else if (SeatInPlay(seat)) {
            // Pass-and-play: the people at this device are players, numbered in seat order,
            // unless they were given names; never a bot's name.
            ++humanNumber;
            const std::string given = namesGiven ? NameAt(static_cast<size_t>(seat)) : std::string();
            SetSeatName(seat, given.empty() ? "Player " + std::to_string(humanNumber) : given);
        }
    }
    ShowSeatBadges();
    // Offline nobody is timed, so there are no missed-turn lives to show.
    if (!TurnTimerRuns())
        for (int seat = 0; seat < 4; ++seat)
            if (SceneObject* hearts = HeartsOf(seat)) hearts->SetActive(false);
}

void GameManager::HideSeat(int seat) {
    if (seat < 0 || seat > 3) return;
    if (seat < static_cast<int>(allPlayers.size()) && allPlayers[seat]) allPlayers[seat]->SetActive(false);
    if (ludoHomes[static_cast<size_t>(seat)]) ludoHomes[static_cast<size_t>(seat)]->SetActive(false);
    if (auto& d = rollingDiceMultiPlay[static_cast<size_t>(seat)]) d->gameObject().SetActive(false);
}

void GameManager::SetSeatName(int seat, const std::string& name) {
    if (Text* t = NameLabel(seat)) t->text = name;
}

void GameManager::SetSeatId(int seat, const std::string& id) {
    if (seat < 0 || seat >= static_cast<int>(allPlayers.size()) || !allPlayers[seat]) return;
    SceneObject* info = allPlayers[seat]->GetChild(0);
    SceneObject* idLabel = info ? info->GetChild(2) : nullptr;
    if (Text* t = idLabel ? idLabel->GetComponent<Text>() : nullptr) t->text = id;
}

void GameManager::SetSeatAvatar(int seat, int spriteIndex) {
    if (spriteIndex < 0 || spriteIndex >= static_cast<int>(_avatarSprites.size())) {
        Log::Warning(match_log::Format("GameManager: no avatar picture {0} for seat {1}", spriteIndex, seat));
        return;
    }
    if (seat < 0 || seat >= static_cast<int>(allPlayers.size()) || !allPlayers[seat]) return;
    SceneObject* info = allPlayers[seat]->GetChild(0);
    SceneObject* avatar = info ? info->GetChild(0) : nullptr;
    if (Image* img = avatar ? avatar->GetComponent<Image>() : nullptr)
        img->sprite = _avatarSprites[static_cast<size_t>(spriteIndex)];
}

// Fair play: a computer player's panel says so, and so does the panel of a seat that may choose
// its dice number.
void GameManager::ShowSeatBadges() {
    for (int seat = 0; seat < static_cast<int>(allPlayers.size()) && seat < 4; ++seat) {
        if (!allPlayers[seat]) continue;
        SceneObject* info = allPlayers[seat]->GetChild(0);
        if (!info) continue;
        if (SceneObject* bot = info->Find("BotBadge")) bot->SetActive(SeatIsBot(seat));
        if (SceneObject* dice = info->Find("ChoosesDiceBadge"))
            dice->SetActive(isAdvancedDice && playerAdvancedDice[static_cast<size_t>(seat)] == 1);
    }
}

Routine GameManager::EnsureSyncCompleted() {
    co_await Wait(2.0);
    IMatchLink* link = IMatchLink::Current();
    if (link && !link->HasStartedSyncComplete()) {
        link->ForceSyncComplete();
        Log::Info("[SYNC] EnsureSyncCompleted: Forced hasStartedSyncComplete=true after 2s safety net.");
    }
}
