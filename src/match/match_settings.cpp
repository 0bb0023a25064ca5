// The match settings: what the lobby, the game-server link or the host bridge write before a
// board scene loads, kept across scene loads, remembered for "Play" again, and where the
// match's numbers come from.
#include "engine/io/log.h"
#include "engine/io/random.h"
#include "match/game_manager.h"
#include "match/match_log.h"

#include <algorithm>
#include <cctype>

using namespace engine;

// Puts the match settings back to their defaults. The remembered snapshot is not touched, so
// RestoreSettings can still bring back the last remembered match after a reset.
void GameManager::ResetSettings() {
    gm.reset();
    playerNames.clear();
    playerIds.clear();
    playerKeys.clear();
    gameEnd = false;
    playingWithBots = false;
    GameType = 4;
    isTournament = false;
    turnCounts = 0;
    PoolValue = 2;
    GameId.clear();
    DistributedPrize = {};
    GameTime = 5;
    onlineMultiPlay = false;
    onlineMultiPlayTimer = false;
    isOneToken = false;
    isMania = false;
    isAdvancedDice = false;
    playerAdvancedDice = {};
    remainingGameTime = -1;
    NamesList = DefaultBotNames();
    // With no source set, DiceSource falls back to the app's own random numbers.
    diceSource = nullptr;
}

namespace {

// The app's one random source, as the rules draw from it.
class AppRandom : public match_rules::RandomSource {
public:
    int UniformInt(int lo, int hi) override { return Random::Global().UniformInt(lo, hi); }
};

} // namespace

// The choice is made at each call, so setting diceSource affects the next call, while a reference
// fetched earlier still points at the former source. The fallback is built on first use and lives
// until the program ends.
match_rules::RandomSource& GameManager::DiceSource() {
    static AppRandom app;
    return diceSource ? *diceSource : app;
}

namespace {
// RememberSettings fills this by position, so the member order here must match its list. Two
// neighbouring bools swapped in one place would still compile and restore the wrong modes.
struct SettingsSnapshot {
    std::vector<std::string> playerNames, playerIds, playerKeys;
    bool playingWithBots = false, isTournament = false, onlineMultiPlay = false, onlineMultiPlayTimer = false,
         isOneToken = false, isMania = false, isAdvancedDice = false;
    int32_t GameType = 4, turnCounts = 0;
    float PoolValue = 2, GameTime = 5;
    std::string GameId;
    std::array<float, 4> DistributedPrize{};
    std::array<int32_t, 4> playerAdvancedDice{};
    bool taken = false;
};
SettingsSnapshot g_remembered;
} // namespace

void GameManager::RememberSettings() {
    g_remembered = {playerNames,
                    playerIds,
                    playerKeys,
                    playingWithBots,
                    isTournament,
                    onlineMultiPlay,
                    onlineMultiPlayTimer,
                    isOneToken,
                    isMania,
                    isAdvancedDice,
                    GameType,
                    turnCounts,
                    PoolValue,
                    GameTime,
                    GameId,
                    DistributedPrize,
                    playerAdvancedDice,
                    true};
}

void GameManager::RestoreSettings() {
    const SettingsSnapshot& s = g_remembered;
    gameEnd = false;
    remainingGameTime = -1;
    // The two resets above happen even when nothing was remembered; all other settings then keep
    // their present values.
    if (!s.taken) return;
    playerNames = s.playerNames;
    playerIds = s.playerIds;
    playerKeys = s.playerKeys;
    playingWithBots = s.playingWithBots;
    isTournament = s.isTournament;
    onlineMultiPlay = s.onlineMultiPlay;
    onlineMultiPlayTimer = s.onlineMultiPlayTimer;
    isOneToken = s.isOneToken;
    isMania = s.isMania;
    isAdvancedDice = s.isAdvancedDice;
    GameType = s.GameType;
    turnCounts = s.turnCounts;
    PoolValue = s.PoolValue;
    GameTime = s.GameTime;
    GameId = s.GameId;
    DistributedPrize = s.DistributedPrize;
    playerAdvancedDice = s.playerAdvancedDice;
}

// Two players play for the whole pool. Any other count shares it by place: a pool of 100 gives 50,
// 20, 20 and 0.
std::array<float, 4> GameManager::PrizeSplit(float pool, int players) {
    if (players == 2) return {pool, 0, 0, 0};
    return {pool * 0.5f, pool * 0.2f, pool * 0.2f, 0};
}

void GameManager::ApplyModeString(std::string_view mode) {
    std::string m(mode);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return std::tolower(c); });
    auto has = [&m](const char* w) { return m.find(w) != std::string::npos; };
    // Words are found anywhere in the string and may combine: "OneToken-Timer" sets isOneToken and
    // the timer and clears isMania. Each flag is overwritten, so an empty string clears all three.
    isOneToken = has("onetoken");
    isMania = has("mania") || has("turbo") || has("quick");
    onlineMultiPlayTimer = has("timer");
}

// A writer may hand the board values it cannot play; it plays the defaults instead, and says so.
void GameManager::NormaliseSettings() {
    if (GameType < 2 || GameType > 4) {
        Log::Warning(
            match_log::Format("[LudoGM] GameType {0} is not 2, 3 or 4; playing with 4 seats.", GameType));
        GameType = 4;
    }
    // Written as a negated comparison so that NaN, which fails every comparison, is caught along
    // with negative amounts. Zero is accepted as a pool.
    if (!(PoolValue >= 0)) {
        Log::Warning(match_log::Format("[LudoGM] PoolValue {0} is not an amount; using 2.", PoolValue));
        PoolValue = 2;
    }
    // NaN is caught here the same way, but zero is refused too, since a match needs some length.
    if (!(GameTime > 0)) {
        Log::Warning(match_log::Format("[LudoGM] GameTime {0} is not a length; using 5 minutes.", GameTime));
        GameTime = 5;
    }
    // These are per-seat flags of 0 or 1; anything else counts as off, without a warning.
    for (auto& d : playerAdvancedDice)
        if (d != 0 && d != 1) d = 0;
}
