// The route table without sockets: which route a path reaches when literal and {name}
// segments compete, what a {name} segment carries (and that one which is not UTF-8 or holds
// NUL reaches no route), the status when none fits, and how a body is read: a member named
// twice refused at any depth, numbers kept as the client wrote them.
#include "backend/router.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using server::backend::Call;
using server::backend::Json;
using server::backend::Request;
using server::backend::Response;
using server::backend::Router;

// Drives a bare router with handlers that send back what they were given, so the response shows
// what the router decided and decoded. Each test registers its routes, runs a table of requests
// through Handle and compares the status and the JSON body with the row. A null or empty
// expectation in a row marks a request that must be refused. Some handlers echo the whole body,
// others the route's name and its parameters or the text of single numbers.
Response EchoBody(const Call& call) {
    return Response::FromJson(Json{{"body", call.Body()}});
}

// The name comes from the lambda that registered the route, so a test can tell which of several
// fitting routes was reached, and not only that one was.
Response Named(const std::string& name, const Call& call) {
    Json params = Json::object();
    for (const auto& [k, v] : call.params)
        params[k] = v;
    return Response::FromJson(Json{{"route", name}, {"params", params}});
}

TEST(Router, ALiteralSegmentBeatsAParameterAndParametersAreDecoded) {
    Router router;
    const std::string base = "/api/v1/communication/tickets";
    router.Add("GET", base, [](const Call& c) { return Named("list", c); });
    // Registered for POST only, while the {id} route below is for GET; the rows for "/create"
    // depend on that difference.
    router.Add("POST", base + "/create", [](const Call& c) { return Named("create", c); });
    router.Add("GET", base + "/{id}", [](const Call& c) { return Named("one", c); });
    router.Add("POST", base + "/{id}/messages", [](const Call& c) { return Named("post", c); });
    struct Case {
        std::string method, path;
        int status;
        Json route; // the route's name, or null
        Json params;
    };
    // A literal wins only within its own method: GET on "/create" falls to {id} with the id
    // "create". "t%2F1" must be split into segments before it is decoded; decoded first, it would
    // be two segments and miss the route. A path that fits under another method is 405, one that
    // fits nowhere is 404, and a broken escape such as "%zz" is 404 too and not passed on as text.
    // Methods match in lower case as well.
    const Case cases[] = {
        {"GET", base, 200, "list", Json::object()},
        {"GET", base + "/", 200, "list", Json::object()},
        {"POST", base + "/create", 200, "create", Json::object()},
        {"GET", base + "/create", 200, "one", {{"id", "create"}}},
        {"GET", base + "/t%2F1", 200, "one", {{"id", "t/1"}}},
        {"post", base + "/t7/messages", 200, "post", {{"id", "t7"}}},
        {"GET", base + "/t7/messages", 405, nullptr, nullptr},
        {"GET", base + "/t7/messages/x", 404, nullptr, nullptr},
        {"GET", base + "/bad%zz", 404, nullptr, nullptr},
        {"DELETE", base, 405, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Request req;
        req.method = c.method;
        req.path = c.path;
        const Response r = router.Handle(req);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << " " << r.body;
        const Json body = Json::parse(r.body);
        if (c.route.is_null()) {
            EXPECT_EQ(body["success"], false) << c.path;
        } else {
            EXPECT_EQ(body["route"], c.route) << c.path;
            EXPECT_EQ(body["params"], c.params) << c.path;
        }
    }
}

TEST(Router, AParameterThatIsNotUtf8OrHoldsNulReachesNoRoute) {
    Router router;
    router.Add("GET", "/tickets/{id}", [](const Call& c) { return Named("one", c); });
    struct Case {
        const char* what;
        std::string segment;
        Json id; // null: 404
    };
    // The check has to look at the decoded bytes, since a bad byte may come escaped or raw.
    // "%E2%82" is the rupee sign without its last byte, B9; "%C0%AF" spells "/" in two bytes where
    // one is enough; "%F4%90%80%80" would be U+110000, one past the last code point. The last four
    // rows keep the check from being too strict: three-byte and four-byte characters and an
    // escaped slash must arrive whole.
    const Case cases[] = {
        {"NUL", "%00", nullptr},
        {"NUL inside", "t1%00x", nullptr},
        {"a lone continuation byte", "%80", nullptr},
        {"an invalid byte", "%FF", nullptr},
        {"a raw invalid byte", "t\xff", nullptr},
        {"a cut-off sequence", "%E2%82", nullptr},
        {"a lead without its continuation", "%C3%28", nullptr},
        {"an overlong slash", "%C0%AF", nullptr},
        {"a surrogate", "%ED%A0%80", nullptr},
        {"past U+10FFFF", "%F4%90%80%80", nullptr},
        {"the rupee sign", "%E2%82%B9", "\u20b9"},
        {"a raw Devanagari letter", "\xe0\xa4\x85", "\u0905"},
        {"an astral character", "%F0%9F%8E%B2", "\U0001F3B2"},
        {"an escaped slash", "a%2Fb", "a/b"},
    };
    for (const Case& c : cases) {
        Request req;
        req.method = "GET";
        // The segment is put in as it stands, without escaping, so the raw bytes of some rows
        // reach the router unchanged.
        req.path = "/tickets/" + c.segment;
        const Response r = router.Handle(req);
        // Parsed before the status is looked at, so a refusal too must have a JSON body, even when
        // the path held invalid bytes.
        const Json body = Json::parse(r.body);
        if (c.id.is_null()) {
            EXPECT_EQ(r.status, 404) << c.what << ": " << r.body;
            EXPECT_EQ(body["success"], false) << c.what;
        } else {
            EXPECT_EQ(r.status, 200) << c.what << ": " << r.body;
            EXPECT_EQ(body["params"]["id"], c.id) << c.what;
        }
    }
}

TEST(Router, ABodyWithAMemberNamedTwiceIsRefusedAtAnyDepth) {
    Router router;
    router.Add("POST", "/echo", EchoBody);
    struct Case {
        const char* what;
        std::string body;
        std::string named; // empty: the body is taken
    };
    const Case cases[] = {
        {"at the top", R"({"amount":10,"amount":49999})", "\"amount\" appears twice"},
        {"the same value twice", R"({"a":1,"a":1})", "\"a\" appears twice"},
        {"the same name escaped", R"({"amount":10,"\u0061mount":49999})", "\"amount\" appears twice"},
        {"in an object", R"({"paymentDetails":{"transactionId":"A","transactionId":"B"}})",
         "\"paymentDetails.transactionId\" appears twice"},
        {"in an array", R"({"list":[{"k":1},{"k":1,"k":2}]})", "\"list[1].k\" appears twice"},
        {"deep down", R"({"a":[[{"b":{"c":1,"c":2}}]]})", "\"a[0][0].b.c\" appears twice"},
        {"one name in two objects", R"({"a":{"k":1},"b":{"k":2},"k":3})", ""},
        {"names that differ in case", R"({"amount":1,"Amount":2})", ""},
        {"a name and its value", R"({"k":"k"})", ""},
    };
    for (const Case& c : cases) {
        Request req;
        req.method = "POST";
        req.path = "/echo";
        req.body = c.body;
        const Response r = router.Handle(req);
        const Json body = Json::parse(r.body);
        if (c.named.empty()) {
            EXPECT_EQ(r.status, 200) << c.what << ": " << r.body;
            // What the handler read is the body as sent, members in their order.
            EXPECT_EQ(body["body"].dump(), Json::parse(c.body).dump()) << c.what;
        } else {
            EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
            // Rows hold only the changing front of the message; the ending is the same for each
            // refusal.
            EXPECT_EQ(body["message"], c.named + " in the request body") << c.what;
        }
    }
    // Broken JSON and other shapes keep their messages.
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {R"({"a":1,)", "The request body is not valid JSON"},
             {R"({"a":1} x)", "The request body is not valid JSON"},
             {R"({"a":1e400})", "The request body is not valid JSON"},
             {"[1,2]", "The request body must be a JSON object"}}) {
        // 1e400 follows the JSON grammar but is too large for a double, and it gets the same
        // message as broken syntax. Text after a complete object is refused as well. An array
        // parses, so it gets a message of its own.
        Request req;
        req.method = "POST";
        req.path = "/echo";
        req.body = text;
        const Response r = router.Handle(req);
        EXPECT_EQ(r.status, 400) << text;
        EXPECT_EQ(Json::parse(r.body)["message"], message) << text;
    }
}

