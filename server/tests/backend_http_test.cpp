// The REST backend over real HTTP on 127.0.0.1, in the game server's listener: the one error
// shape for every way a request can be wrong, the roles of a listener, the operator settings
// read while running, the honest online count, the banner pictures it serves itself, and TLS.
#include "backend_fixture.h"
#include "http_client.h"
#include "test_certificate.h"
#include "ws_client.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using server::backend::Call;
using server::backend::HttpError;
using server::backend::Json;
using server::backend::Response;
using server::testing::Http;
using server::testing::HttpCall;
using server::testing::HttpClient;
using server::testing::HttpReply;
namespace asio = boost::asio;
namespace beast = boost::beast;

// A 1 by 1 PNG, byte for byte.
std::string TinyPng() {
    // The bytes are unsigned because values such as 0x89 do not fit a signed char, where brace
    // initialisation would refuse the narrowing.
    static const unsigned char PNG[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
        0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the ninth byte is zero: built from the pointer alone, the
    // string would end after eight bytes.
    return std::string(reinterpret_cast<const char*>(PNG), sizeof PNG);
}

// Adds one signed-in user and two test routes to the fixture. It starts no listener: each test
// calls Start itself, after choosing the role, the TLS options or the files it needs.
class BackendHttpTest : public server::testing::BackendFixture {
protected:
    // The base SetUp must come first, since it opens the store that AddUser writes to and fills
    // the router these routes join. The routes are in place before any test starts a listener on
    // that router.
    void SetUp() override {
        BackendFixture::SetUp();
        asha = store->AddUser("Asha", 5000, false);
        // A member route that reads a bounded text and a path parameter, and one that fails.
        router.Add(
            "POST", "/api/v1/test/echo/{id}",
            [](const Call& call) {
                // The limit of 8 is what the "too long" case leans on: "Ashabilal9" has 10
                // characters and is refused, "Asha" has 4 and passes. The user comes from the
                // token, not from the body, so the reply also shows whom the request was signed in
                // as.
                return Response::FromJson(Json{{"success", true},
                                               {"id", call.params.at("id")},
                                               {"user", call.userId},
                                               {"name", call.String("name", 8)}});
            },
            server::backend::Access::Member);
        // The exception text stands for an internal detail. The error test looks for it in the log
        // and checks that the reply does not carry it.
        router.Add("GET", "/api/v1/test/fails",
                   [](const Call&) -> Response { throw std::runtime_error("disk on fire at /var/x"); });
    }
    // Needs the banners folder that the base SetUp creates. The stream is a temporary, so the file
    // is flushed and closed when the statement ends and a request made next sees all of it.
    void PutFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / "banners" / name, std::ios::binary) << bytes;
    }
    server::store::NewUser asha;
};

