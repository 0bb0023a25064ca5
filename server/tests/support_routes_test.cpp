// The account pages' routes over real loopback HTTP: tickets that only their owner sees, the
// staff's answer in the conversation, texts returned exactly as sent, bad bodies refused with
// nothing kept, and the history, leaderboard and tournament replies in the keys the screens read.
#include "backend_fixture.h"
#include "http_client.h"

#include "admin/support_commands.h"
#include "store/support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using server::backend::Json;
using server::testing::HttpCall;
using server::testing::HttpClient;
using server::testing::HttpReply;

// Every test built on this fixture gets its own started backend and two players. Requests go over
// HTTP through Send, while Admin, support and StoredTickets work directly on the store in the test
// process, so both sides must see the same data.
class SupportRoutes : public server::testing::BackendFixture {
protected:
    // The base SetUp has to run first, because Start and store come from it. The port returned by
    // Start is what Send connects to.
    void SetUp() override {
        BackendFixture::SetUp();
        port = Start("backend");
        asha = store->AddUser("Asha", 0, false);
        bilal = store->AddUser("Bilal", 0, false);
    }
    // A new client is made for each call, so nothing carries over from one request to the next and
    // the token argument alone says who is asking. Leaving body out sends none, which is different
    // from sending an empty string.
    HttpReply Send(const std::string& method, const std::string& target, const std::string& token,
                   std::optional<std::string> body = std::nullopt) {
        HttpClient client(port);
        return client.Send(HttpCall{method, target, std::move(body), token, {}});
    }
    // EXPECT_LT records a failure but does not stop the test, and a data object without ticketId
    // yields an empty string. A test that depends on the id should therefore assert that it is not
    // empty.
    std::string CreateTicket(const std::string& token, const Json& body) {
        const HttpReply r = Send("POST", "/api/v1/communication/tickets/create", token, body.dump());
        EXPECT_LT(r.status, 300) << r.body;
        return r.Json()["data"].value("ticketId", "");
    }
    // Runs the staff command in-process at the fixture's current time and returns its exit code: 0
    // when it was carried out, 1 when it was refused. The printed text is dropped, so tests that
    // check output use RunAdmin with their own streams.
    int Admin(const std::vector<std::string>& words) {
        std::ostringstream out, err;
        return server::admin::AdminTicket(*store, words, now.load(), out, err);
    }
    // Looks the ticket up by id alone, with no owner involved. The result is dereferenced
    // unchecked, so the id must belong to a stored ticket.
    server::store::Ticket support(const std::string& id) {
        return *server::store::Support(store->Database()).TicketById(id);
    }
    // Counts the rows of ticket_messages, not tickets. A ticket's description is stored as its
    // first message, so this one number grows both when a ticket is created and when a message is
    // added to an existing one.
    size_t StoredTickets() {
        return store->Database().With([](server::store::Tx& tx) {
            return tx.Query("SELECT COUNT(*) FROM ticket_messages").at(0).Int(0);
        });
    }

    uint16_t port = 0;
    server::store::NewUser asha, bilal;
};

