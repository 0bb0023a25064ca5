#include "match/game_manager.h"

#include "engine/io/log.h"
#include "engine/io/random.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/path_point.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

using namespace engine;

// ---------------------------------------------------------------- seats and colours

bool GameManager::SeatInPlay(int seat) {
    // A GameType other than 2 or 3 puts all four seats in play, so this range check is what keeps
    // out a seat such as -1 or 4.
    if (seat < 0 || seat > 3) return false;
    if (GameType == 2) return seat == 0 || seat == 2;
    if (GameType == 3) return seat != 3;
    return true;
}

PawnColour GameManager::ColourOfSeat(int seat) {
    static constexpr PawnColour ONLINE[4] = {PawnColour::Yellow, PawnColour::Blue, PawnColour::Red,
                                             PawnColour::Green};
    static constexpr PawnColour OFFLINE[4] = {PawnColour::Yellow, PawnColour::Green, PawnColour::Blue,
                                              PawnColour::Red};
    // A seat out of range takes the nearest valid one: -1 reads as seat 0, and 7 as seat 3, which
    // is Green online and Red offline. Callers that must reject a bad seat have to check it first,
    // as GetPiecesForTurn does.
    const int s = std::clamp(seat, 0, 3);
    return onlineMultiPlay ? ONLINE[s] : OFFLINE[s];
}

// Searches through ColourOfSeat rather than a table of its own, so the answer follows the mode:
// Blue is seat 1 online and seat 2 offline.
int GameManager::SeatOfColour(PawnColour colour) {
    for (int s = 0; s < 4; ++s)
        if (ColourOfSeat(s) == colour) return s;
    return 0;
}

const char* GameManager::ColourName(PawnColour colour) {
    switch (colour) {
    case PawnColour::Yellow:
        return "Yellow";
    case PawnColour::Blue:
        return "Blue";
    case PawnColour::Red:
        return "Red";
    case PawnColour::Green:
        return "Green";
    }
    return "Yellow";
}

int GameManager::SeatOfPlayerId(const std::string& id) {
    // Without this check an empty id would match an empty entry in playerIds and pass for a seated
    // player.
    if (id.empty()) return -1;
    const auto it = std::find(playerIds.begin(), playerIds.end(), id);
    return it == playerIds.end() ? -1 : static_cast<int>(it - playerIds.begin());
}

int GameManager::LocalSeat() {
    IMatchLink* link = IMatchLink::Current();
    return link ? SeatOfPlayerId(link->MySocketId()) : -1;
}

bool GameManager::SeatIsBot(int seat) {
    if (seat < 0 || seat > 3 || !SeatInPlay(seat)) return false;
    if (playingWithBots) return seat != 0;
    // The server's flags belong to its rooms only: a match on one device has none.
    return AgainstRealPlayers() && playerBots[static_cast<size_t>(seat)] == 1;
}

bool GameManager::IsLocalHumanSeat(int seat) {
    if (seat < 0 || seat > 3 || !SeatInPlay(seat)) return false;
    if (!playingWithBots && !onlineMultiPlay) return true;
    // Bots are tested before the own seat, so a board with both playingWithBots and
    // onlineMultiPlay set still has seat 0 as its one local seat.
    if (playingWithBots) return seat == 0;
    const int own = LocalSeat();
    // While the device's id is unknown or not in playerIds, seat 0 counts as its own.
    return seat == (own >= 0 ? own : 0);
}

// ---------------------------------------------------------------- lifecycle

void GameManager::Awake() {
    // This board's controller, at 60 frames a second, with settings it can play and a match
    // in which every pawn is home.
    gm = this;
    Application::SetTargetFrameRate(60);
    NormaliseSettings();
    // The reset has to come before ReadSettingsIntoState, or it would wipe the copied settings;
    // NormaliseSettings runs earlier still, so that the corrected values are the ones copied.
    state = match_rules::MatchState{};
    ReadSettingsIntoState();

    // The shared Mania queue panel and dice picker go to every die.
    std::vector<RollingDice*> dice;
    if (rollingDice) dice.push_back(rollingDice.get());
    for (auto& d : rollingDiceMultiPlay)
        if (d) dice.push_back(d.get());
    for (RollingDice* d : dice) {
        d->diceQueueContainer = maniaUI;
        d->movesRemainingText = maniaMovesTxt;
        d->nextDicePreviewImages = nextDiceImages;
        d->usedDiceImages = usedDiceImages;
        if (advancedDicePanel) {
            d->dicePickerPanel = advancedDicePanel;
            d->SetupDicePickerUI();
        }
    }

    // Every seat panel says "Waiting..." until the match seats its players.
    for (auto& panel : allPlayers) {
        if (!panel) continue;
        if (auto* label = panel->GetComponentInChildren<Text>(true)) label->text = "Waiting...";
    }

    // The Mania queue panel only in Mania.
    if (maniaUI) maniaUI->SetActive(isMania);
}