// Sends a table of bad requests, each wrong in one way, and holds every reply to the same shape. A
// new kind of refusal needs only a new row.
TEST_F(BackendHttpTest, EveryWrongRequestGetsTheOneErrorShapeWithItsStatus) {
    const uint16_t port = Start();
    const std::string echo = "/api/v1/test/echo/t1";
    struct Case {
        const char* what;
        HttpCall call;
        int status;
        std::string message; // a part of "message"
    };
    // Each call lists method, path, body, token and extra headers. Most rows carry a good token so
    // that the fault under test, not a missing sign-in, decides the status; the rows about tokens
    // change just that. The forged token is a real one with a character added.
    const Case cases[] = {
        {"not JSON", {"POST", echo, "{\"name\":", asha.token}, 400, "not valid JSON"},
        {"not an object", {"POST", echo, "[\"Asha\"]", asha.token}, 400, "must be a JSON object"},
        {"wrong type",
         {"POST", echo, R"({"name":7})", asha.token},
         400,
         "\"name\" must be a text, not a number"},
        {"missing member", {"POST", echo, R"({"nom":"Asha"})", asha.token}, 400, "\"name\" is missing"},
        {"too long", {"POST", echo, R"({"name":"Ashabilal9"})", asha.token}, 400, "longer than 8"},
        {"no token", {"POST", echo, R"({"name":"Asha"})", ""}, 401, "Sign in first"},
        {"forged token", {"POST", echo, R"({"name":"Asha"})", asha.token + "0"}, 401, "sign in again"},
        {"unknown path", {"GET", "/api/v1/nothing/here", std::nullopt, asha.token}, 404, "Not found"},
        {"wrong method", {"GET", echo, std::nullopt, asha.token}, 405, "GET is not allowed"},
        {"huge body", {"POST", echo, std::string(1 << 20, ' '), asha.token}, 413, "too large"},
        {"huge headers",
         {"GET", "/api/v1/app/app-config", std::nullopt, "", {{"X-Pad", std::string(9000, 'x')}}},
         431,
         "headers are too large"},
        {"a failing handler", {"GET", "/api/v1/test/fails"}, 500, "Something went wrong on our side"},
    };
    for (const Case& c : cases) {
        const HttpReply r = Http(port, c.call);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.Header("Content-Type"), "application/json") << c.what;
        const Json body = r.Json();
        // The expected object is built from the reply's own message, so equality proves that
        // success is false and that no other member is present. A reply without a message fails
        // too, as the expected object always has one. The wording is checked on its own next.
        EXPECT_EQ(body, (Json{{"success", false}, {"message", body.value("message", "")}})) << c.what;
        EXPECT_NE(body.value("message", "").find(c.message), std::string::npos) << c.what << ": " << r.body;
    }
    // The detail of a failure stays in the log; the client sees only the error's id, which the
    // log line carries too.
    const Json failed = Http(port, {"GET", "/api/v1/test/fails"}).Json();
    // Searches the whole serialised reply, so the detail would be found in whichever member it
    // leaked.
    EXPECT_EQ(failed.dump().find("disk on fire"), std::string::npos);
    const std::string message = failed["message"];
    // Skips the six characters of "error " and takes the eight after them as the id. The log check
    // below then ties this very reply to its log line, not just to some failure with the same
    // text.
    const std::string id = message.substr(message.find("error ") + 6, 8);
    EXPECT_TRUE(Logged("(error " + id + "): disk on fire at /var/x"));
    // The echo path is registered for POST alone, so Allow names just that. The request carries no
    // token: the header is given to a caller who has not signed in.
    EXPECT_EQ(Http(port, {"GET", echo}).Header("Allow"), "POST");

    // The same route answers when nothing is wrong, with the path parameter and the user.
    const Json ok = Http(port, {"POST", "/api/v1/test/echo/a%20b", R"({"name":"Asha"})", asha.token}).Json();
    // The id arrives as "a%20b" and must reach the handler decoded, as "a b".
    EXPECT_EQ(ok, (Json{{"success", true}, {"id", "a b"}, {"user", asha.user.id}, {"name", "Asha"}}));
}

// One HttpClient holds one connection for the whole test, so the later requests also prove that
// the earlier replies left it usable.
TEST_F(BackendHttpTest, AKeptAliveConnectionCarriesRequestsUntilATooBigOneEndsIt) {
    const uint16_t port = Start();
    HttpClient client(port);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.Send({"GET", "/api/v1/app/app-config"}).status, 200) << i;
    // The body is 204800 opening braces, which is not valid JSON either. Getting 413 and not 400
    // shows that the size is judged before the text is parsed.
    EXPECT_EQ(client.Send({"POST", "/api/v1/test/echo/x", std::string(200 * 1024, '{'), asha.token}).status,
              413);
    // The connection cannot be reused after the refusal: what is left of the unread body would be
    // taken for the start of the next request.
    EXPECT_TRUE(client.ClosedByServer());
}

// Talks over a bare socket because the test has to stop between the headers and the body, and see
// the interim answer before it sends the rest.
TEST_F(BackendHttpTest, AClientThatWaitsToSendItsBodyIsAskedForIt) {
    const uint16_t port = Start();
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket sock(ioc);
    sock.connect({asio::ip::make_address("127.0.0.1"), port});
    const std::string body = R"({"name":"Asha"})";
    // The joined request is a temporary string that the buffer only points into. That holds here
    // because write blocks until everything is sent, and the temporary lives to the end of the
    // statement.
    asio::write(
        sock, asio::buffer("POST /api/v1/test/echo/up HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                           asha.token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nExpect: 100-continue\r\n\r\n"));
    std::string in;
    // read_until may read past the blank line, so the string can already hold the first bytes of
    // the final response.
    asio::read_until(sock, asio::dynamic_buffer(in), "\r\n\r\n");
    EXPECT_EQ(in.substr(0, in.find("\r\n")), "HTTP/1.1 100 Continue");
    // Drops the interim response with its blank line, 4 characters long, and keeps whatever
    // followed it.
    in.erase(0, in.find("\r\n\r\n") + 4);
    asio::write(sock, asio::buffer(body));
    boost::beast::flat_buffer buffer;
    // Hands the leftover bytes to the parser's buffer first. Without this, a final response that
    // had begun to arrive early would lose its start. With nothing left over, it commits zero
    // bytes.
    buffer.commit(asio::buffer_copy(buffer.prepare(in.size()), asio::buffer(in)));
    boost::beast::http::response<boost::beast::http::string_body> res;
    boost::beast::http::read(sock, buffer, res);
    EXPECT_EQ(res.result_int(), 200u);
    EXPECT_EQ(Json::parse(res.body())["name"], "Asha");
}

