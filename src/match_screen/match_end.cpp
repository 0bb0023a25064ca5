// The ends of a match as panels: the result table and the local player's rank block as the
// standing has them, the game-over panel and its 10-second countdown, and the skip, come-back,
// warning and tournament ends. A board scene shows one result: a later end-of-match call is
// logged and ignored.
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/text_format.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match_screen/sound_manager.h"
#include "match_screen/ui_manager.h"

#include <algorithm>
#include <cctype>

using namespace engine;

namespace {

std::string Rupees(float amount) {
    return std::string(RUPEE_SIGN) + ShortestDecimal(amount);
}

void SetText(SceneObject* parent, const char* child, const std::string& text) {
    if (!parent) return;
    if (SceneObject* o = parent->Find(child))
        if (auto* t = o->GetComponent<Text>()) t->text = text;
}

void SetPicture(SceneObject* parent, const char* child, const SpritePtr& sprite) {
    if (!parent || !sprite) return;
    if (SceneObject* o = parent->Find(child))
        if (auto* img = o->GetComponent<Image>()) img->sprite = sprite;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

void Collect(std::vector<SceneObject*>& out, SceneObject* o) {
    for (const auto& child : o->Children()) {
        out.push_back(child.get());
        Collect(out, child.get());
    }
}

} // namespace

bool UIManager::FirstEnd(const char* caller) {
    if (!resultShown_) {
        resultShown_ = true;
        return true;
    }
    Log::Info(std::string("[UIManager] ") + caller + " ignored: this match has already ended.");
    return false;
}

// ---------------------------------------------------------------- the ordinary end

void UIManager::GameOver(const std::string& message) {
    if (!FirstEnd("GameOver")) return;
    StartRoutine(GameOverRoutine(message));
}

Routine UIManager::GameOverRoutine(std::string message) {
    // The board stops; a message shows first.
    GameManager::gameEnd = true;
    if (!message.empty()) {
        DialogueMaker(message, 3.0f);
        if (GameManager::onlineMultiPlay) co_await Wait(3.0);
    }
    // The standing is taken as the match stands now: a walk still under way changes nothing.
    result_ = MatchResult::Of(GameManager::gm.get());
    // The board celebrates whoever got home; a player who did not is spared the party.
    QuietConfettiUnlessLocalWin();
    // Practice against the device's bots is the device's own: its result is logged under the
    // line the game has always written for it, and nobody else hears of it.
    if (Practice()) {
        const bool won = result_->PlaceOf(0) == 0;
        Log::Info(std::string("GameOver: Bot game ended. Player ") + (won ? "WON" : "LOST") +
                  ". Emitting result: " + (won ? "win" : "lose"));
        Log::Info("GameOver: Practice against the device's bots: no fee, no prize, nothing sent.");
    }
    // A second later, the result.
    co_await Wait(1.0);
    gameOverPanelShow();
}

void UIManager::ShowDiceProof(const std::string& text, bool verified) {
    if (!diceProofText) return;
    diceProofText->text = text;
    diceProofText->color = verified ? engine::Color::Rgb(0x66bb6a) : engine::Color::Rgb(0xef5350);
    diceProofText->gameObject().SetActive(true);
}

// The end shown at once, with its message, the buttons usable and no countdown.
void UIManager::ShowEndAtOnce(const std::string& message) {
    GameManager::gameEnd = true;
    if (!message.empty() && dialogueMaker) {
        dialogueMaker->text = message;
        dialogueMaker->gameObject().SetActive(true);
    }
    countdownUnseen_ = true;
    gameOverPanelShow();
    EnableEndButtons();
    for (auto& t : gameOverTimerTxt)
        if (t) t->gameObject().SetActive(false);
}

void UIManager::InstantGameOver(const std::string& message) {
    if (!FirstEnd("InstantGameOver")) return;
    Log::Info("[UIManager] InstantGameOver called: " + message);
    wonByLeave = true;
    ShowEndAtOnce(message);
    Log::Info("[UIManager] InstantGameOver: Panel shown, buttons active, no countdown.");
}

void UIManager::AbortedGameOver(const std::string& message) {
    if (!FirstEnd("AbortedGameOver")) return;
    Log::Info("[UIManager] AbortedGameOver called: " + message);
    aborted_ = true;
    ShowEndAtOnce(message);
}

void UIManager::SetServerStanding(const ServerStanding& standing) {
    serverStanding_ = standing;
    // The server's word replaces a result this device worked out by itself.
    if (resultShown_ && result_ && !aborted_ && GameOverPanel && GameOverPanel->activeSelf()) {
        Log::Info("[UIManager] The game server's standing replaces the result shown.");
        result_ = MatchResult::Of(GameManager::gm.get());
        FillResult();
    }
}

void UIManager::ManiaGameOverByScore() {
    if (!FirstEnd("ManiaGameOverByScore")) return;
    GameManager::gameEnd = true;
    // The verdict and the table come from one standing: the first seat against the best of the
    // others.
    result_ = MatchResult::Of(GameManager::gm.get());
    const int local = result_->ScoreOf(0);
    const int best = result_->BestScoreBesides(0);
    Log::Info(match_log::Format("Mania Game Over! Player Score: {0}, Best Opponent Score: {1}", local, best));
    Log::Info(local > best    ? "Player WINS by score!"
              : local == best ? "DRAW! Scores are equal."
                              : "Player LOSES by score.");
    gameOverPanelShow();
}

// ---------------------------------------------------------------- the result table

void UIManager::FillResult() {
    GameManager* gm = GameManager::gm.get();
    // The standing of the end that came first, or the board's as it is now.
    if (!result_) result_ = MatchResult::Of(gm);
    MatchResult& result = *result_;
    const bool online = GameManager::onlineMultiPlay;

    // The server's standing decides when it gives one; the board's own count stands in for
    // what it does not give.
    const bool serverOrder = serverStanding_ && !serverStanding_->order.empty();
    // An opponent left: the local player ranks first.
    if (wonByLeave && gm && !serverOrder) {
        IMatchLink* link = IMatchLink::Current();
        const std::string identity = GameManager::playingWithBots ? Prefs::GetString("PlayerName", "User")
                                     : link                       ? link->MySocketId()
                                                                  : std::string();
        if (result.PutForfeitWinnerFirst(*gm, identity))
            Log::Info("[FORFEIT] Prioritized current player " + identity +
                      " to Rank 1 due to opponent leave.");
    }
    // The game server named the winner: it ranks first on every device.
    if (gm && !serverOrder && gm->serverWinnerSeat >= 0 && result.MoveToFirst(gm->serverWinnerSeat))
        Log::Info(
            match_log::Format("[WIN] The game server named seat {0} the winner.", gm->serverWinnerSeat));
    if (serverStanding_ && !aborted_) {
        result.ApplyServerStanding(*serverStanding_);
        Log::Info(serverOrder ? "[WIN] Ranked and paid by the game server's standing."
                              : "[WIN] Paid by the game server's prizes.");
    }
    playerData = result.Entries();

    // The win banner until a row says otherwise.
    if (banner && winBanner) banner->sprite = winBanner;

    // The rows.
    SceneObject* rows = GameManager::GameType == 2 ? twoPlayerPanel.get() : fourPlayerPanel.get();
    // Nothing is paid: a stopped match pays nobody, practice has no money at all.
    const bool paysNothing = aborted_ || Practice();
    std::vector<float> prizes = result.Prizes();
    if (paysNothing) std::fill(prizes.begin(), prizes.end(), 0.0f);
    wonAmount = 0;
    localRank_ = 0;
    const int ownSeat = ResultSeatOfDevice();
    for (size_t i = 0; i < result.Count(); ++i) {
        const auto [seat, score] = result.Ranking()[i];
        SpritePtr avatar;
        if (gm && seat < static_cast<int>(gm->allPlayers.size()) && gm->allPlayers[seat])
            if (SceneObject* info = gm->allPlayers[seat]->GetChild(0))
                if (SceneObject* a = info->GetChild(0))
                    if (auto* img = a->GetComponent<Image>()) avatar = img->sprite;
        const std::string name = gm ? gm->SeatName(seat) : std::string();
        const std::string prize = Practice() ? std::string() : Rupees(prizes[i]);
        if (online) {
            if (rows) {
                rows->SetActive(true);
                SceneObject* row = rows->GetChild(i);
                SetPicture(row, "Avatar", avatar);
                SetText(row, "Name", name);
                SetText(row, "Score", std::to_string(score));
                SetText(row, "Prize", prize);
            }
            if (seat == ownSeat) {
                localRank_ = static_cast<int>(i) + 1;
                SetText(myRank.get(), "Rank", "Rank " + std::to_string(i + 1));
                SetText(myRank.get(), "Score", "Score " + std::to_string(score));
                SetPicture(myRank.get(), "Avatar", avatar);
                Payout pay = result.PayoutAt(i, Prefs::GetFloat("selectedEntryFee", 0));
                if (paysNothing) pay = {0, !aborted_ && i == 0, 0};
                wonAmount = pay.wonAmount;
                const bool won = pay.won;
                const std::string amount = paysNothing ? std::string() : Rupees(pay.shownAmount);
                SetText(myRank.get(), "Result", aborted_ ? "No result" : won ? "You Won " : "You Lost ");
                SetText(myRank.get(), "Amount", amount);
                if (myWonAmount) myWonAmount->text = amount;
                if (!won && !aborted_ && banner && loseBanner) banner->sprite = loseBanner;
                dataToSendToAndroid = {won ? "1" : "0",
                                       won ? "0" : "1",
                                       "0",
                                       "0",
                                       ShortestDecimal(wonAmount),
                                       std::to_string(i + 1),
                                       GameManager::GameType == 2 ? "2" : "4"};
                // A stopped match has no result to hand on.
                if (!aborted_)
                    OpenDeeplink(GameManager::GameId, ShortestDecimal(wonAmount),
                                 wonByLeave || won ? "win" : "lose");
            }
        } else if (contestantsPlayerHolder) {
            contestantsPlayerHolder->SetActive(true);
            if (SceneObject* row = contestantsPlayerHolder->GetChild(i)) {
                row->SetActive(true);
                SetPicture(row, "Avatar", avatar);
                SetText(row, "Name", name);
                SetText(row, "Score", "");
                SetText(row, "Prize", i == 0 ? "WINNER" : "");
            }
        }
        Log::Info(match_log::Format("Highest Number: {0}, Index: {1}", score, seat));
    }
    // Only the seats that played have a row.
    if (SceneObject* shown = online ? rows : contestantsPlayerHolder.get())
        for (size_t i = 0; i < shown->ChildCount(); ++i)
            shown->GetChild(i)->SetActive(i < result.Count());
    if (online && rows && !myRank) Log::Warning("[UIManager] myRank is missing; no rank block.");
    if (myRank) myRank->SetActive(online);
    if (myWonAmount) myWonAmount->gameObject().SetActive(online && !paysNothing);
    // COLLECT only when there is something to collect; EXIT and PLAY AGAIN always lead on.
    hasReward_ = online && wonAmount > 0;
    if (collectButton) collectButton->gameObject().SetActive(hasReward_);
    ShowOutcome();
}

void UIManager::gameOverPanelShow() {
    // The match is over: the question whether to leave it no longer applies.
    if (leaveConfirmPanel) leaveConfirmPanel->SetActive(false);
    FillResult();
    // The panel, the exit picture after a loss, the countdown and the scoreboard sound.
    if (!GameOverPanel) {
        Log::Error("[UIManager] GameOverPanel is NULL! Cannot show game over panel.");
        return;
    }
    GameOverPanel->SetActive(true);
    if (banner && loseBanner && banner->sprite == loseBanner && exitBtn)
        for (auto& b : gameOverButtons)
            if (b)
                if (auto* img = b->gameObject().GetComponent<Image>()) img->sprite = exitBtn;
    StartRoutine(StartCountdown());
    if (SoundManager* s = SoundManager::Instance()) s->ScoreBoardSoundPlay();
}

int UIManager::LocalSeat() const {
    if (!GameManager::onlineMultiPlay || GameManager::playingWithBots) return 0;
    const int seat = GameManager::LocalSeat();
    return seat >= 0 ? seat : 0;
}

bool UIManager::LocalSeatLeads() const {
    // Players who share one device: one of them has won.
    if (!GameManager::onlineMultiPlay && !GameManager::playingWithBots) return true;
    return result_ && result_->SeatAt(0) == LocalSeat();
}

void UIManager::QuietConfettiUnlessLocalWin() {
    if (!LocalSeatLeads()) QuietConfetti();
}

void UIManager::QuietConfetti() {
    GameManager* gm = GameManager::gm.get();
    if (gm && gm->confettiAtWin) gm->confettiAtWin->gameObject().SetActive(false);
}

void UIManager::ShowOutcome() {
    GameManager* gm = GameManager::gm.get();
    // won: the headline is a win; first: the crown, which only the one in front wears.
    bool won = false, first = false;
    std::string title = "MATCH OVER";
    if (aborted_) {
        title = "Match stopped";
    } else if (GameManager::onlineMultiPlay) {
        // The one in front has won, whatever the pool; a place behind it that still pays says
        // which place it is rather than claiming a win. Without a seat of our own there is no
        // side.
        if (localRank_ > 0) {
            won = first = localRank_ == 1;
            static const char* PLACES[] = {"", "1st", "2nd", "3rd", "4th"};
            if (won)
                title = "You won!";
            else if (wonAmount > 0 && localRank_ <= 4)
                title = std::string(PLACES[localRank_]) + " place";
            else
                title = "You lost";
        }
    } else if (GameManager::playingWithBots) {
        won = first = LocalSeatLeads();
        title = won ? "You won!" : "You lost";
        if (!won && banner && loseBanner) banner->sprite = loseBanner;
    } else if (gm && result_ && result_->Count() > 0) {
        won = first = true;
        title = gm->SeatName(result_->SeatAt(0)) + " wins!";
    }
    if (bannerTitle) bannerTitle->text = title;
    if (crown) crown->SetActive(won && first);
    if (!won) QuietConfetti();
}

// ---------------------------------------------------------------- countdown and buttons

Routine UIManager::StartCountdown() {
    float remaining = 10;
    while (remaining > 0) {
        remaining -= 1;
        const std::string n = ShortestDecimal(remaining);
        for (size_t i = 0; i < gameOverTimerTxt.size(); ++i) {
            if (!gameOverTimerTxt[i]) continue;
            gameOverTimerTxt[i]->gameObject().SetActive(CountdownLineShown(i));
            gameOverTimerTxt[i]->text =
                i == 0 ? "Collect your reward in " + n + " seconds" : "Continue in " + n + " seconds";
        }
        co_await Wait(1.0);
    }
    Log::Info("[UIManager] Countdown finished. Re-enabling buttons and assigning listeners.");
    for (auto& t : gameOverTimerTxt)
        if (t) t->gameObject().SetActive(false);
    EnableEndButtons();
}

// The game-over card has a line for a prize to collect and one for going on without; it shows
// the one that fits, never both. The skip and come-back panels' own lines always show.
bool UIManager::CountdownLineShown(size_t index) const {
    if (countdownUnseen_) return false;
    if (index == 0) return hasReward_;
    const Text* t = gameOverTimerTxt[index].get();
    const bool onCard = t && GameOverPanel && t->gameObject().IsChildOf(GameOverPanel.get());
    return !(onCard && hasReward_);
}

void UIManager::comback() {
    StartRoutine(StartCountdown());
}

// Every end-panel button leads out, with exactly one action however often this runs.
void UIManager::EnableEndButtons() {
    Ref<UIManager> self(this);
    auto wire = [self](Button* b) {
        if (!b) return;
        b->interactable = true;
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([self] {
            if (self) self->CollectRewards();
        });
    };
    for (auto& b : gameOverButtons)
        wire(b.get());
    // The skip and come-back panels end the match too and have their own way out; play
    // again keeps its own action.
    for (SceneObject* panel : {GameOverPanel.get(), SkipGameOverPanel.get(), ComeBackOverPanel.get()}) {
        if (!panel) continue;
        std::vector<SceneObject*> all;
        Collect(all, panel);
        for (SceneObject* o : all) {
            const std::string name = Lower(o->name);
            if (name.find("restart") != std::string::npos)
                if (auto* b = o->GetComponent<Button>()) b->interactable = true;
            if (name.find("reward") == std::string::npos && name.find("collect") == std::string::npos &&
                name.find("exit") == std::string::npos)
                continue;
            wire(o->GetComponent<Button>());
        }
    }
}

// ---------------------------------------------------------------- the other ends

void UIManager::SkipGameOver() {
    if (leaveConfirmPanel) leaveConfirmPanel->SetActive(false);
    if (!GameManager::gameEnd) {
        StartRoutine(StartCountdown());
        if (SkipGameOverPanel) SkipGameOverPanel->SetActive(true);
    }
    GameManager::gameEnd = true;
}

void UIManager::ComeBackTimeGameOver() {
    if (leaveConfirmPanel) leaveConfirmPanel->SetActive(false);
    if (!GameManager::gameEnd) {
        if (ComeBackOverPanel) ComeBackOverPanel->SetActive(true);
        StartRoutine(StartCountdown());
    }
    GameManager::gameEnd = true;
}

void UIManager::BackgroundGameWarning() {
    StartRoutine(WarningRoutine());
}

Routine UIManager::WarningRoutine() {
    if (WarningBackgroundPanel) WarningBackgroundPanel->SetActive(true);
    co_await Wait(2.0);
    if (WarningBackgroundPanel) WarningBackgroundPanel->SetActive(false);
}

void UIManager::GameOverTakeToLeaderBoard() {
    StartRoutine(LeaderBoardRoutine());
}

Routine UIManager::LeaderBoardRoutine() {
    GameManager::gameEnd = true;
    ShowProcessingOverlay(false);
    co_await Wait(1.0);
    OpenLeaderboardOfApp();
}
