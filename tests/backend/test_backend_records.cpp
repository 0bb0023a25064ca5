#include "backend/backend_records.h"

#include <functional>
#include <gtest/gtest.h>

#include "engine/io/log.h"

using namespace engine;

namespace {

class BackendRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        mark = Log::LastSeq();
    }
    std::vector<LogLine> Lines() const { return Log::Since(mark); }
    uint64_t mark = 0;
};

template <class T>
T Map(std::string_view json) {
    auto record = ReadRecord<T>(json, "Test");
    EXPECT_TRUE(record.ok()) << record.error() << " in " << json;
    return record.ok() ? *record : T{};
}

// Reads a reply and writes the record back: what the mapper kept, in the record's own order.
template <class T>
std::string Canonical(std::string_view json) {
    return DumpJson(WriteJson(Map<T>(json)));
}

} // namespace

TEST_F(BackendRecordsTest, AppConfigKeepsWhichNestedRecordsWerePresent) {
    struct Case {
        const char* what;
        const char* json;
        std::function<void(const AppConfigResponse&)> check;
    };
    const Case cases[] = {
        {"full", R"({"success":true,"config":{"appName":"Ruvi","appSubtitle":"Play","appUrl":"u",
            "supportEmail":"s@x","maintenance":{"enabled":true,"message":"Back at 6"},
            "forceUpdate":{"enabled":true,"minVersion":"v1.2.0","updateUrl":"https://x/app"}}})",
         [](const AppConfigResponse& r) {
             EXPECT_TRUE(r.success);
             ASSERT_TRUE(r.config && r.config->maintenance && r.config->forceUpdate);
             EXPECT_EQ(r.config->appName, "Ruvi");
             EXPECT_TRUE(r.config->maintenance->enabled);
             EXPECT_EQ(r.config->maintenance->message, "Back at 6");
             EXPECT_EQ(r.config->forceUpdate->minVersion, "v1.2.0");
             EXPECT_EQ(r.config->forceUpdate->updateUrl, "https://x/app");
         }},
        {"success false", R"({"success":false,"config":{"appName":"Ruvi"}})",
         [](const AppConfigResponse& r) {
             EXPECT_FALSE(r.success);
             EXPECT_TRUE(r.config.has_value());
         }},
        {"no switches", R"({"success":true,"config":{"appName":"Ruvi"}})",
         [](const AppConfigResponse& r) {
             ASSERT_TRUE(r.config);
             EXPECT_FALSE(r.config->maintenance);
             EXPECT_FALSE(r.config->forceUpdate);
         }},
        {"maintenance without message", R"({"success":true,"config":{"maintenance":{"enabled":true}}})",
         [](const AppConfigResponse& r) {
             ASSERT_TRUE(r.config && r.config->maintenance);
             EXPECT_TRUE(r.config->maintenance->enabled);
             EXPECT_FALSE(r.config->maintenance->message);
         }},
        {"config null", R"({"success":true,"config":null})",
         [](const AppConfigResponse& r) { EXPECT_FALSE(r.config); }},
        {"empty object", "{}",
         [](const AppConfigResponse& r) {
             EXPECT_FALSE(r.success);
             EXPECT_FALSE(r.config);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(Map<AppConfigResponse>(c.json));
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(BackendRecordsTest, SlotListsMapEveryFieldAndAnEmptyListIsNoError) {
    const auto list = Map<SlotListResponse>(R"({"message":"ok","slotes":[
        {"_id":"s1","poolPrice":90,"entryFee":50.5,"player":2,"currentPlayers":1,"text":"Quick 2",
         "waitTime":30,"gameTime":8,"gameId":"g7","gameMode":"quick","nextStartTime":"2025-03-05T14:30:00Z",
         "extra":{"ignored":true}},
        {"_id":"s2"}]})");
    EXPECT_EQ(list.message, "ok");
    ASSERT_EQ(list.slotes.size(), 2u);
    const Slot& s = list.slotes[0];
    EXPECT_EQ(s._id, "s1");
    EXPECT_FLOAT_EQ(s.poolPrice, 90);
    EXPECT_FLOAT_EQ(s.entryFee, 50.5f);
    EXPECT_EQ(s.player, 2);
    EXPECT_EQ(s.currentPlayers, 1);
    EXPECT_EQ(s.text, "Quick 2");
    EXPECT_EQ(s.waitTime, 30);
    EXPECT_EQ(s.gameTime, 8);
    EXPECT_EQ(s.gameId, "g7");
    EXPECT_EQ(s.gameMode, "quick");
    EXPECT_EQ(s.nextStartTime, "2025-03-05T14:30:00Z");
    EXPECT_EQ(list.slotes[1].text, "");
    EXPECT_EQ(list.slotes[1].entryFee, 0);

    for (const char* empty : {R"({"message":"none","slotes":[]})", R"({"message":"none"})"}) {
        auto r = ReadRecord<SlotListResponse>(empty);
        ASSERT_TRUE(r.ok()) << empty;
        EXPECT_TRUE(r->slotes.empty());
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(BackendRecordsTest, WrongTypedMembersReadAsAbsentWithAWarning) {
    const auto list = Map<SlotListResponse>(R"({"slotes":[{"_id":17,"entryFee":"50","player":true,
        "text":["x"],"currentPlayers":2}], "message":{"text":"odd"}})");
    ASSERT_EQ(list.slotes.size(), 1u);
    const Slot& s = list.slotes[0];
    EXPECT_EQ(s._id, "");
    EXPECT_EQ(s.entryFee, 0);
    EXPECT_EQ(s.player, 0);
    EXPECT_EQ(s.text, "");
    EXPECT_EQ(s.currentPlayers, 2);
    EXPECT_EQ(list.message, "");
    EXPECT_EQ(Lines().size(), 5u);
    EXPECT_TRUE(Log::Contains("Test.slotes[]._id is a number, expected a string", mark));

    const auto config = Map<AppConfigResponse>(R"({"success":"yes","config":{"maintenance":[true],
        "forceUpdate":{"enabled":1,"minVersion":2}}})");
    EXPECT_FALSE(config.success);
    ASSERT_TRUE(config.config);
    EXPECT_FALSE(config.config->maintenance);
    ASSERT_TRUE(config.config->forceUpdate);
    EXPECT_FALSE(config.config->forceUpdate->enabled);
    EXPECT_EQ(config.config->forceUpdate->minVersion, "");
}