// Runs the three roles one after another on the same store and router, and asks each listener for
// an upgrade, a GET and a POST.
TEST_F(BackendHttpTest, EachRoleServesItsHalfOfTheListener) {
    struct Case {
        const char* role;
        int upgrade; // the status of a good upgrade to the game path
        int rest;    // the status of GET app-config
    };
    int roles = 0;
    for (const Case& c : {Case{"all", 101, 200}, Case{"backend", 404, 200}, Case{"game", 101, 404}}) {
        const uint16_t port = Start(c.role);
        // A backend listener answers the game path with 404, like any path it does not know, where
        // the other two switch protocols with 101.
        EXPECT_EQ(server::testing::UpgradeStatus(port, asha.token, "/ludo-velmor-game"), c.upgrade) << c.role;
        const HttpReply r = Http(port, {"GET", "/api/v1/app/app-config"});
        EXPECT_EQ(r.status, c.rest) << c.role;
        // A body changes nothing of that: a game listener reads it and answers 404 too.
        const std::string phone = "987654321" + std::to_string(++roles); // a phone per role
        EXPECT_EQ(Http(port, {"POST", "/api/v1/auth/sendOtp", Json{{"phoneNumber", phone}}.dump()}).status,
                  c.rest == 200 ? 200 : 404)
            << c.role;
        EXPECT_EQ(r.Json().value("success", false), c.rest == 200) << c.role << " " << r.body;
        // Stops this listener before the next Start. Start builds the new server before the
        // assignment drops the old one, so without the reset two servers would exist at once over
        // the same store.
        game.reset();
    }
}

TEST_F(BackendHttpTest, AppConfigFollowsTheSettingsFileWhileTheServerRuns) {
    const uint16_t port = Start();
    // No settings file has been written yet, so this reply shows the defaults: both switches off.
    const Json before = Http(port, {"GET", "/api/v1/app/app-config"}).Json();
    EXPECT_EQ(before["success"], true);
    EXPECT_EQ(before["config"]["maintenance"]["enabled"], false);
    EXPECT_EQ(before["config"]["forceUpdate"]["enabled"], false);

    WriteSettings(R"({"appName": "Ruvi Varnak", "appSubtitle": "Play fair",
        "maintenance": {"enabled": true, "message": "Back at 6"},
        "forceUpdate": {"enabled": true, "minVersion": "v1.2.0", "updateUrl": "https://example.org/app"}})");
    // The server has not been restarted since the file was written; the very next request must
    // show the new values.
    const Json config = Http(port, {"GET", "/api/v1/app/app-config"}).Json()["config"];
    EXPECT_EQ(config["appName"], "Ruvi Varnak");
    EXPECT_EQ(config["appSubtitle"], "Play fair");
    EXPECT_EQ(config["maintenance"], (Json{{"enabled", true}, {"message", "Back at 6"}}));
    EXPECT_EQ(config["forceUpdate"],
              (Json{{"enabled", true}, {"minVersion", "v1.2.0"}, {"updateUrl", "https://example.org/app"}}));

    // A broken file keeps what was read last, and says so.
    WriteSettings("{\"maintenance\": ");
    // The default is false, so true here can only come from the last good file. A broken file must
    // not fall back to the defaults, which would end the maintenance.
    EXPECT_EQ(Http(port, {"GET", "/api/v1/app/app-config"}).Json()["config"]["maintenance"]["enabled"], true);
    EXPECT_TRUE(Logged("is not a JSON object: kept the previous ones"));
}