TEST_F(SupportRoutes, ATicketIsReadAndAnsweredOnlyByItsOwnerAndTheStaff) {
    // Whatever the player types comes back as typed: quotes, SQL, markup, escapes, Devanagari.
    const std::string subject = "Refund'); DROP TABLE tickets;-- <b>₹50</b>";
    const std::string description = "पैसे नहीं मिले \"quoted\" \\n {\"json\": 1} %s $1";
    const std::string id = CreateTicket(asha.token, Json{{"subject", subject}, {"description", description}});
    ASSERT_FALSE(id.empty());

    Json list = Send("GET", "/api/v1/communication/tickets", asha.token).Json();
    ASSERT_EQ(list["success"], true);
    ASSERT_EQ(list["data"]["tickets"].size(), 1u);
    // This is a reference into list, so list must stay alive and unchanged while row is in use.
    const Json& row = list["data"]["tickets"][0];
    EXPECT_EQ(row["ticketId"], id);
    EXPECT_EQ(row["subject"], subject);
    EXPECT_EQ(row["description"], description);
    EXPECT_EQ(row["status"], "OPEN");
    // With no reply yet, the opening description counts as the latest message and the player as
    // its author.
    EXPECT_EQ(row["lastMessage"], description);
    EXPECT_EQ(row["lastMessageBy"], "user");
    EXPECT_EQ(Send("GET", "/api/v1/communication/tickets", bilal.token).Json()["data"]["tickets"].size(), 0u);

    // Bilal learns nothing from Asha's ticket id and cannot write to it.
    for (const auto& [method, path, body] :
         {std::tuple<std::string, std::string, std::optional<std::string>>{
              "GET", "/api/v1/communication/tickets/" + id, std::nullopt},
          {"POST", "/api/v1/communication/tickets/" + id + "/messages", R"({"message": "mine"})"}}) {
        const HttpReply r = Send(method, path, bilal.token, body);
        // The status is 404 and not 403, so the reply does not confirm that the id exists.
        EXPECT_EQ(r.status, 404) << method;
        EXPECT_EQ(r.Json()["success"], false);
        EXPECT_EQ(r.Json()["message"], "Ticket not found");
        EXPECT_EQ(r.body.find(subject), std::string::npos);
    }

    // The reply is written straight to the store while the backend is running; the GET below must
    // show it without a restart.
    ASSERT_EQ(Admin({"reply", id, "Sent again — check now."}), 0);
    ASSERT_LT(Send("POST", "/api/v1/communication/tickets/" + id + "/messages", asha.token,
                   Json{{"message", "Got it </b>"}}.dump())
                  .status,
              300);

    const Json one = Send("GET", "/api/v1/communication/tickets/" + id, asha.token).Json();
    ASSERT_EQ(one["success"], true);
    const Json& messages = one["data"]["messages"];
    // The three are the description that opened the ticket, the staff's reply and Asha's answer,
    // in that order.
    ASSERT_EQ(messages.size(), 3u);
    // The second value of each pair is the expected isInternal, which is true only for the staff's
    // text.
    const std::pair<std::string, bool> expected[] = {
        {description, false}, {"Sent again — check now.", true}, {"Got it </b>", false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i]["message"], expected[i].first) << i;
        EXPECT_EQ(messages[i]["isInternal"], expected[i].second) << i;
        // Nothing in this test moves the clock, so all three messages carry the same timestamp.
        // Their order therefore cannot come from the time alone.
        EXPECT_EQ(messages[i]["timestamp"], server::store::IsoTime(now.load())) << i;
    }
    // Asha wrote after the staff did, so the author shown in the list has to change back to user.
    EXPECT_EQ(Send("GET", "/api/v1/communication/tickets", asha.token)
                  .Json()["data"]["tickets"][0]["lastMessageBy"],
              "user");

    // Closed: the player is told so and nothing is added.
    ASSERT_EQ(Admin({"close", id}), 0);
    // Closing twice and replying to an unknown id both give exit code 1, so a repeated command is
    // reported and not silently accepted.
    EXPECT_EQ(Admin({"close", id}), 1);
    EXPECT_EQ(Admin({"reply", "tk-none", "x"}), 1);
    const HttpReply late = Send("POST", "/api/v1/communication/tickets/" + id + "/messages", asha.token,
                                R"({"message": "one more"})");
    // The owner gets 409 for a closed ticket, unlike the 404 a stranger gets: she may know that it
    // exists.
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.Json()["success"], false);
    EXPECT_EQ(
        Send("GET", "/api/v1/communication/tickets/" + id, asha.token).Json()["data"]["messages"].size(), 3u);
    EXPECT_EQ(Send("GET", "/api/v1/communication/tickets", asha.token).Json()["data"]["tickets"][0]["status"],
              "CLOSED");
}