TEST_F(BackendRecordsTest, ListMembersThatAreNotObjectsAreSkippedWithAWarning) {
    struct Case {
        const char* json;
        std::vector<std::string> ids; // of the records kept, in order
        size_t warnings;
    };
    const Case cases[] = {
        {R"({"slotes":[{"_id":"a"},5,null,{"_id":"b"},"c",[{"_id":"d"}],true]})", {"a", "b"}, 5},
        {R"({"slotes":[null]})", {}, 1},
        {R"({"slotes":[{},{"_id":"e"}]})", {"", "e"}, 0}, // an empty object is a record sent empty
    };
    for (const Case& c : cases) {
        const uint64_t before = Log::LastSeq();
        const auto list = Map<SlotListResponse>(c.json);
        std::vector<std::string> ids;
        for (const Slot& slot : list.slotes)
            ids.push_back(slot._id);
        EXPECT_EQ(ids, c.ids) << c.json;
        EXPECT_EQ(Log::Since(before).size(), c.warnings) << c.json;
    }
    const auto history =
        Map<TransactionHistoryResponse>(R"({"deposits":[1,{"amount":5}],"withdrawals":[null]})");
    ASSERT_EQ(history.deposits.size(), 1u);
    EXPECT_EQ(history.deposits[0].amount, 5.0f);
    EXPECT_TRUE(history.withdrawals.empty());
    EXPECT_TRUE(Log::Contains("Test.deposits holds a number, expected objects; element skipped", mark));
}

TEST_F(BackendRecordsTest, TheProfileReadsTheBackendsSpellingsAndNumbers) {
    const User u = Map<User>(R"({"_id":"65f0","userName":"Asha","phoneNumber":"9876543210","email":"a@x.in",
        "about":"hi","amount":120.75,"depositAmount":50,"coins":3,"totalPlayGame":12,"totalWinGame":5,
        "refferCode":"ASHA10","refferBy":"RAVI5","refCount":2,"kycStatus":"pending","isKyc":false,
        "isVerified":true,"googleLinked":true,"mobileLinked":true,"isAdvancedDice":1,
        "personalInfo":{"firstName":"Asha","lastName":"K","gender":"Female"},"withdrawalStatus":{"x":1}})");
    EXPECT_EQ(u._id, "65f0");
    EXPECT_EQ(u.userName, "Asha");
    EXPECT_FLOAT_EQ(u.amount, 120.75f);
    EXPECT_FLOAT_EQ(u.depositAmount, 50);
    EXPECT_EQ(u.totalWinGame, 5);
    EXPECT_EQ(u.refferCode, "ASHA10");
    EXPECT_EQ(u.refferBy, "RAVI5");
    EXPECT_TRUE(u.isVerified);
    EXPECT_EQ(u.isAdvancedDice, 1);
    ASSERT_TRUE(u.personalInfo);
    EXPECT_EQ(u.personalInfo->gender, "Female");
    EXPECT_EQ(Map<LoginResponse>(R"({"message":"Login ok","token":""})").token, "");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(BackendRecordsTest, RepliesThatAreNotObjectsFailTheMapping) {
    for (const char* reply :
         {"[]", "\"text\"", "42", "null", "<html>502 Bad Gateway</html>", "", "{\"success\":"}) {
        EXPECT_FALSE(ReadRecord<AppConfigResponse>(reply).ok()) << reply;
        EXPECT_FALSE(ReadRecord<SlotListResponse>(reply).ok()) << reply;
    }
}