// The count is read over HTTP and comes from the running game server through the fixture's
// presence functions, so real sockets have to open and close for it to move.
TEST_F(BackendHttpTest, OnlineStatsCountTheConnectedPlayersAsTheyAre) {
    const uint16_t port = Start();
    auto online = [&] {
        return Http(port, {"GET", "/api/v1/app/online-stats"}).Json()["stats"]["onlinePlayers"];
    };
    EXPECT_EQ(online(), 0);
    const auto bilal = store->AddUser("Bilal", 0, false);
    // Held by pointer so that the test can destroy this client, and with it the connection, while
    // the other one stays.
    auto a = std::make_unique<server::testing::WsClient>();
    server::testing::WsClient b;
    ASSERT_EQ(a->Connect(port, asha.token), 0);
    ASSERT_EQ(b.Connect(port, bilal.token), 0);
    // Both clients wait for the server's greeting before the count is read. A finished handshake
    // on the client's side alone need not mean that the server has counted the player.
    a->WaitFor("player-id");
    b.WaitFor("player-id");
    EXPECT_EQ(online(), 2);
    a.reset(); // the socket closes
    // The server notices the closed socket in its own time, so the count is polled for up to 5
    // seconds. The limit uses the real steady clock, because the fixture's clock stands still.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (online() != 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    // Asked once more after the loop, so that a timeout fails here and shows the count that was
    // reached.
    EXPECT_EQ(online(), 1);
    // Bilal is still connected but never joined a table: being online does not count as a game.
    EXPECT_EQ(Http(port, {"GET", "/api/v1/app/online-stats"}).Json()["stats"]["activeGames"], 0);
}

TEST_F(BackendHttpTest, BannersArePicturesTheBackendServesFromItsFolderAndNothingElse) {
    PutFile("b-welcome.png", TinyPng());
    // Only the opening bytes are those of a picture; the rest is plain text. It is still expected
    // in the list, so a file is not decoded in full to be accepted, while the next one shows that
    // the extension alone is not enough.
    PutFile("a-offer.jpg", std::string("\xff\xd8\xff\xe0", 4) + "jpeg body");
    PutFile("c-fake.png", "not a picture at all");
    PutFile("notes.txt", "hello");
    PutFile(".hidden.png", TinyPng());
    // A real picture, so when it is refused below, the reason is where it lies and not what it
    // holds.
    std::ofstream(dir / "secret.png", std::ios::binary) << TinyPng(); // outside the folder
    // The link's own name is inside the folder and its target is a good picture outside. Following
    // it would serve a file the operator did not put there.
    std::filesystem::create_symlink(dir / "secret.png", dir / "banners" / "link.png");
    const uint16_t port = Start();
    // With no public address in the settings, the picture links use the listener's own, which
    // Start passes to the context once the port is known.
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    // Without a list in the settings: every picture of the folder, by name.
    const Json listed = Http(port, {"GET", "/api/v1/banner/active"}).Json();
    ASSERT_EQ(listed["success"], true);
    std::vector<std::string> urls;
    for (const Json& b : listed["banners"])
        urls.push_back(b["imageUrl"]);
    // The files were written with b-welcome first, so this order shows sorting by name and not by
    // creation.
    EXPECT_EQ(urls,
              (std::vector<std::string>{base + "/banners/a-offer.jpg", base + "/banners/b-welcome.png"}));
    // Without a settings entry to name it, a banner's id is its file name less the extension.
    EXPECT_EQ(listed["banners"][1]["_id"], "b-welcome");

    const HttpReply png = Http(port, {"GET", "/banners/b-welcome.png"});
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.Header("Content-Type"), "image/png");
    EXPECT_EQ(png.body, TinyPng());
    EXPECT_EQ(Http(port, {"GET", "/banners/a-offer.jpg"}).Header("Content-Type"), "image/jpeg");
    // Covers wrong content, wrong type, hidden files, links and ways out of the folder, both plain
    // and percent-encoded. The missing file gets the same 404, so the status does not tell a
    // refused file from an absent one.
    for (const char* refused :
         {"/banners/c-fake.png", "/banners/notes.txt", "/banners/.hidden.png", "/banners/link.png",
          "/banners/..%2Fsecret.png", "/banners/%2E%2E%2Fserver.sqlite", "/banners/../secret.png",
          "/banners/%2Fetc%2Fpasswd", "/banners/missing.png"}) {
        const HttpReply r = Http(port, {"GET", refused});
        EXPECT_EQ(r.status, 404) << refused;
        EXPECT_NE(r.body, TinyPng()) << refused;
    }

    // With a list: its order and texts, a public address of the operator's, and an entry whose
    // picture is not one left out.
    WriteSettings(R"({"publicUrl": "https://cdn.example.org/", "banners": [
        {"_id": "diwali", "title": "Diwali", "image": "b-welcome.png", "link": "https://example.org/d"},
        {"_id": "broken", "image": "c-fake.png"},
        {"_id": "offer", "image": "a-offer.jpg", "type": "promo"}]})");
    const Json chosen = Http(port, {"GET", "/api/v1/banner/active"}).Json()["banners"];
    // Three entries less the one whose file is not a picture leave two. An ASSERT, because the
    // lines below index into the list.
    ASSERT_EQ(chosen.size(), 2u) << chosen.dump();
    // The public address ends in a slash, yet the link has a single one before "banners". The
    // entry gave no type, so "image" is filled in, and b-welcome now comes before a-offer because
    // the operator's order wins over the names.
    EXPECT_EQ(chosen[0], (Json{{"_id", "diwali"},
                               {"title", "Diwali"},
                               {"imageUrl", "https://cdn.example.org/banners/b-welcome.png"},
                               {"link", "https://example.org/d"},
                               {"type", "image"},
                               {"isActive", true}}));
    EXPECT_EQ(chosen[1]["_id"], "offer");
    EXPECT_EQ(chosen[1]["type"], "promo");
    // The entry vanishes from the reply without an error, so the log is where the operator learns
    // why.
    EXPECT_TRUE(Logged("banner picture \"c-fake.png\" is not a picture"));
}

