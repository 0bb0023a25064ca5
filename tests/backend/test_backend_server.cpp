// The app's own REST client against the real backend of ruvi-server on 127.0.0.1: a player signs
// in by OTP (the code read from the server's log line), and reads the profile and the slots;
// each reply maps onto the app's records without one member of the wrong type. Signing out ends
// the session at the backend, closes the game link and forgets the player on the device, also
// when the backend is out of reach.
#include "backend/backend_records.h"
#include "backend/network_manager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "backend/api_definitions.h"
#include "backend/routes.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/websocket.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "net/game_server.h"
#include "store/sql_accounts.h"
#include "store/sqlite_store.h"
#include "temp_dir.h"

using namespace engine;

namespace {

namespace sb = server::backend;

// ruvi-server's backend and game server on one listener, as `--role all` runs them.
class RealBackend {
public:
    explicit RealBackend(const std::string& dir)
        : store(dir + "/server.sqlite"), accounts(store.Database()),
          sms([this](const std::string& line) { Write(line); }),
          settings(dir + "/backend.json", [this](const std::string& line) { Write(line); }) {
        context.store = &store;
        context.accounts = &accounts;
        context.sms = &sms;
        context.settings = &settings;
        context.dataDir = dir;
        context.log = [this](const std::string& line) { Write(line); };
        context.presence.waitingPerSlot = [this] { return game->WaitingPerSlot(); };
        sb::AddBackendRoutes(router, context);
        server::net::ServerOptions o;
        o.port = 0;
        o.tickMs = 0;
        o.closeWaitMs = 100;
        o.router = &router;
        o.log = [this](const std::string& line) { Write(line); };
        game = std::make_unique<server::net::GameServer>(store, o);
        port = game->Start();
    }
    // The server logs while it stops: it goes before the lines it writes to.
    ~RealBackend() { game.reset(); }
    RealBackend(const RealBackend&) = delete;
    RealBackend& operator=(const RealBackend&) = delete;
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    // The last code the development SMS sender wrote for `phone` (in E.164, as it keeps it).
    std::string Code(const std::string& phone) {
        std::lock_guard lock(mutex);
        std::string code;
        const std::regex line("^OTP for \\" + phone + ": ([0-9]{6})$");
        for (const std::string& l : lines) {
            std::smatch m;
            if (std::regex_match(l, m, line)) code = m[1];
        }
        return code;
    }

    server::store::SqliteStore store;
    server::store::SqlAccounts accounts;
    sb::LogSmsSender sms;
    sb::SettingsFile settings;
    sb::BackendContext context;
    sb::Router router;
    std::unique_ptr<server::net::GameServer> game;
    uint16_t port = 0;