void GameManager::Start() {
    // An online board resumes from the game start the link kept.
    IMatchLink* link = IMatchLink::Current();
    if (onlineMultiPlay && link && link->HasGameStartData()) link->ApplySyncData();
    if (!onlineMultiPlay) return;

    // Timer match: the clock resumes from the server's time left, or starts full.
    if (onlineMultiPlayTimer) {
        if (remainingGameTime > 0) {
            gameTimer = remainingGameTime;
            // The setting is static and outlives this board, so it is used up here; otherwise the
            // next timer match could resume from the old time.
            remainingGameTime = -1;
            Log::Info(match_log::Format("GameManager.Start: Timer restored from server: {0}s remaining",
                                        gameTimer));
        } else {
            // GameTime is in minutes and the clock in seconds: 5 gives 300.
            gameTimer = GameTime * 60;
        }
        state.matchClock = gameTimer;
        UpdateTimerText();
        // A timer match stops here, so its pawns are not placed below even when isTournament is
        // also set.
        return;
    }

    // Tournament: the bots' pawns stand where the league puts them.
    if (isTournament) PlaceTournamentBots();
}

void GameManager::PlaceTournamentBots() {
    struct Placement {
        int seat;
        int pawn0, pawn1;
    };
    // Each row is a seat and the values for its pawns 0 and 1, so seat 2 gets 27 and 32. Seat 0
    // and pawns 2 and 3 have no entry and are not moved here.
    static constexpr Placement PLACES[] = {{1, 10, 22}, {2, 27, 32}, {3, 31, 43}};
    for (const Placement& p : PLACES) {
        const PieceArray* pieces = GetPiecesForTurn(p.seat);
        if (!pieces) continue;
        if (PlayerPiece* a = (*pieces)[0].get()) a->MovePawnsInstant(p.seat, p.pawn0);
        if (PlayerPiece* b = (*pieces)[1].get()) b->MovePawnsInstant(p.seat, p.pawn1);
    }
    // The second child of a panel is the group in which ScoreLabel finds the score, so hiding it
    // takes the score off the panel.
    for (auto& panel : allPlayers)
        if (panel && panel->ChildCount() > 1) panel->GetChild(1)->SetActive(false);
    for (PlayerPiece* piece : gameObject().engine().FindObjectsOfType<PlayerPiece>(true))
        if (TriggerArea* area = piece->Area()) area->SetEnabled(true);
}

void GameManager::ReadSettingsIntoState() {
    state.seatCount = GameType;
    state.mode.online = onlineMultiPlay;
    state.mode.bots = playingWithBots;
    state.mode.onePawn = isOneToken;
    state.mode.mania = isMania;
    state.mode.tournament = isTournament;
    state.mode.timer = onlineMultiPlayTimer;
    state.turnsLeft = turnCounts;
}

void GameManager::SetTurn(int seat) {
    currentTurnIndex = seat;
    // The state's turn keeps its last valid seat when the index is out of range: after SetTurn(2)
    // and SetTurn(-1), currentTurnIndex is -1 and state.turn is still 2.
    if (seat >= 0 && seat < match_rules::SEATS) state.turn = seat;
}

PlayerPiece* GameManager::PieceAt(int seat, int pawn) const {
    const PieceArray* pieces = GetPiecesForTurn(seat);
    if (!pieces || pawn < 0 || pawn >= static_cast<int>(pieces->size())) return nullptr;
    return (*pieces)[static_cast<size_t>(pawn)].get();
}

void GameManager::OnDestroy() {
    // If another board has registered itself in the meantime, gm points to that one and must stay.
    if (gm.get() == this) gm.reset();
}

