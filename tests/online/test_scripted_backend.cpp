// The scripted game server as the backend too: its "http" table answers REST requests on the
// game server's own port (the app finds the game server at the backend's address), and a
// connection that was answered over HTTP can still upgrade.
#include "scripted_game_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using engine::Json;
using ruvi_test::ScriptedGameServer;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// Entries that share a method and path are used in table order. The first profile entry has
// "times" 2, so posts 1 and 2 get 100 and later ones get 90 from the entry without a limit. The
// single step completes only when player "a" sends join-game, which needs a WebSocket link.
const Json SCRIPT = Json::parse(R"({
  "users": [{"token": "tok-a", "userId": "u-a", "socketId": "a"}],
  "http": [
    {"method": "POST", "path": "/api/v1/member/getprofile", "reply": {"amount": 100}, "times": 2},
    {"method": "POST", "path": "/api/v1/member/getprofile", "reply": {"amount": 90}},
    {"method": "POST", "path": "/api/v1/auth/verifyOtp", "status": 401, "reply": {"message": "Invalid OTP"}},
    {"method": "GET", "path": "/api/v1/app/online-stats", "reply": "{\"success\":true}"}
  ],
  "steps": [{"await": "join-game", "from": "a"}]
})");

TEST(ScriptedBackend, RepliesInTableOrderWithTheirTimesStatusesAndAnUnknownPathRefused) {
    ScriptedGameServer server(SCRIPT);
    httplib::Client client("127.0.0.1", server.Port());
    client.set_keep_alive(true); // one connection: each answer must leave it ready for the next
    std::vector<std::pair<int, int>> got;
    // Two posts use up the limited entry, and two more show that the entry after it does not run
    // out.
    for (int i = 0; i < 4; ++i) {
        auto r = client.Post("/api/v1/member/getprofile", "{}", "application/json");
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        // An object reply without an amount is recorded as 0, so it fails the comparison below
        // instead of throwing here.
        got.emplace_back(r->status, Json::parse(r->body).value("amount", 0));
    }
    const std::vector<std::pair<int, int>> expected{{200, 100}, {200, 100}, {200, 90}, {200, 90}};
    EXPECT_EQ(got, expected) << "two answers of the first entry, then the next entry for good";
    auto refused = client.Post("/api/v1/auth/verifyOtp", R"({"otpValue":"1"})", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    EXPECT_EQ(Json::parse(refused->body)["message"], "Invalid OTP");
    auto stats = client.Get("/api/v1/app/online-stats?from=home");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->body, R"({"success":true})")
        << "a text reply goes as it stands; the query is not the path";
    // This path is in the table, but only for POST, so the 404 shows that the method is part of
    // the match.
    auto wrongMethod = client.Get("/api/v1/member/getprofile");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 404);

    // Four profile posts, the OTP post, the stats GET and the refused GET make 7, in order of
    // arrival, so index 4 is the OTP post and index 6 the refusal. Refused requests are recorded
    // too.
    const auto seen = server.HttpRequests();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[4].body, R"({"otpValue":"1"})");
    EXPECT_EQ(seen[5].target, "/api/v1/app/online-stats?from=home");
    EXPECT_EQ(seen[6].status, 404);
}

TEST(ScriptedBackend, AConnectionAnsweredOverHttpUpgradesToThePlayersLink) {
    ScriptedGameServer server(SCRIPT);
    boost::asio::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.Port())});
    // A server that stops reading fails the test instead of hanging it.
    const timeval limit{5, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    beast::flat_buffer buffer;
    http::request<http::string_body> req{http::verb::post, "/api/v1/member/getprofile", 11};
    req.set(http::field::host, "127.0.0.1");
    req.body() = "{}";
    // Sets Content-Length from the body, so it has to come after the body is filled in.
    req.prepare_payload();
    http::write(socket, req);
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    EXPECT_EQ(res.result_int(), 200);

    // The WebSocket stream takes over the same TCP connection that carried the POST; socket must
    // not be used after the move.
    beast::websocket::stream<tcp::socket> ws(std::move(socket));
    // The decorator adds the header to the upgrade request. The token is that of user "u-a" in the
    // script, hence the socket id "a" in the greeting.
    ws.set_option(beast::websocket::stream_base::decorator(
        [](beast::websocket::request_type& r) { r.set(http::field::authorization, "Bearer tok-a"); }));
    ws.handshake("127.0.0.1", "/ludo-velmor-game");
    beast::flat_buffer frame;
    ws.read(frame);
    EXPECT_EQ(Json::parse(beast::buffers_to_string(frame.data())),
              (Json{{"event", "player-id"}, {"id", "a"}}));
    ws.write(boost::asio::buffer(std::string(R"(join-game,{"slotId":"s1"})")));
    // The write returns before the server has handled the frame, so this polls for up to 200 x 5
    // ms, about one second.
    for (int i = 0; i < 200 && !server.Finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(server.Finished());
    ws.close(beast::websocket::close_code::normal);
}

// Each entry breaks one thing: no method, a status that is not three digits, or zero uses.
TEST(ScriptedBackend, AnHttpEntryThatCannotBeAnsweredIsRefusedWithTheScript) {
    for (const char* entry : {R"({"path": "/x"})", R"({"method": "GET", "path": "/x", "status": 42})",
                              R"({"method": "GET", "path": "/x", "times": 0})"}) {
        // Only the table is replaced in a copy; the rest is the script the other tests start with,
        // so the entry alone causes the throw.
        Json script = SCRIPT;
        script["http"] = Json::array({Json::parse(entry)});
        // The braces matter: with parentheses the statement would declare a new variable named
        // script instead of constructing a server from it.
        EXPECT_THROW(ScriptedGameServer{script}, std::invalid_argument) << entry;
    }
}

} // namespace