    bool Logged(const std::string& part) {
        std::lock_guard lock(mutex);
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

private:
    void Write(const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

struct ProfileScreen : Component {
    std::vector<std::string> replies, errors;
    size_t Calls() const { return replies.size() + errors.size(); }
    void Post(const std::string& endpoint, const std::string& body) {
        StartRoutine(NetworkManager::Instance->PostRequest(
            endpoint, body, [this](const std::string& r) { replies.push_back(r); },
            [this](const std::string& e) { errors.push_back(e); }));
    }
};

class BackendServerTest : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Prefs::OpenInMemory();
        backend = std::make_unique<RealBackend>(dir.str());
        previous = Settings::Current();
        Settings s = previous;
        s.backendUrl = backend->Url();
        Settings::Install(s);
        eng->CreateObject("NetworkManager")->AddComponent<NetworkManager>();
        screen = eng->CreateObject("Screen")->AddComponent<ProfileScreen>();
    }
    void TearDown() override {
        NetworkManager::ConnectSignOut({});
        Settings::Install(previous);
        EngineTest::TearDown();
        backend.reset();
    }
    // Signs in by OTP through the app's client and keeps the token as the sign-in screen does.
    std::string SignIn(const std::string& phone) {
        Post(APIDefinitions::SEND_OTP, R"({"phoneNumber":")" + phone + R"("})");
        const std::string code = backend->Code("+91" + phone);
        const auto login = Map<LoginResponse>(
            Post(APIDefinitions::VERIFY_OTP,
                 R"({"phoneNumber":")" + phone + R"(","otpValue":")" + code + R"(","refferBy":""})"));
        NetworkManager::Instance->SetAuthToken(login.token);
        return login.token;
    }
    // A game link opened with the token, as SocketManager opens it; its events are delivered
    // when `Pump` runs.
    std::unique_ptr<WebSocket> GameLink(const std::string& token, int* closeCode) {
        WebSocketOptions o;
        o.bearerToken = token;
        auto link = std::make_unique<WebSocket>(
            "ws://127.0.0.1:" + std::to_string(backend->port) + "/ludo-velmor-game", o);
        link->OnClose = [closeCode](int code, const std::string&) { *closeCode = code; };
        link->Connect();
        return link;
    }
    bool Pump(const std::vector<WebSocket*>& links, const std::function<bool()>& done) {
        return ruvi_test::PumpUntil(*eng, [&] {
            for (WebSocket* l : links)
                l->DispatchMessageQueue();
            return done();
        });
    }
    // The player's stored settings of every kind, and the device's own beside them.
    static void StorePlayerAndDeviceSettings() {
        for (const char* key : NetworkManager::PLAYER_KEYS)
            if (std::string(key) != NetworkManager::TOKEN_KEY) Prefs::SetString(key, "kept");
        Prefs::SetFloat("UserAmount", 120.5f);
        Prefs::SetInt("IsAdvancedDice", 1);
        for (const char* key : DEVICE_KEYS)
            Prefs::SetInt(key, 1);
        Prefs::Save();
    }
    static std::vector<std::string> PlayerSettingsLeft() {
        std::vector<std::string> left;
        for (const char* key : NetworkManager::PLAYER_KEYS)
            if (Prefs::HasKey(key)) left.push_back(key);
        return left;
    }
    static bool DeviceSettingsKept() {
        for (const char* key : DEVICE_KEYS)
            if (Prefs::GetInt(key) != 1) return false;
        return true;
    }
    static constexpr const char* DEVICE_KEYS[] = {"sound", "vibration", "avatar", "TimerEndTime"};
    // The reply body of one POST through the app's client; fails the test on an error.
    std::string Post(const std::string& endpoint, const std::string& body) {
        const size_t before = screen->Calls();
        screen->Post(endpoint, body);
        EXPECT_TRUE(ruvi_test::PumpUntil(*eng, [&] { return screen->Calls() > before; })) << endpoint;
        EXPECT_TRUE(screen->errors.empty())
            << endpoint << ": " << (screen->errors.empty() ? "" : screen->errors[0]);
        return screen->replies.empty() ? std::string() : screen->replies.back();
    }
    // Maps a reply onto the app's record, and checks that no member was of the wrong type.
    template <class T>
    T Map(const std::string& reply) {
        const uint64_t mark = Log::LastSeq();
        auto record = ReadRecord<T>(reply, "Test");
        EXPECT_TRUE(record.ok()) << reply;
        for (const LogLine& l : Log::Since(mark))
            ADD_FAILURE() << "mapping " << reply << " logged: " << l.text;
        return record.ok() ? *record : T{};
    }

    ruvi_test::TempDir dir;
    std::unique_ptr<RealBackend> backend;
    Settings previous;
    ProfileScreen* screen = nullptr;
};

} // namespace

TEST_F(BackendServerTest, APlayerSignsInByOtpAndReadsTheProfileAndTheSlots) {
    NetworkManager* nm = NetworkManager::Instance;
    ASSERT_TRUE(nm);
    EXPECT_EQ(Post(APIDefinitions::SEND_OTP, R"({"phoneNumber":"9876543210"})"),
              R"({"success":true,"message":"OTP sent"})");
    const std::string code = backend->Code("+919876543210");
    ASSERT_EQ(code.size(), 6u);

    const auto login =
        Map<LoginResponse>(Post(APIDefinitions::VERIFY_OTP, R"({"phoneNumber":"9876543210","otpValue":")" +
                                                                code + R"(","refferBy":""})"));
    ASSERT_EQ(login.token.size(), 64u);
    nm->SetAuthToken(login.token);

    const auto user = Map<User>(Post(APIDefinitions::GET_PROFILE, "{}"));
    EXPECT_EQ(user.phoneNumber, "+919876543210"); // as the backend keeps every number
    // "Player" and four random digits, never the number's own.
    EXPECT_TRUE(user.userName.size() == 10 && user.userName.rfind("Player", 0) == 0 &&
                user.userName.find_first_not_of("0123456789", 6) == std::string::npos)
        << user.userName;
    EXPECT_EQ(user._id.size(), 17u);
    EXPECT_EQ(user.amount, 0.0f);
    EXPECT_EQ(user.refferCode.size(), 8u);
    EXPECT_TRUE(user.mobileLinked);
    ASSERT_TRUE(user.personalInfo.has_value());
    // The automatic sign-in reads the same reply as a login.
    EXPECT_EQ(Map<LoginResponse>(screen->replies.back()).token, login.token);