TEST_F(BackendRecordsTest, RecordsAreWrittenWithTheirKeysInOrder) {
    struct Case {
        const char* what;
        std::function<std::string(std::string_view)> canonical;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"config", Canonical<AppConfigResponse>,
         R"({"config":{"forceUpdate":{"updateUrl":"u","enabled":true},"appName":"R","maintenance":{"enabled":false}},"success":true})",
         R"({"success":true,"config":{"appUrl":"","supportEmail":"","appName":"R","appSubtitle":"","maintenance":{"enabled":false},"forceUpdate":{"enabled":true,"minVersion":"","updateUrl":"u"}}})"},
        {"slot money as shortest text", Canonical<Slot>, R"({"entryFee":0.1,"poolPrice":10,"_id":"a"})",
         R"({"_id":"a","poolPrice":10,"entryFee":0.1,"player":0,"currentPlayers":0,"text":"","waitTime":0,"gameTime":0,"gameId":"","gameMode":"","nextStartTime":""})"},
        {"stats", Canonical<AppStatsResponse>, R"({"stats":{"onlinePlayers":1520},"success":true})",
         R"({"success":true,"stats":{"onlinePlayers":1520,"activeGames":0,"totalDownloads":"","winnersToday":0}})"},
        {"banners", Canonical<BannerListResponse>,
         R"({"banners":[{"imageUrl":"https://cdn/b.png","_id":"b1"}]})",
         R"({"success":false,"banners":[{"_id":"b1","title":"","imageUrl":"https://cdn/b.png","link":"","type":"","isActive":false}]})"},
        {"history", Canonical<TransactionHistoryResponse>,
         R"({"withdrawals":[{"amount":99.5,"status":"pending"}],"success":true})",
         R"({"success":true,"deposits":[],"withdrawals":[{"_id":"","id":"","type":"","amount":99.5,"status":"pending","date":"","description":""}]})"},
        {"wallet", Canonical<Wallet>, R"({"currency":"INR","balance":12.5})",
         R"({"balance":12.5,"demoBalance":0,"currency":"INR","transactions":[]})"},
        {"join request", Canonical<JoinGameRequest>, R"({"gameType":"LudoClassic","slotId":"s1"})",
         R"({"slotId":"s1","gameType":"LudoClassic"})"},
        {"join response", Canonical<JoinGameResponse>, R"({"matchFound":true,"roomId":"r"})",
         R"({"message":"","roomId":"r","gameId":"","matchFound":true,"opponentName":"","opponentId":""})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.canonical(c.input), c.output) << c.what;
}

TEST_F(BackendRecordsTest, SlotListsDifferOnlyInTheFieldsThatCount) {
    const std::vector<Slot> base = Map<SlotListResponse>(R"({"slotes":[
        {"_id":"a","entryFee":10,"poolPrice":18,"player":2,"text":"Duo","currentPlayers":0,"gameTime":5},
        {"_id":"b","entryFee":50,"poolPrice":180,"player":4,"text":"Four"}]})")
                                       .slotes;
    struct Case {
        const char* what;
        std::function<void(std::vector<Slot>&)> change;
        bool differ;
    };
    const Case cases[] = {
        {"same", [](auto&) {}, false},
        {"live count", [](auto& v) { v[0].currentPlayers = 1; }, false},
        {"game time", [](auto& v) { v[1].gameTime = 9; }, false},
        {"id", [](auto& v) { v[1]._id = "c"; }, true},
        {"entry fee", [](auto& v) { v[0].entryFee = 11; }, true},
        {"pool", [](auto& v) { v[0].poolPrice = 19; }, true},
        {"table size", [](auto& v) { v[1].player = 3; }, true},
        {"title", [](auto& v) { v[1].text = "4 players"; }, true},
        {"length", [](auto& v) { v.pop_back(); }, true},
        {"order", [](auto& v) { std::swap(v[0], v[1]); }, true},
    };
    for (const Case& c : cases) {
        std::vector<Slot> other = base;
        c.change(other);
        EXPECT_EQ(SlotListsDiffer(base, other), c.differ) << c.what;
    }
}
