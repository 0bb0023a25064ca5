// The board scene's controller: the process-wide match settings that the lobby, the game-server
// link or the host bridge write before a board scene loads, the seat, colour and pawn conventions
// every other board component relies on, the scene objects of one match and its start.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/ui/ui.h"
#include "match/rules/dice.h"
#include "match/rules/match_state.h"
#include "match/rules/score.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class PlayerPiece;
class RollingDice;
class PathObjectsParent;

using PieceArray = std::array<engine::Ref<PlayerPiece>, 4>;

// The pawns of an array that still exist, in pawn order (none for a missing array).
std::vector<PlayerPiece*> PresentPieces(const PieceArray* pieces);

// Colours by name; which seat has which colour depends on the board's mode.
enum class PawnColour { Yellow, Blue, Red, Green };

class GameManager : public engine::Component {
public:
    const char* TypeName() const override { return "GameManager"; }

    // ---- match settings: kept across scene loads until the next match overwrites them ----
    static inline engine::Ref<GameManager> gm;
    static inline std::vector<std::string> playerNames;
    static inline std::vector<std::string> playerIds;
    static inline std::vector<std::string> playerKeys;
    static inline bool gameEnd = false;
    static inline bool playingWithBots = false;
    static inline int32_t GameType = 4;
    static inline bool isTournament = false;
    static inline int32_t turnCounts = 0;
    static inline float PoolValue = 2;
    static inline std::string GameId;
    static inline std::array<float, 4> DistributedPrize{};
    static inline float GameTime = 5;
    static inline bool onlineMultiPlay = false;
    static inline bool onlineMultiPlayTimer = false;
    static inline bool isOneToken = false;
    static inline bool isMania = false;
    static inline bool isAdvancedDice = false;
    static inline std::array<int32_t, 4> playerAdvancedDice{};
    // 1 for a seat the game server plays with its bot, by seat (a match against bots at a paid
    // table is a room of the server's, played on the online board).
    static inline std::array<int32_t, 4> playerBots{};
    static inline float remainingGameTime = -1;
    // Where the numbers of a match come from: the app's one random source, unless a test or a
    // replay hands in another. Every seat's die is drawn from it.
    static inline match_rules::RandomSource* diceSource = nullptr;
    static match_rules::RandomSource& DiceSource();
    // Display names for bots: 85 ordinary Indian names.
    static const std::vector<std::string>& DefaultBotNames();
    static inline std::vector<std::string> NamesList = DefaultBotNames();

    // Every setting back to its value at process start.
    static void ResetSettings();
    // The settings a match starts with, kept so that "Play" can start the same kind again.
    static void RememberSettings();
    static void RestoreSettings();
    // The mode text's flags, the same way for every writer: lower-cased, "onetoken" sets
    // isOneToken, "mania", "turbo" or "quick" set isMania, "timer" sets onlineMultiPlayTimer.
    static void ApplyModeString(std::string_view mode);
    // The usual prize by place for a pool: two players, all of it to the first; otherwise
    // 50 %, 20 %, 20 % and nothing to places 1 to 4.
    static std::array<float, 4> PrizeSplit(float pool, int players);
    // Values the board cannot play (GameType 5, a negative pool) become the defaults, with a
    // warning.
    static void NormaliseSettings();

    // ---- seats and colours ----
    // Seats in play for the match's GameType, in turn order: 2 -> 0, 2; 3 -> 0, 1, 2; 4 -> all.
    static bool SeatInPlay(int seat);
    static PawnColour ColourOfSeat(int seat); // by the board's mode
    static int SeatOfColour(PawnColour colour);
    static const char* ColourName(PawnColour colour); // "Yellow", "Blue"...
    // The seat of a connection id in playerIds, -1 for an empty or unknown id.
    static int SeatOfPlayerId(const std::string& id);
    // The seat of the device's own connection id in playerIds, -1 without a link or id.
    static int LocalSeat();
    // Against real players on the game server (not bots, not offline).
    static bool AgainstRealPlayers() { return onlineMultiPlay && !playingWithBots; }
    // A computer player sits on the seat: the device's own bot, or the server's.
    static bool SeatIsBot(int seat);
    // A seat played by a person at this device: every seat in play in pass-and-play, seat 0
    // against bots, the device's own seat against real players.
    static bool IsLocalHumanSeat(int seat);
    // The turn timer belongs to the online board; offline nobody is timed.
    static bool TurnTimerRuns() { return onlineMultiPlay; }

    // ---- per-match state ----
    // The match as the rules see it. Every rule of the board is decided on it (which pawns may
    // move, where a move ends, captures, the win, scores, lives, exits); the scene objects
    // show it and animate the events the rules return.
    match_rules::MatchState state;
    // The settings that shape the rules (seats, mode) read into the state.
    void ReadSettingsIntoState();
    // The seat on turn, on the board and in the state.
    void SetTurn(int seat);
    // The scene pawn of a seat's pawn in the state, or null.
    PlayerPiece* PieceAt(int seat, int pawn) const;
    // The seat the game server named the winner, -1 until it does (it ranks first).
    int serverWinnerSeat = -1;
    int32_t currentTurnIndex = 0;
    int32_t numOfStepsToMove = 0;
    int32_t consecutiveSixCount = 0;
    int32_t turnGeneration = 0;
    std::array<bool, 4> maniaPlayerDone{};
    std::string pendingTurnUserId;
    bool hasStarted = false;
    bool isCountingDown = false;
    float gameTimer = 300;
    float countdownTime = 10;
    bool continueCountdown = false;
    float remainingCountdownTime = 0;
    engine::RoutineHandle timerCountdown;
    // Mirrors of the state's exits, under the names the rest of the game reads.
    bool p1Exited = false, p2Exited = false, p3Exited = false, p4Exited = false;
    bool isPaused = false;
    float pauseStartTime = 0;

