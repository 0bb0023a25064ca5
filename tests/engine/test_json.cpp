#include "engine/io/json.h"

#include <gtest/gtest.h>

#include "engine/io/log.h"

using namespace engine;

namespace {

struct Player {
    std::string name;
    int score = 0;
};

void ReadJson(const JsonRecord& r, Player& p) {
    p.name = r.String("name");
    p.score = r.Int("score");
}

struct Slot {
    std::string id;
    std::string text;
    float entryFee = 0;
    int players = 0;
    bool active = false;
    std::string status;
    std::vector<Player> seats;
    std::string hostName;
};

void ReadJson(const JsonRecord& r, Slot& s) {
    s.id = r.String("_id");
    s.text = r.String("text");
    s.entryFee = r.Float("entryFee");
    s.players = r.Int("player");
    s.active = r.Bool("active");
    s.status = r.String("status", "pending"); // a named default
    s.seats = r.Records<Player>("seats");
    s.hostName = r.Object("host").String("name");
}

class JsonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        start = Log::LastSeq();
    }
    uint64_t start = 0;
};

} // namespace

TEST_F(JsonTest, AbsentMembersReadAsEmptyOrTheNamedDefault) {
    auto slot = ReadRecord<Slot>(R"({"_id":"s1","entryFee":9.5,"player":4,"active":true,
        "seats":[{"name":"A","score":3},{"name":"B"}],"host":{"name":"H"}})");
    ASSERT_TRUE(slot.ok()) << slot.error();
    EXPECT_EQ(slot->id, "s1");
    EXPECT_EQ(slot->text, "");
    EXPECT_FLOAT_EQ(slot->entryFee, 9.5f);
    EXPECT_EQ(slot->players, 4);
    EXPECT_TRUE(slot->active);
    EXPECT_EQ(slot->status, "pending");
    ASSERT_EQ(slot->seats.size(), 2u);
    EXPECT_EQ(slot->seats[1].name, "B");
    EXPECT_EQ(slot->seats[1].score, 0);
    EXPECT_EQ(slot->hostName, "H");
    EXPECT_TRUE(Log::Since(start).empty());
}

TEST_F(JsonTest, WrongTypedMembersReadAsAbsentWithAWarning) {
    struct Case {
        const char* json;
        const char* warning; // empty: read as absent without a warning
    };
    const Case cases[] = {
        {R"({"_id":12})", "_id is a number, expected a string"},
        {R"({"player":"4"})", "player is a string, expected an integer"},
        {R"({"player":4.5})", "player is not a 32-bit integer"},
        {R"({"player":3000000000})", "player is not a 32-bit integer"},
        {R"({"entryFee":1e300})", "entryFee is out of range"},
        {R"({"active":1})", "active is a number, expected a boolean"},
        {R"({"seats":{"name":"A"}})", "seats is an object, expected an array"},
        {R"({"host":"H"})", "host is a string, expected an object"},
        {R"({"_id":null,"status":null})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const uint64_t before = Log::LastSeq();
        auto slot = ReadRecord<Slot>(c.json, "Slot");
        ASSERT_TRUE(slot.ok());
        EXPECT_EQ(slot->id, "");
        EXPECT_EQ(slot->players, 0);
        EXPECT_FALSE(slot->active);
        EXPECT_EQ(slot->status, "pending");
        EXPECT_TRUE(slot->seats.empty());
        if (*c.warning) {
            EXPECT_TRUE(Log::Contains(std::string("[Json] Slot.") + c.warning, before));
        } else {
            EXPECT_EQ(Log::LastSeq(), before);
        }
    }
    EXPECT_EQ(ReadRecord<Slot>(R"({"player":5.0})")->players, 5); // a whole number written as a real
}

TEST_F(JsonTest, TextThatIsNotARecordIsAFailureNotAnException) {
    for (std::string text : {std::string(""), std::string("{\"a\":"), std::string("[1,2]"),
                             std::string("nul"), std::string(100000, '[')}) {
        SCOPED_TRACE(text.substr(0, 10));
        EXPECT_FALSE(ReadRecord<Slot>(text).ok());
    }
    EXPECT_NE(ParseJson(std::string(300, '[') + std::string(300, ']')).error().find("nested"),
              std::string::npos);
    EXPECT_TRUE(ParseJson(std::string(200, '[') + std::string(200, ']')).ok());
}

TEST(JsonWrite, FloatsAsTheirShortestTextAndMembersInOrder) {
    OrderedJson frame;
    frame["roomId"] = "r1";
    frame["amount"] = JsonFloat<OrderedJson>(0.1f);
    frame["fee"] = JsonFloat<OrderedJson>(10.0f);
    frame["prize"] = JsonFloat<OrderedJson>(9.5f);
    frame["big"] = JsonFloat<OrderedJson>(1e7f);
    frame["tiny"] = JsonFloat<OrderedJson>(-1.5e-7f);
    EXPECT_EQ(DumpJson(frame),
              R"({"roomId":"r1","amount":0.1,"fee":10,"prize":9.5,"big":10000000,"tiny":-1.5e-07})");

    Json broken = {{"name", std::string("bad \xFF byte")}};
    EXPECT_EQ(DumpJson(broken), "{\"name\":\"bad \xEF\xBF\xBD byte\"}");
}