// Uses a certificate made for this run and has both halves of the listener reached through it,
// with the client's checks switched on.
TEST_F(BackendHttpTest, WithACertificateTheListenerSpeaksOnlyTlsForRestAndTheGameAlike) {
    // The certificate names the IP address itself, since the clients connect by address and verify
    // that name.
    const auto pem = ruvi_test::MakeSelfSignedCertificate("IP:127.0.0.1");
    std::ofstream(dir / "cert.pem") << pem.certPem;
    std::ofstream(dir / "key.pem") << pem.keyPem;
    server::net::ServerOptions o;
    o.tlsCertFile = (dir / "cert.pem").string();
    o.tlsKeyFile = (dir / "key.pem").string();
    // Start overwrites the port, clocks, log, role and router in these options but leaves the
    // certificate paths as given; they also make the listener's own address an https one.
    const uint16_t port = Start("all", o);
    const HttpReply r = server::testing::Https(port, pem.certPem, {"GET", "/api/v1/app/app-config"});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Json()["success"], true);
    EXPECT_EQ(Http(port, {"GET", "/api/v1/app/app-config"}).status, 0); // plain HTTP gets nothing
    EXPECT_TRUE(Logged("(TLS)"));

    // The game's WebSocket on the same listener, as wss.
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    asio::io_context ioc;
    asio::ssl::context ctx(asio::ssl::context::tls_client);
    // A self-signed certificate is its own issuer, so it has to be added as an authority or
    // verify_peer would reject the handshake.
    ctx.add_certificate_authority(asio::buffer(pem.certPem));
    ctx.set_verify_mode(asio::ssl::verify_peer);
    beast::websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(ioc, ctx);
    ws.next_layer().set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
    beast::get_lowest_layer(ws).connect({asio::ip::make_address("127.0.0.1"), port});
    // The layers open from the inside out: TCP, then TLS, then the WebSocket upgrade, which
    // travels encrypted.
    ws.next_layer().handshake(asio::ssl::stream_base::client);
    // Must be set before the handshake below, as it adds the player's token to the upgrade request
    // itself.
    ws.set_option(beast::websocket::stream_base::decorator([this](beast::websocket::request_type& req) {
        req.set(beast::http::field::authorization, "Bearer " + asha.token);
    }));
    // This overload throws when the upgrade is refused, so reaching the read already means that
    // the server accepted it.
    ws.handshake("127.0.0.1", "/ludo-velmor-game");
    beast::flat_buffer frame;
    ws.read(frame);
    EXPECT_EQ(Json::parse(beast::buffers_to_string(frame.data()))["event"], "player-id");
}

} // namespace