TEST(Router, ANumberIsReadAsTheClientWroteIt) {
    Router router;
    // The paths are JSON Pointers: "/nested/list/1" is the second element of the list, and "~1"
    // stands for a slash inside a name, so "/a~1b" reads the member "a/b".
    router.Add("POST", "/number", [](const Call& call) {
        Json texts = Json::object();
        for (const char* pointer : {"/amount", "/nested/list/1", "/a~1b", "/name", "/missing"}) {
            const auto text = call.NumberText(pointer);
            // No number at that place becomes JSON null, which the rows can tell apart from any
            // text.
            texts[pointer] = text ? Json(*text) : Json(nullptr);
        }
        return Response::FromJson(texts);
    });
    struct Case {
        std::string amount; // as written in the body
        Json expected;      // what NumberText gives
    };
    // The text must survive as typed: read through a double, "100.50" would lose its last zero and
    // "1e2" its exponent. 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit
    // integer holds. "-0" is the one row whose text changes, to "0". A quoted number or a boolean
    // is not a number and gives nothing.
    const Case cases[] = {
        {"99.999999", "99.999999"},
        {"100.50", "100.50"},
        {"1e2", "1e2"},
        {"1.25E+2", "1.25E+2"},
        {"250", "250"},
        {"-0", "0"},
        {"-12", "-12"},
        {"0.000", "0.000"},
        {"18446744073709551616", "18446744073709551616"},
        {"\"12.5\"", nullptr},
        {"true", nullptr},
    };
    for (const Case& c : cases) {
        Request req;
        req.method = "POST";
        req.path = "/number";
        // The amount is pasted in without quotes, so the row for a string brings its own. The rest
        // of the body stays the same, and its numbers must read right whatever form the amount
        // before them has.
        req.body = R"({"amount":)" + c.amount + R"(,"nested":{"list":[1.0,2.50]},"a/b":3.10,"name":"x"})";
        const Response r = router.Handle(req);
        ASSERT_EQ(r.status, 200) << r.body;
        const Json texts = Json::parse(r.body);
        EXPECT_EQ(texts["/amount"], c.expected) << c.amount;
        EXPECT_EQ(texts["/nested/list/1"], "2.50") << c.amount;
        EXPECT_EQ(texts["/a~1b"], "3.10") << c.amount;
        EXPECT_EQ(texts["/name"], nullptr) << c.amount;
        EXPECT_EQ(texts["/missing"], nullptr) << c.amount;
    }
}

} // namespace