    const auto slots = Map<SlotListResponse>(Post(APIDefinitions::GET_SLOTS, R"({"gameMode":"LudoTimer"})"));
    ASSERT_EQ(slots.slotes.size(), 2u); // and the free one-pawn table
    EXPECT_EQ(slots.slotes[0]._id, "timer-2-20");
    EXPECT_EQ(slots.slotes[0].entryFee, 20.0f);
    EXPECT_EQ(slots.slotes[0].poolPrice, 36.0f);
    EXPECT_EQ(slots.slotes[0].player, 2);
    EXPECT_EQ(slots.slotes[0].gameTime, 10);

    // The client's own error path: the used code again reaches onError with the backend's message.
    screen->errors.clear();
    const size_t before = screen->Calls();
    screen->Post(APIDefinitions::VERIFY_OTP,
                 R"({"phoneNumber":"9876543210","otpValue":"000000","refferBy":""})");
    ASSERT_TRUE(ruvi_test::PumpUntil(*eng, [&] { return screen->Calls() > before; }));
    ASSERT_EQ(screen->errors.size(), 1u);
    EXPECT_NE(screen->errors[0].find(
                  R"(: {"success":false,"message":"Wrong or expired code. Ask for a new one."})"),
              std::string::npos)
        << screen->errors[0];
}

TEST_F(BackendServerTest, LogoutEndsTheSessionClosesTheGameLinkAndForgetsThePlayerBeforeSignIn) {
    NetworkManager* nm = NetworkManager::Instance;
    const std::string token = SignIn("9876500011");
    ASSERT_EQ(token.size(), 64u);
    StorePlayerAndDeviceSettings();
    // The app's own link, and one the same session opened on another device.
    int linkClosed = 0, elsewhereClosed = 0;
    auto link = GameLink(token, &linkClosed);
    auto elsewhere = GameLink(token, &elsewhereClosed);
    ASSERT_TRUE(Pump({link.get(), elsewhere.get()}, [&] {
        return link->State() == WebSocketState::Open && elsewhere->State() == WebSocketState::Open;
    }));

    std::vector<std::string> steps;
    std::vector<std::string> leftAtSignIn;
    bool deviceKeptAtSignIn = false;
    NetworkManager::ConnectSignOut({
        [&] {
            steps.push_back("close the game link");
            link->Close();
        },
        [&] {
            steps.push_back("show sign-in");
            leftAtSignIn = PlayerSettingsLeft();
            deviceKeptAtSignIn = DeviceSettingsKept();
        },
    });
    bool done = false;
    // The screen that asks goes away at once: the sign-out is the manager's, not the screen's.
    screen->gameObject().engine().Destroy(&screen->gameObject());
    nm->Logout([&] { done = true; });
    ASSERT_TRUE(Pump({link.get(), elsewhere.get()}, [&] { return done; }));

    EXPECT_EQ(steps, (std::vector<std::string>{"close the game link", "show sign-in"}));
    EXPECT_TRUE(leftAtSignIn.empty()) << leftAtSignIn.size() << " left, the first " << leftAtSignIn[0];
    EXPECT_TRUE(deviceKeptAtSignIn);
    EXPECT_FALSE(nm->HasAuthToken());
    EXPECT_TRUE(Logged("[NetworkManager] Logging out..."));
    // The backend ended the session: the token opens nothing any more.
    EXPECT_FALSE(backend->store.UserByToken(token));
    EXPECT_TRUE(backend->Logged(" signed out"));
    ASSERT_TRUE(Pump({link.get()}, [&] { return link->State() == WebSocketState::Closed; }));
    // The other device's link is closed by the game server at its next look.
    backend->game->Tick();
    ASSERT_TRUE(Pump({elsewhere.get()}, [&] { return elsewhere->State() == WebSocketState::Closed; }));
    EXPECT_EQ(elsewhereClosed, CLOSE_POLICY);
}

TEST_F(BackendServerTest, LogoutWithTheBackendOutOfReachStillForgetsThePlayer) {
    NetworkManager* nm = NetworkManager::Instance;
    const std::string token = SignIn("9876500012");
    StorePlayerAndDeviceSettings();
    bool shown = false, done = false;
    NetworkManager::ConnectSignOut({{}, [&] { shown = true; }});
    backend->game.reset(); // nothing listens there any more
    nm->Logout([&] { done = true; });
    ASSERT_TRUE(ruvi_test::PumpUntil(
        *eng, [&] { return done; }, 15));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(PlayerSettingsLeft().empty());
    EXPECT_TRUE(DeviceSettingsKept());
    EXPECT_FALSE(nm->HasAuthToken());
    EXPECT_TRUE(Logged("[NetworkManager] The backend did not end the session ("));
    EXPECT_TRUE(backend->store.UserByToken(token)) << "the backend never heard of it";
}
