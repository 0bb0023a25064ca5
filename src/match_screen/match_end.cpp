// The ends of a match: the result table ranked by score, the local player's rank and prize, the
// game-over panel and its 10-second countdown, and the skip, come-back, warning and tournament
// ends. A board scene shows one result: a later end-of-match call is logged and ignored.
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/text_format.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/player_piece.h"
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

// The colours that take part, in the order that breaks ties.
std::vector<PawnColour> ResultOrder() {
    using C = PawnColour;
    if (GameManager::onlineMultiPlay) {
        if (GameManager::GameType == 4) return {C::Yellow, C::Blue, C::Red, C::Green};
        if (GameManager::GameType == 3) return {C::Yellow, C::Blue, C::Red};
        return {C::Yellow, C::Red};
    }
    if (GameManager::GameType == 4) return {C::Yellow, C::Green, C::Blue, C::Red};
    if (GameManager::GameType == 3) return {C::Yellow, C::Green, C::Blue};
    return {C::Yellow, C::Blue};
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

int UIManager::MatchScore(int seat) const {
    GameManager* gm = GameManager::gm.get();
    return gm ? gm->SeatScore(seat) : 0;
}

std::vector<std::map<std::string, int>> UIManager::RankedResult() const {
    std::vector<std::map<std::string, int>> rows;
    for (PawnColour c : ResultOrder()) {
        const int seat = GameManager::SeatOfColour(c);
        rows.push_back({{"highestNumber", MatchScore(seat)}, {"index", seat}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.at("highestNumber") > b.at("highestNumber");
    });
    return rows;
}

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
    // 1.-2. The board stops; a message shows first.
    GameManager::gameEnd = true;
    if (!message.empty()) {
        DialogueMaker(message, 3.0f);
        if (GameManager::onlineMultiPlay) co_await Wait(3.0);
    }
    // 3. Against bots the result is the local player's real rank in the table.
    // The table is taken as the match stands now: a walk still under way changes nothing.
    playerData = RankedResult();
    rankingTaken_ = true;
    // The board celebrates whoever got home; a player who did not is spared the party.
    QuietConfettiUnlessLocalWin();
    if (GameManager::playingWithBots) {
        const auto& ranked = playerData;
        const bool won = !ranked.empty() && ranked.front().at("index") == 0;
        const std::string result = won ? "win" : "lose";
        Log::Info(std::string("GameOver: Bot game ended. Player ") + (won ? "WON" : "LOST") +
                  ". Emitting result: " + result);
        if (IMatchLink* link = IMatchLink::Current()) link->EmitBotGameEnd(result);
    }
    // 4.-5. A second later, the result.
    co_await Wait(1.0);
    gameOverPanelShow();
}

void UIManager::InstantGameOver(const std::string& message) {
    if (!FirstEnd("InstantGameOver")) return;
    Log::Info("[UIManager] InstantGameOver called: " + message);
    GameManager::gameEnd = true;
    wonByLeave = true;
    if (!message.empty() && dialogueMaker) {
        dialogueMaker->text = message;
        dialogueMaker->gameObject().SetActive(true);
    }
    countdownUnseen_ = true;
    gameOverPanelShow();
    EnableEndButtons();
    for (auto& t : gameOverTimerTxt)
        if (t) t->gameObject().SetActive(false);
    Log::Info("[UIManager] InstantGameOver: Panel shown, buttons active, no countdown.");
}

void UIManager::ManiaGameOverByScore() {
    if (!FirstEnd("ManiaGameOverByScore")) return;
    GameManager::gameEnd = true;
    GameManager* gm = GameManager::gm.get();
    int local = 0, best = 0;
    try {
        if (gm) {
            if (Text* t = gm->ScoreLabel(0)) local = std::stoi(t->text);
            for (int s = 1; s < static_cast<int>(gm->allPlayers.size()); ++s) {
                if (!gm->allPlayers[s] || !gm->allPlayers[s]->activeSelf()) continue;
                Text* t = gm->ScoreLabel(s);
                if (!t) continue;
                try {
                    best = std::max(best, std::stoi(t->text));
                } catch (const std::exception&) {
                    // an unparsable label counts for nothing
                }
            }
        }
    } catch (const std::exception& e) {
        Log::Error(std::string("Error reading scores: ") + e.what());
    }
    Log::Info(match_log::Format("Mania Game Over! Player Score: {0}, Best Opponent Score: {1}", local, best));
    Log::Info(local > best    ? "Player WINS by score!"
              : local == best ? "DRAW! Scores are equal."
                              : "Player LOSES by score.");
    gameOverPanelShow();
}

// ---------------------------------------------------------------- the result table

void UIManager::gameOverPanelShow() {
    GameManager* gm = GameManager::gm.get();
    // The match is over: the question whether to leave it no longer applies.
    if (leaveConfirmPanel) leaveConfirmPanel->SetActive(false);
    // 1.-2. One entry per colour, by score.
    if (!rankingTaken_) playerData = RankedResult();
    const bool online = GameManager::onlineMultiPlay;
    const bool bots = GameManager::playingWithBots;
    IMatchLink* link = IMatchLink::Current();
    const std::string ownId = link ? link->MySocketId() : std::string();

    // 3. An opponent left: the local player ranks first.
    if (wonByLeave && gm) {
        const std::string identity = bots ? Prefs::GetString("PlayerName", "User") : ownId;
        for (size_t i = 0; i < playerData.size(); ++i) {
            if (gm->SeatName(playerData[i].at("index")) != identity) continue;
            if (i > 0) {
                auto entry = playerData[i];
                playerData.erase(playerData.begin() + static_cast<std::ptrdiff_t>(i));
                playerData.insert(playerData.begin(), entry);
                Log::Info("[FORFEIT] Prioritized current player " + identity +
                          " to Rank 1 due to opponent leave.");
            }
            break;
        }
    }

    // 4. The win banner until a row says otherwise.
    if (banner && winBanner) banner->sprite = winBanner;

    // 5. The rows.
    SceneObject* rows = GameManager::GameType == 2 ? twoPlayerPanel.get() : fourPlayerPanel.get();
    for (size_t i = 0; i < playerData.size(); ++i) {
        const int seat = playerData[i].at("index");
        const int score = playerData[i].at("highestNumber");
        SpritePtr avatar;
        if (gm && seat < static_cast<int>(gm->allPlayers.size()) && gm->allPlayers[seat])
            if (SceneObject* info = gm->allPlayers[seat]->GetChild(0))
                if (SceneObject* a = info->GetChild(0))
                    if (auto* img = a->GetComponent<Image>()) avatar = img->sprite;
        const std::string name = gm ? gm->SeatName(seat) : std::string();
        const std::string prize = Rupees(i < 4 ? GameManager::DistributedPrize[i] : 0.0f);
        if (online) {
            if (rows) {
                rows->SetActive(true);
                SceneObject* row = rows->GetChild(i);
                SetPicture(row, "Avatar", avatar);
                SetText(row, "Name", name);
                SetText(row, "Score", std::to_string(score));
                SetText(row, "Prize", prize);
            }
            const bool mine = bots ? seat == 0
                                   : seat < static_cast<int>(GameManager::playerIds.size()) &&
                                         !ownId.empty() &&
                                         GameManager::playerIds[static_cast<size_t>(seat)] == ownId;
            if (mine) {
                Text* label = gm ? gm->ScoreLabel(seat) : nullptr;
                localRank_ = static_cast<int>(i) + 1;
                SetText(myRank.get(), "Rank", "Rank " + std::to_string(i + 1));
                SetText(myRank.get(), "Score", "Score " + (label ? label->text : std::to_string(score)));
                SetPicture(myRank.get(), "Avatar", avatar);
                wonAmount = i < 4 ? GameManager::DistributedPrize[i] : 0.0f;
                const bool won = wonAmount > 0;
                const float shown = won ? wonAmount : Prefs::GetFloat("selectedEntryFee", 0);
                SetText(myRank.get(), "Result", won ? "You Won " : "You Lost ");
                SetText(myRank.get(), "Amount", Rupees(shown));
                if (myWonAmount) myWonAmount->text = Rupees(shown);
                if (!won && banner && loseBanner) banner->sprite = loseBanner;
                dataToSendToAndroid = {won ? "1" : "0",
                                       won ? "0" : "1",
                                       "0",
                                       "0",
                                       ShortestDecimal(wonAmount),
                                       std::to_string(i + 1),
                                       GameManager::GameType == 2 ? "2" : "4"};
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
            shown->GetChild(i)->SetActive(i < playerData.size());
    if (online && rows && !myRank) Log::Warning("[UIManager] myRank is missing; no rank block.");
    if (myRank) myRank->SetActive(online);
    if (myWonAmount) myWonAmount->gameObject().SetActive(online);
    // COLLECT only when there is something to collect; EXIT and PLAY AGAIN always lead on.
    hasReward_ = online && wonAmount > 0;
    if (collectButton) collectButton->gameObject().SetActive(hasReward_);
    ShowOutcome();

    // 6.-8. The panel, the exit picture after a loss, the countdown and the scoreboard sound.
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
    return !playerData.empty() && playerData.front().at("index") == LocalSeat();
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
    if (GameManager::onlineMultiPlay) {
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
    } else if (gm && !playerData.empty()) {
        won = first = true;
        title = gm->SeatName(playerData.front().at("index")) + " wins!";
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
