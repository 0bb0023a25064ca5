// The route table without sockets: which route a path reaches when literal and {name}
// segments compete, what a {name} segment carries, and the status when none fits.
#include "backend/router.h"

#include <gtest/gtest.h>

namespace {

using server::backend::Call;
using server::backend::Json;
using server::backend::Request;
using server::backend::Response;
using server::backend::Router;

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
    router.Add("POST", base + "/create", [](const Call& c) { return Named("create", c); });
    router.Add("GET", base + "/{id}", [](const Call& c) { return Named("one", c); });
    router.Add("POST", base + "/{id}/messages", [](const Call& c) { return Named("post", c); });
    struct Case {
        std::string method, path;
        int status;
        Json route; // the route's name, or null
        Json params;
    };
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

} // namespace
