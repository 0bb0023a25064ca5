// The board scene's screen controller: the loading fill whose end starts the match, the prize
// pool and turns-left labels, toasts, the sound and vibration switches, and the ends of a match
// as the board asks for them.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/ui/ui.h"
#include "match/game_manager.h"
#include "match/match_screen_link.h"
#include "match_screen/match_result.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

class UIManager : public engine::Component, public IMatchScreen {
public:
    const char* TypeName() const override { return "UIManager"; }

    static inline engine::Ref<UIManager> uiManager;

    // ---- scene references ----
    std::vector<std::map<std::string, int>> playerData;
    engine::Ref<engine::Text> dialogueMaker;
    engine::Ref<engine::Text> prizePool;
    engine::Ref<engine::SceneObject> timerObject;
    engine::Ref<engine::SceneObject> countsObject;
    engine::Ref<engine::SceneObject> _loadingPanel;
    engine::Ref<engine::Image> _fillImage;
    float _fillDuration = 5.0f;
    engine::Ref<engine::SceneObject> GameOverPanel;
    std::vector<engine::Ref<engine::Text>> gameOverTimerTxt;
    std::vector<engine::Ref<engine::Button>> gameOverButtons;
    engine::SpritePtr exitBtn;
    engine::Ref<engine::SceneObject> PlayerHolder;
    engine::Ref<engine::SceneObject> contestantsPlayerHolder;
    engine::Ref<engine::SceneObject> SkipGameOverPanel, ComeBackOverPanel, WarningBackgroundPanel;
    engine::Ref<engine::SceneObject> myRank;
    engine::Ref<engine::Text> myWonAmount;
    // Under the result: whether the match's dice were checked against the server's seed.
    engine::Ref<engine::Text> diceProofText;
    void ShowDiceProof(const std::string& text, bool verified);
    engine::SpritePtr loseBanner, winBanner;
    engine::Ref<engine::Image> banner;
    engine::Ref<engine::SceneObject> twoPlayerPanel, fourPlayerPanel;
    std::array<engine::Ref<engine::SceneObject>, 2> soundOnOff, vibrationOnOff;
    engine::Ref<engine::SceneObject> processingLoadingPanel;
    float wonAmount = 0;
    bool wonByLeave = false;
    // The card's headline: a crown and the title on the banner; COLLECT, shown only when
    // there is a prize to collect; the question asked before leaving a match under way.
    engine::Ref<engine::SceneObject> crown;
    engine::Ref<engine::Text> bannerTitle;
    engine::Ref<engine::Button> collectButton;
    engine::Ref<engine::SceneObject> leaveConfirmPanel;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // ---- labels and toasts ----
    void UpdatePrizePoolUI();
    void UpdateTurnsCount() override;
    engine::Routine DialogueMakerRoutine(std::string txt, float seconds);
    void DialogueMaker(const std::string& text, float seconds) override;
    void HideLoadingPanel() override;

    // ---- switches ----
    void soundTurnOnOff();
    void vibrationTurnOnOff();

    // ---- ends of a match ----
    void GameOver(const std::string& message) override;
    void InstantGameOver(const std::string& message);
    // The server stopped the match (refunded, or shut down): it ends at once without a result
    // or a prize, its message stays shown, and the end panel's buttons lead home straight away.
    void AbortedGameOver(const std::string& message);
    // The standing the game server's "win" gives: the result ranks and pays by it. One that comes
    // after the result was shown (a Mania player whose moves ran out first) redoes the rows.
    void SetServerStanding(const ServerStanding& standing);
    void ManiaGameOverByScore() override;
    void SkipGameOver() override;
    void ComeBackTimeGameOver() override;
    void BackgroundGameWarning() override;
    void GameOverTakeToLeaderBoard() override;
    void gameOverPanelShow();
    engine::Routine StartCountdown();
    void comback();

    // ---- leaving the board ----
    void CollectRewards();
    void QuitGame();
    void quitOnlineMultiPlay();
    void quitOfflinePlay();
    void SpeciallyQuitGame();
    void SpeciallyquitOnlineMultiPlay();
    void RestartGame();
    // Leaving a match under way: the leave button and the back key ask first; LEAVE goes,
    // STAY (or the back key again) carries on.
    void AskToLeave();
    void StayInMatch();
    void LeaveMatch();
    void touchedAnywhere();
    void OpenDeeplink(const std::string& gameId, const std::string& amount, const std::string& status);
    void OpenDeeplinkLeaderBaord();
    void OpenLeaderboardOfApp();

    // The result summary and the hand-off records, as JSON text (kept, sent nowhere).
    struct GameData {
        std::string win, lose, draw, leave, amount, position, players;
    };
    GameData dataToSendToAndroid;
    std::string lastHandOff;

private:
    // Leave-game to the server (logging `emittedLine`), close, hand-off "leave", then "PelmoHome".
    void LeaveOnlineMatch(const char* emittedLine);
    engine::Routine FillImage();
    engine::Routine GameOverRoutine(std::string message);
    engine::Routine WarningRoutine();
    engine::Routine LeaderBoardRoutine();
    // True the first time; later end-of-match calls are logged and ignored.
    bool FirstEnd(const char* caller);
    void ShowEndAtOnce(const std::string& message);
    void EnableEndButtons();
    void ShowProcessingOverlay(bool warn);
    std::string FirstPanelScore() const;
    void PlayClick();
    void OnBackKey();
    // The rows, the local player's rank block and the hand-off, from the standing.
    void FillResult();
    // The headline and what goes with it, once the rows are filled.
    void ShowOutcome();
    // The device's practice against its own bots costs and pays nothing: no amount shows.
    static bool Practice() { return GameManager::playingWithBots; }
    // The local seat is ahead in the result (always so when the players share one device).
    bool LocalSeatLeads() const;
    int LocalSeat() const;
    void QuietConfettiUnlessLocalWin();
    void QuietConfetti();
    bool CountdownLineShown(size_t index) const;
    // Moves left on the local die in Mania.
    int MovesLeftShown() const;
    static void ShowIndicators(const std::array<engine::Ref<engine::SceneObject>, 2>& pair, int value);
    engine::RoutineHandle toast_;
    bool resultShown_ = false;
    // The standing the result shows, taken once when the match ends.
    std::optional<MatchResult> result_;
    bool countdownUnseen_ = false; // the opponent left: the buttons are usable, no countdown shows
    bool aborted_ = false;         // the server stopped the match: no result, no prize
    std::optional<ServerStanding> serverStanding_;
    bool hasReward_ = false; // the local player has a prize to collect
    int localRank_ = 0;      // 1 for first; 0 while the result has no seat of ours
    int backKeyListener_ = 0;
};
