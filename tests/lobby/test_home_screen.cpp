/*
 * Runs the home scene against scripted HTTP replies and checks what the labels show, what is
 * stored and what is logged. Replies that differ from the fixture's defaults are scripted before
 * the scene loads, since loading it starts the requests. A test then pumps until a log line,
 * request or label shows progress, and often steps a few more frames before it reads the results.
 * Timers follow the clock that eng->Step() moves, so the ten-second refetch and the two-second
 * popup are tested without waiting that long.
 */
#include "lobby/home_screen.h"

#include "case_name.h"
#include "lobby_fixture.h"

using engine::Prefs;
using namespace lobby_test;

namespace {

// HOME is a constexpr pointer and so is ready before these strings are built at start-up.
const std::string BALANCE = std::string(HOME) + "/Header/BalanceButton/Balance";
const std::string NAME = std::string(HOME) + "/Header/UserName";
const std::string ONLINE = std::string(HOME) + "/Header/OnlinePlayers";

// One scripted reply and its visible results. In the rows that change nothing, the zero balance
// and "Player" are what the labels show without a profile, and `logged` tells a parse failure from
// a failed fetch.
struct ProfileCase {
    const char* name;
    int status;
    const char* body;
    const char* balance;    // the label after the reply
    const char* userName;   // the label after the reply
    const char* storedName; // "PlayerName" after the reply; null: not written
    const char* logged;
};
RUVI_CASE_PRINTS_NAME(ProfileCase)

const ProfileCase PROFILE_CASES[] = {
    {"CoinsZeroAddsAmountAndDeposit", 200,
     R"({"_id":"u1","userName":"Asha","coins":0,"amount":5.5,"depositAmount":2})", "\u20B97.50", "Asha",
     "Asha", "Profile: {"},
    // Coins are play coins: the chip shows money only, as the wallet does.
    {"CoinsNeverStandInForMoney", 200,
     R"({"_id":"u1","userName":"Asha","coins":12,"amount":99,"depositAmount":9})", "\u20B9108.00", "Asha",
     "Asha", "Profile: {"},
    {"NoUserNameIsPlayer", 200, R"({"_id":"u1","amount":1})", "\u20B91.00", "Player", "Player", "Profile: {"},
    {"NullUserNameIsPlayer", 200, R"({"_id":"u1","userName":null,"amount":1})", "\u20B91.00", "Player",
     "Player", "Profile: {"},
    {"ToThePaisaGroupedWithoutRealSums", 200,
     R"({"_id":"u1","userName":"Asha","amount":1000.1,"depositAmount":250.2})", "\u20B91,250.30", "Asha",
     "Asha", "Profile: {"},
    {"WrongTypesReadAsAbsent", 200,
     R"({"_id":7,"userName":"Ravi","amount":"lots","depositAmount":[],"coins":{}})", "\u20B90.00", "Ravi",
     "Ravi", "Profile: {"},
    {"BrokenJsonChangesNothing", 200, R"({"userName":"Asha",)", "\u20B90.00", "Player", nullptr,
     "Profile Parse Error: "},
    {"ArrayChangesNothing", 200, R"([{"userName":"Asha"}])", "\u20B90.00", "Player", nullptr,
     "Profile Parse Error: "},
    {"ErrorStatusChangesNothing", 500, R"({"userName":"Asha","coins":99})", "\u20B90.00", "Player", nullptr,
     "Fetch Error: "},
};

// The TEST_F tests below share this fixture but must not call GetParam(), which has a value only
// inside TEST_P.
class HomeProfile : public LobbyTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(HomeProfile, TheReplyReachesTheLabelsAndStoredSettingsOrTheFailurePath) {
    const ProfileCase& c = GetParam();
    Script("/api/v1/member/getprofile", c.body, c.status);
    OpenHome(false);
    ASSERT_TRUE(PumpLogged(c.logged));
    // The log line shows that one profile reply was handled. The labels are read after the server
    // has seen five requests and two more frames have run, so that later replies had their chance
    // to change them.
    ASSERT_TRUE(Pump([&] { return http.SeenCount() >= 5; }));
    eng->StepFrames(2);
    // The balance is amount plus depositAmount: 1000.1 and 250.2 must show as 1,250.30, with no
    // binary rounding error in the label.
    EXPECT_EQ(TextOf(BALANCE), c.balance);
    EXPECT_EQ(TextOf(NAME), c.userName);
    // SetUp opens empty preferences in memory and stores no PlayerName, so the presence of the key
    // proves a write.
    if (c.storedName)
        EXPECT_EQ(Prefs::GetString("PlayerName", "<none>"), c.storedName);
    else
        EXPECT_FALSE(Prefs::HasKey("PlayerName"));
    EXPECT_FALSE(Active("OverlayCanvas/HomeLoadingOverlay")) << "the overlay goes whatever the reply";
}

INSTANTIATE_TEST_SUITE_P(Replies, HomeProfile, ::testing::ValuesIn(PROFILE_CASES), CaseName());

TEST_F(HomeProfile, TheProfileIsStoredForTheOtherScreensAndLoggedWithItsSecretsMasked) {
    Script("/api/v1/member/getprofile",
           R"({"_id":"u-9","userName":"Asha","isAdvancedDice":1,"amount":5.5,"depositAmount":2,"coins":3,)"
           R"("token":"sekrit-bearer-123","phoneNumber":"9876543210"})");
    OpenHome(false);
    ASSERT_TRUE(PumpLogged("Profile: {"));
    EXPECT_EQ(Prefs::GetString("PlayerId"), "u-9");
    EXPECT_EQ(Prefs::GetInt("IsAdvancedDice"), 1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("UserAmount"), 5.5f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("UserDepositAmount"), 2);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("UserCoins"), 3);
    // The same two amounts are stored under a second pair of keys, and both pairs must follow the
    // reply.
    EXPECT_FLOAT_EQ(Prefs::GetFloat("userWinnings"), 5.5f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("userDeposit"), 2);
    // The profile's values must have been saved by now, not just set.
    EXPECT_FALSE(Prefs::HasUnsavedChanges());
    EXPECT_FALSE(Logged("sekrit-bearer-123"));
    EXPECT_FALSE(Logged("9876543210"));
    EXPECT_TRUE(Logged("\"userName\":\"Asha\"")) << "the rest of the reply is logged as it came";
}