    // ---- scene references (set by the board scene) ----
    engine::Ref<engine::SceneObject> handyAnimation;
    engine::Ref<engine::Animator> confettiAtWin;
    std::array<engine::Ref<engine::SceneObject>, 4> ludoHomes;
    PieceArray YellowPlayerPieces, GreenPlayerPiecesBots, BluePlayerPiecesBots, RedPlayerPiecesBots;
    engine::Ref<RollingDice> rollingDice;
    std::array<engine::Ref<RollingDice>, 4> rollingDiceMultiPlay;
    std::vector<engine::Ref<engine::SceneObject>> allPlayers;
    std::vector<engine::SpritePtr> _avatarSprites;
    std::vector<engine::SpritePtr> playerBgSprites;
    engine::Ref<engine::Text> timerTxt;
    std::array<engine::Ref<engine::Image>, 4> timerImage;
    engine::Ref<engine::SceneObject> maniaUI;
    engine::Ref<engine::Text> maniaMovesTxt;
    std::vector<engine::Ref<engine::Image>> nextDiceImages, usedDiceImages;
    engine::Ref<engine::SceneObject> advancedDicePanel;
    engine::Ref<PathObjectsParent> pathObjectsParent;
    // Where the shared die of the offline board stands for each seat (local positions).
    std::array<engine::Vec2, 4> sharedDicePositions{};

    // ---- lifecycle ----
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;
    void Describe(nlohmann::json& out) const override;

    // ---- match start ----
    void startGame();
    // The pawns of a seat: online 0 yellow, 1 blue, 2 red, 3 green; offline 1 green, 2 blue,
    // 3 red; null for any other seat.
    const PieceArray* GetPiecesForTurn(int index) const;
    const std::array<engine::Ref<engine::SceneObject>, 4>& LudoHomes() const { return ludoHomes; }
    static std::string GenerateRandomId();
    void UpdateManiaUI();

    // ---- turns and score ----
    void changeTurn();
    // Seats out of the match after their last missed-turn life (p1Exited..p4Exited).
    bool SeatExited(int seat) const;
    void SetSeatExited(int seat);
    void updateScore(int seat);
    // The one score of a seat, as the score rule counts it, and the seats in play ranked by it
    // (ties in seat order): what the seat panels, the result panel and the game server show.
    int SeatScore(int seat) const;
    std::vector<match_rules::Ranked> Ranking() const;
    bool checkWinner(const std::vector<PlayerPiece*>& pieces);
    void ShowKillPlayerInfo(int killerIndex, int killedPerson);
    void handyAnimationTurnOnOff(bool check);
    // The seat panel's name label, the label's text, the score label.
    engine::Text* NameLabel(int seat) const;
    std::string SeatName(int seat) const;
    engine::Text* ScoreLabel(int seat) const;
    // The die a seat rolls with: its own on the online board, the shared one offline.
    RollingDice* DiceOfSeat(int seat) const;

    // ---- turn timer and match clock ----
    engine::Routine StartCountdown();
    void ResetCountDown(bool shouldReset);
    void stopCountdown();
    void UpdateTimerText();
    // The seat panel's hearts: one child per missed-turn life left in the state.
    engine::SceneObject* HeartsOf(int seat) const;
    void ShowLives(int seat);

    // ---- dice controls ----
    void RefreshDiceControlUI();

    // ---- the game server's orders ----
    void ChangeTurnRealPlayer(const std::string& userId);
    // A roll the server reports, shown on the roller's die.
    void NetworkDiceRoll(const std::string& playerId, int diceNumber);
    // Joining a running match: a seat's pawns at their online positions (by pawn index), with
    // their capture scores when the server gives them; `score` is only logged.
    void SyncMidGame(int colorIndex, int score, const std::vector<int>& pawnPositions,
                     const std::vector<int>& killingValues = {});
    // The seat's missed-turn lives as the server counts them.
    void SyncPlayerLives(int seatIndex, int currentLives);
    // Names and scores on the seat panels.
    void UpdateBoardUI();

private:
    // `namesGiven`: the names came with the match rather than from the defaults.
    void SetUpSeats(int seatCount, bool namesGiven);
    void HideSeat(int seat);
    void SetSeatName(int seat, const std::string& name);
    void SetSeatId(int seat, const std::string& id);
    void SetSeatAvatar(int seat, int spriteIndex);
    void ShowSeatBadges();
    void PlaceTournamentBots();
    void MarkTurnOnPanels();
    void GiveLocalPlayerTheDie();
    void PlaceSharedDie(int seat);
    engine::Routine EnsureSyncCompleted();
};