// What a player typed reaches the operator's terminal without its control characters: an
// escape sequence in a subject cannot retitle or rewrite the staff's screen.
TEST_F(SupportRoutes, TheStaffReadsTheConversationWithoutControlCharacters) {
    // The subject holds an escape and a bell character, the description a newline and another
    // escape. In the literal, \x07 ends before H because H is not a hex digit; a following letter
    // from A to F would be read as part of the escape.
    const std::string id = CreateTicket(
        asha.token, Json{{"subject", "\x1b]0;owned\x07Hi"}, {"description", "line one\nline\x1b[2J two"}});
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"ticket", "list"}, {"ticket", "show", id}}) {
        // New streams for each command keep the output of the list from satisfying the checks
        // meant for show.
        std::ostringstream out, err;
        server::admin::AdminCall call{*store, dir, out, err};
        ASSERT_EQ(server::admin::RunAdmin(words, call), 0) << err.str();
        EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find('\x07'), std::string::npos) << out.str();
        // Each control character becomes one question mark and the printable rest stays: escape,
        // "]0;owned", bell, "Hi" is printed as "?]0;owned?Hi".
        EXPECT_NE(out.str().find("?]0;owned?Hi"), std::string::npos) << out.str();
    }
    std::ostringstream out, err;
    server::admin::AdminCall call{*store, dir, out, err};
    ASSERT_EQ(server::admin::RunAdmin({"ticket", "show", id}, call), 0);
    // A newline inside a message is replaced too, so the player's text cannot start a line of its
    // own in the output.
    EXPECT_NE(out.str().find("line one?line?[2J two"), std::string::npos) << out.str();
    // Exit codes tell two mistakes apart: a reply of blanks only is refused with 1, while a
    // command with the text argument missing gives 2.
    EXPECT_EQ(server::admin::RunAdmin({"ticket", "reply", id, "  "}, call), 1);
    EXPECT_EQ(server::admin::RunAdmin({"ticket", "reply", id}, call), 2);
    EXPECT_EQ(server::admin::RunAdmin({"ticket", "reply", id, "Done."}, call), 0);
    EXPECT_EQ(support(id).messages.back().text, "Done.");
}

// One refused request: the body to send, the route that gets it and the status expected back.
struct BadBody {
    // Becomes the last part of the generated test name, so it must be unique within the suite and
    // use only letters, digits and underscores.
    const char* name;
    const char* route; // "create" or "message"
    std::string body;
    int status;
};

// Adds the parameter to the fixture, so SetUp runs anew for each bad body and one case cannot
// disturb the next.
class SupportBadBodies : public SupportRoutes, public testing::WithParamInterface<BadBody> {};

TEST_P(SupportBadBodies, AreRefusedWithAMessageAndKeepNothing) {
    // A valid ticket comes first, so that the message route has a real target and a refusal there
    // can only be due to the body.
    const std::string id = CreateTicket(asha.token, Json{{"subject", "s"}, {"description", "d"}});
    // Must be counted after the ticket above is created, or its own opening message would look
    // like something the bad request left behind.
    const size_t before = StoredTickets();
    const std::string path = std::string(GetParam().route) == "create"
                                 ? "/api/v1/communication/tickets/create"
                                 : "/api/v1/communication/tickets/" + id + "/messages";
    const HttpReply r = Send("POST", path, asha.token, GetParam().body);
    EXPECT_EQ(r.status, GetParam().status) << r.body;
    const Json j = r.Json();
    // Stops here if the reply is not an object, since the lookups below need one.
    ASSERT_TRUE(j.is_object()) << r.body;
    EXPECT_EQ(j["success"], false);
    EXPECT_FALSE(j.value("message", "").empty());
    EXPECT_EQ(StoredTickets(), before);
}

// Plain ASCII, so bytes and characters agree: 121 for the subject and 2001 for the text are
// lengths the routes must refuse.
const std::string LONG_SUBJECT(121, 's');
const std::string LONG_TEXT = std::string(2000, 'x') + "y";