TEST_F(HomeProfile, TheActiveMatchIsAskedForTheAccountTheProfileNames) {
    Script("/api/v1/member/getprofile", R"({"_id":"new-account","userName":"Asha"})");
    OpenLink();
    // The order matters: the link is open and a stale id is stored before the home scene loads. A
    // check sent from the stored id, without waiting for the profile, would name the previous
    // account.
    Prefs::SetString("PlayerId", "previous-account");
    LoadHome();
    ASSERT_TRUE(Pump([&] { return !FramesOf("check-active-game").empty(); }));
    // Gives a second check time to go out, so that the count of exactly one below means something.
    eng->StepFrames(2);
    const auto checks = FramesOf("check-active-game");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NE(checks[0].find("new-account"), std::string::npos) << checks[0];
    EXPECT_EQ(checks[0].find("previous-account"), std::string::npos) << checks[0];
}

// One reply of the counter's endpoint. The dash in `shown` is the label's text before a count
// arrives, so the rows that expect it require a refused reply to leave the label alone.
struct CounterCase {
    const char* name;
    const char* body;
    int status;
    const char* shown;
};
RUVI_CASE_PRINTS_NAME(CounterCase)

const CounterCase COUNTER_CASES[] = {
    {"CountAsItIs", R"({"success":true,"stats":{"onlinePlayers":25}})", 200, "25 online"},
    {"ThousandsSeparated", R"({"success":true,"stats":{"onlinePlayers":4470}})", 200, "4,470 online"},
    {"NotSuccessKeepsIt", R"({"success":false,"stats":{"onlinePlayers":9}})", 200, "– online"},
    {"NoStatsKeepsIt", R"({"success":true})", 200, "– online"},
    {"NullStatsKeepsIt", R"({"success":true,"stats":null})", 200, "– online"},
    {"BrokenKeepsIt", R"({"success":tr)", 200, "– online"},
    {"ErrorKeepsIt", R"({"success":true,"stats":{"onlinePlayers":9}})", 503, "– online"},
};