void GameManager::Describe(nlohmann::json& out) const {
    out["currentTurnIndex"] = currentTurnIndex;
    out["hasStarted"] = hasStarted;
    out["numOfStepsToMove"] = numOfStepsToMove;
    out["gameEnd"] = gameEnd;
    // The rules' picture: steps, lives and scores of every seat in play.
    nlohmann::json seats = nlohmann::json::array();
    for (int seat = 0; seat < match_rules::SEATS; ++seat) {
        if (!state.InPlay(seat)) continue;
        nlohmann::json steps = nlohmann::json::array();
        // Pawns out of play are skipped, so a position in this list is not necessarily a pawn
        // number.
        for (int pawn = 0; pawn < match_rules::PAWNS; ++pawn)
            if (state.PawnInPlay(seat, pawn)) steps.push_back(state.steps[seat][pawn]);
        seats.push_back({{"seat", seat},
                         {"steps", steps},
                         {"score", match_rules::Score(state, seat)},
                         {"lives", state.lives[seat]},
                         {"exited", state.exited[seat]}});
    }
    out["rules"] = {{"turn", state.turn}, {"sixesInRow", state.sixesInRow}, {"seats", seats}};
}

// ---------------------------------------------------------------- lookups

const PieceArray* GameManager::GetPiecesForTurn(int index) const {
    // Seat 0 is Yellow in both modes. For the others the range is checked before ColourOfSeat,
    // whose clamping would otherwise hand seat 3's pawns to a seat such as 7. Seat 1 gives the
    // blue pawns online and the green ones offline.
    if (index == 0) return &YellowPlayerPieces;
    if (index < 1 || index > 3) return nullptr;
    switch (ColourOfSeat(index)) {
    case PawnColour::Blue:
        return &BluePlayerPiecesBots;
    case PawnColour::Red:
        return &RedPlayerPiecesBots;
    case PawnColour::Green:
        return &GreenPlayerPiecesBots;
    case PawnColour::Yellow:
        return &YellowPlayerPieces;
    }
    return nullptr;
}

std::string GameManager::GenerateRandomId() {
    static constexpr char CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string id = "ARL";
    // Six characters follow the prefix, nine in all. Index 35 is the last character, '9'; index 36
    // would be the string's terminating zero.
    for (int i = 0; i < 6; ++i)
        id += CHARS[Random::Global().UniformInt(0, 35)];
    return id;
}

void GameManager::UpdateManiaUI() {
    if (maniaUI) maniaUI->SetActive(isMania);
}

// Depends on the panel's layout: the label is the second child of the panel's first child.
// Reordering those children breaks the lookup, and SeatName with it, which returns an empty string
// when no label is found.
Text* GameManager::NameLabel(int seat) const {
    if (seat < 0 || seat >= static_cast<int>(allPlayers.size()) || !allPlayers[seat]) return nullptr;
    SceneObject* panel = allPlayers[seat].get();
    SceneObject* info = panel->GetChild(0);
    SceneObject* name = info ? info->GetChild(1) : nullptr;
    return name ? name->GetComponent<Text>() : nullptr;
}

std::string GameManager::SeatName(int seat) const {
    Text* t = NameLabel(seat);
    return t ? t->text : std::string();
}

// Same descent as NameLabel, but starting from the panel's second child.
Text* GameManager::ScoreLabel(int seat) const {
    if (seat < 0 || seat >= static_cast<int>(allPlayers.size()) || !allPlayers[seat]) return nullptr;
    SceneObject* group = allPlayers[seat]->GetChild(1);
    SceneObject* label = group ? group->GetChild(1) : nullptr;
    return label ? label->GetComponent<Text>() : nullptr;
}

RollingDice* GameManager::DiceOfSeat(int seat) const {
    // An online seat without a die of its own falls through to the shared one, and the result is
    // null if that is unset too.
    if (onlineMultiPlay && seat >= 0 && seat < 4 && rollingDiceMultiPlay[static_cast<size_t>(seat)])
        return rollingDiceMultiPlay[static_cast<size_t>(seat)].get();
    return rollingDice.get();
}

// Closes the gaps, so an index here need not be the pawn number: with pawn 1 gone, pawn 2 stands
// at index 1. PieceAt keeps the numbering.
std::vector<PlayerPiece*> PresentPieces(const PieceArray* pieces) {
    std::vector<PlayerPiece*> out;
    if (!pieces) return out;
    for (auto& p : *pieces)
        if (p) out.push_back(p.get());
    return out;
}