// The cases cover unparsable text, a wrong top-level type, missing fields, wrong field types,
// blank text and excess length. In nulInText the raw string holds the JSON escape, so the NUL
// appears only once the body is parsed. The body of hugeBody also lacks a description, yet 413 is
// expected, so the size check has to come before the field checks.
INSTANTIATE_TEST_SUITE_P(
    Tickets, SupportBadBodies,
    testing::Values(BadBody{"notJson", "create", "{subject:", 400}, BadBody{"array", "create", "[]", 400},
                    BadBody{"noSubject", "create", R"({"description": "d"})", 400},
                    BadBody{"noDescription", "create", R"({"subject": "s"})", 400},
                    BadBody{"subjectNumber", "create", R"({"subject": 5, "description": "d"})", 400},
                    BadBody{"subjectObject", "create", R"({"subject": {"$ne": ""}, "description": "d"})",
                            400},
                    BadBody{"blankSubject", "create", R"({"subject": "  \n", "description": "d"})", 400},
                    BadBody{"subjectTooLong", "create",
                            Json{{"subject", LONG_SUBJECT}, {"description", "d"}}.dump(), 400},
                    BadBody{"descriptionTooLong", "create",
                            Json{{"subject", "s"}, {"description", LONG_TEXT}}.dump(), 400},
                    BadBody{"nulInText", "create", R"({"subject": "a\u0000b", "description": "d"})", 400},
                    BadBody{"hugeBody", "create", Json{{"subject", std::string(200'000, 'a')}}.dump(), 413},
                    BadBody{"noMessage", "message", "{}", 400},
                    BadBody{"messageNull", "message", R"({"message": null})", 400},
                    BadBody{"messageArray", "message", R"({"message": ["a"]})", 400},
                    BadBody{"emptyMessage", "message", R"({"message": ""})", 400},
                    BadBody{"messageTooLong", "message", Json{{"message", LONG_TEXT}}.dump(), 400}),
    [](const testing::TestParamInfo<BadBody>& p) { return std::string(p.param.name); });

struct Route {
    const char* method;
    const char* path;
};
// The ticket tk00 is never created. The token must be checked before the ticket is looked up,
// otherwise these paths would answer 404 and not 401. A new route that needs a login belongs in
// this list.
const Route ROUTES[] = {{"GET", "/api/v1/communication/tickets"},
                        {"POST", "/api/v1/communication/tickets/create"},
                        {"GET", "/api/v1/communication/tickets/tk00"},
                        {"POST", "/api/v1/communication/tickets/tk00/messages"},
                        {"GET", "/api/v1/referralSystem/getReferralStats"},
                        {"GET", "/api/v1/member/getGameHistoryDetails"},
                        {"GET", "/api/v1/member/getWinHis"},
                        {"POST", "/api/v1/member/getleaderboard"},
                        {"GET", "/api/v1/member/getAllTournaments"}};

// Three tokens are tried on each route: an empty one, an unknown one of 64 characters, and Asha's
// real token with one character added, which fails only if the whole token is compared.
TEST_F(SupportRoutes, EveryRouteWantsAKnownToken) {
    for (const Route& route : ROUTES)
        for (const std::string& token : {std::string(), std::string(64, 'a'), asha.token + "x"}) {
            // This body has the fields of both ticket routes, so a refusal cannot be put down to a
            // missing one.
            std::optional<std::string> body;
            if (std::string(route.method) == "POST")
                body = R"({"subject": "s", "description": "d", "message": "m"})";
            const HttpReply r = Send(route.method, route.path, token, body);
            EXPECT_EQ(r.status, 401) << route.path << " token " << token.size();
            EXPECT_EQ(r.Json()["success"], false) << route.path;
        }
    // This test creates no ticket itself, so any row here would have come from a request that was
    // refused.
    EXPECT_EQ(StoredTickets(), 0u);
}

TEST_F(SupportRoutes, HistoryTotalsLeaderboardAndTournamentsReadTheRecordedResults) {
    // This local object hides the fixture's support() method for the rest of the test.
    server::store::Support support(store->Database());
    const int64_t day = 86'400'000;
    // The values are room, slot, mode, number of players, entry fee and finishing time, then user,
    // place and prize for each finisher. Money is in hundredths: the fee of 1000 is 10.0 in a
    // reply.
    support.Record({"r1",
                    "classic-2-10",
                    "classic",
                    2,
                    1000,
                    now - 2 * day,
                    {{asha.user.id, 1, 1800}, {bilal.user.id, 2, 0}}});
    // Twenty days back puts this result outside the leaderboard's default period but inside the
    // month, which is what separates the cases below.
    support.Record({"r2",
                    "timer-2-20",
                    "timer",
                    2,
                    2000,
                    now - 20 * day,
                    {{bilal.user.id, 1, 3600}, {asha.user.id, 2, 0}}});

    const Json history = Send("GET", "/api/v1/member/getGameHistoryDetails", asha.token).Json();
    ASSERT_EQ(history["success"], true);
    ASSERT_EQ(history["history"].size(), 2u);
    // The history is newest first, so r1 from two days ago comes before r2.
    const Json& won = history["history"][0];
    EXPECT_EQ(won["game"], "Classic (2 players)");
    // A win shows the whole prize without taking off the fee: 1800 becomes 18.0. A loss shows the
    // fee as a negative amount, so the 2000 paid for r2 becomes -20.0.
    EXPECT_EQ(won["amount"], 18.0);
    EXPECT_EQ(won["isWin"], true);
    EXPECT_EQ(won["date"], server::store::IsoTime(now - 2 * day));
    EXPECT_EQ(won["category"], "");
    const Json& lost = history["history"][1];
    EXPECT_EQ(lost["game"], "Timer (2 players)");
    EXPECT_EQ(lost["amount"], -20.0);
    EXPECT_EQ(lost["isWin"], false);

    const Json totals = Send("GET", "/api/v1/member/getWinHis", asha.token).Json();
    EXPECT_EQ(totals["profile"]["totalPlayGame"], 2);
    EXPECT_EQ(totals["profile"]["totalWinGame"], 1);

    struct Case {
        std::string body;
        std::vector<std::pair<std::string, double>> expected;
    };
    // With no period given, only Asha's win two days ago counts. A month also takes in Bilal's
    // 3600 from twenty days ago and puts him first, and a day reaches neither result, giving an
    // empty board and not an error.
    const Case periods[] = {{"{}", {{"Asha", 18.0}}},
                            {R"({"period": "month"})", {{"Bilal", 36.0}, {"Asha", 18.0}}},
                            {R"({"period": "day"})", {}}};
    for (const Case& c : periods) {
        const Json board = Send("POST", "/api/v1/member/getleaderboard", asha.token, c.body).Json();
        ASSERT_EQ(board["leaderboard"].size(), c.expected.size()) << c.body;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(board["leaderboard"][i]["userName"], c.expected[i].first) << c.body;
            EXPECT_EQ(board["leaderboard"][i]["totalWinnings"], c.expected[i].second) << c.body;
            EXPECT_EQ(board["leaderboard"][i]["rank"], i + 1) << c.body;
        }
    }
    // A period that is not a known word, or not a string at all, is refused with 400 and does not
    // fall back to the default.
    EXPECT_EQ(Send("POST", "/api/v1/member/getleaderboard", asha.token, R"({"period": "1 OR 1=1"})").status,
              400);
    EXPECT_EQ(Send("POST", "/api/v1/member/getleaderboard", asha.token, R"({"period": 7})").status, 400);

    const Json tournaments = Send("GET", "/api/v1/member/getAllTournaments", asha.token).Json();
    ASSERT_TRUE(tournaments["message"].is_string());
    // Compared with the store's own list, so changing the number of seeded tournaments does not
    // break this test.
    ASSERT_EQ(tournaments["tournaments"].size(), support.Tournaments().size());
    for (const Json& t : tournaments["tournaments"]) {
        EXPECT_TRUE(t["_id"].is_string());
        EXPECT_TRUE(t["title"].is_string());
        EXPECT_TRUE(t["entryFee"].is_number());
        EXPECT_TRUE(t["winningAmount"].is_number());
    }

    // Bilal applies Asha's code: her statistics count him; no reward is paid by default.
    const std::string code = accounts->ProfileOf(asha.user.id, now / 1000)->referCode;
    ASSERT_FALSE(code.empty());
    // The account calls take seconds while now is in milliseconds, hence the division by 1000.
    ASSERT_EQ(accounts->ApplyReferCode(bilal.user.id, code, now / 1000), server::store::ReferResult::Applied);
    const Json referral = Send("GET", "/api/v1/referralSystem/getReferralStats", asha.token).Json();
    EXPECT_EQ(referral["success"], true);
    EXPECT_EQ(referral["stats"]["referralCode"], code);
    // The count and the earnings are separate: one applied code gives 1 referral even though 0.0
    // was paid for it.
    EXPECT_EQ(referral["stats"]["totalReferrals"], 1);
    EXPECT_EQ(referral["stats"]["totalEarnings"], 0.0);
    EXPECT_EQ(
        Send("GET", "/api/v1/referralSystem/getReferralStats", bilal.token).Json()["stats"]["totalReferrals"],
        0);
}

} // namespace