class HomeCounter : public LobbyTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(HomeCounter, ShowsTheBackendsCountWithNothingAddedAndHoldsStill) {
    const CounterCase& c = GetParam();
    Script("/api/v1/app/online-stats", c.body, c.status);
    OpenHome(false);
    ASSERT_TRUE(Pump([&] {
        for (const auto& r : http.Seen())
            if (r.path == "/api/v1/app/online-stats") return true;
        return false;
    }));
    ASSERT_TRUE(Pump([&] { return Logged("Stats") || TextOf(ONLINE) == c.shown; }));
    eng->StepFrames(2);
    EXPECT_EQ(TextOf(ONLINE), c.shown);
    // Nine seconds stay short of the ten-second refetch, so no new reply can account for a change.
    eng->Step(9.0); // no jitter between the fetches
    EXPECT_EQ(TextOf(ONLINE), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Replies, HomeCounter, ::testing::ValuesIn(COUNTER_CASES), CaseName());

TEST_F(HomeCounter, IsFetchedAgainEveryTenSeconds) {
    OpenHome(false);
    ASSERT_TRUE(Pump([&] { return TextOf(ONLINE) == "25 online"; }));
    // The reply is changed after the first count has shown and before the clock moves, so 1,234
    // can only come from a second fetch. The step of 10.05 seconds goes just past the interval.
    Script("/api/v1/app/online-stats", R"({"success":true,"stats":{"onlinePlayers":1234}})");
    eng->Step(10.05);
    ASSERT_TRUE(Pump([&] { return TextOf(ONLINE) == "1,234 online"; })) << TextOf(ONLINE);
}

// A config reply and whether it must lock the player out. A minimum of "1.0.1" blocks and "1.0"
// does not, which places the app's own version between the two. Replies that are broken,
// unsuccessful or of the wrong type leave the app open.
struct ConfigCase {
    const char* name;
    const char* config;
    bool blocked;
};
RUVI_CASE_PRINTS_NAME(ConfigCase)

const ConfigCase CONFIG_CASES[] = {
    {"Maintenance", R"({"success":true,"config":{"maintenance":{"enabled":true}}})", true},
    {"MaintenanceOff", R"({"success":true,"config":{"maintenance":{"enabled":false}}})", false},
    {"UpdateAboveOurVersion",
     R"({"success":true,"config":{"forceUpdate":{"enabled":true,"minVersion":"1.0.1"}}})", true},
    {"UpdateAtOurVersion", R"({"success":true,"config":{"forceUpdate":{"enabled":true,"minVersion":"1.0"}}})",
     false},
    {"UnreadableVersion", R"({"success":true,"config":{"forceUpdate":{"enabled":true,"minVersion":"v2"}}})",
     false},
    {"NotSuccess", R"({"success":false,"config":{"maintenance":{"enabled":true}}})", false},
    {"WrongTypes", R"({"success":true,"config":{"maintenance":"yes","forceUpdate":7}})", false},
    {"Broken", R"({"success":true,"config":)", false},
};

class HomeConfig : public LobbyTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(HomeConfig, ABlockedAppGoesBackToSignIn) {
    const ConfigCase& c = GetParam();
    Script("/api/v1/app/app-config", c.config);
    OpenHome(false);
    ASSERT_TRUE(Pump([&] {
        for (const auto& r : http.Seen())
            if (r.path == "/api/v1/app/app-config") return true;
        return false;
    }));
    // A row that does not block has no event to wait for, so both kinds get the same 30 frames for
    // the reply to be handled and the scene to change.
    eng->StepFrames(30);
    EXPECT_EQ(Logged("[HomeScreen] App blocked by maintenance or update. Redirecting to Auth."), c.blocked);
    // Only the scene's name is compared; the fixture registers an empty PelmoAuth if there is none
    // yet.
    EXPECT_EQ(eng->ActiveSceneName(), c.blocked ? "PelmoAuth" : "PelmoHome");
}

INSTANTIATE_TEST_SUITE_P(Replies, HomeConfig, ::testing::ValuesIn(CONFIG_CASES), CaseName());

TEST_F(HomeProfile, TheComingSoonPopupShowsTheLastTileAndClosesTwoSecondsAfterIt) {
    OpenHome(false);
    SettleHome();
    const std::string popup = std::string(HOME) + "/UpcomingSoonPopup";
    Tap(std::string(HOME) + "/TurboButton");
    EXPECT_EQ(TextOf(popup + "/Card/Text"), "Ruvi Turbo\nUpcoming Soon!");
    eng->Step(1.5);
    // The second tap comes 1.5 seconds after the first and has to restart the countdown. After the
    // next 1.9 seconds the first tap is 3.4 seconds old, yet the popup must still be up; 0.2 more
    // brings the second tap past two seconds.
    Tap(std::string(HOME) + "/TournamentButton");
    EXPECT_EQ(TextOf(popup + "/Card/Text"), "Ruvi Tournament\nUpcoming Soon!");
    eng->Step(1.9);
    EXPECT_TRUE(Active(popup));
    eng->Step(0.2);
    EXPECT_FALSE(Active(popup));
}

TEST_F(HomeProfile, TheGameTileOpensTheSlotListAndAMissingScreenKeepsHome) {
    // Without this reply the scripted server would answer the slot request with 404.
    Script("/api/v1/auth/getSlotes", R"({"slotes":[]})");
    OpenHome(false);
    SettleHome();
    // A failed switch must leave both the panel and the navigation marker on home, and the popup
    // stands in for the missing screen.
    Tap(std::string(HOME) + "/BottomNav/AccountNavButton");
    EXPECT_TRUE(Active(HOME)) << "no account panel in this scene: the screen stays";
    EXPECT_TRUE(Logged("[UIManager] SwitchToPanel failed: Requested panel is NULL!"));
    EXPECT_EQ(TextOf(std::string(HOME) + "/UpcomingSoonPopup/Card/Text"), "Account\nUpcoming Soon!");
    EXPECT_TRUE(Active(std::string(HOME) + "/BottomNav/HomeNavButton/ActiveIndicator"));
    EXPECT_FALSE(Active(std::string(HOME) + "/BottomNav/AccountNavButton/ActiveIndicator"));
    // Lets the popup from the account tap run out its two seconds before the next tile is tapped.
    eng->Step(2.1);
    Tap(std::string(HOME) + "/PlayNowButton");
    EXPECT_TRUE(Logged("Selecting slot for game: LudoTimer"));
    // Opening the slot list hides home, so the two panels are not shown together.
    EXPECT_TRUE(Active(SLOTS));
    EXPECT_FALSE(Active(HOME));
    EXPECT_EQ(TextOf(std::string(SLOTS) + "/TitleBar/GameTitle"), "LudoTimer - Select Slot");
}

} // namespace
