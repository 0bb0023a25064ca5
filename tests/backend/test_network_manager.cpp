#include "backend/network_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "backend/api_definitions.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "temp_dir.h"

using namespace engine;
using ruvi_test::PumpUntil;
using ruvi_test::TestHttpServer;

namespace {

// A screen that calls the backend the way every lobby screen does.
struct Screen : Component {
    std::vector<std::string> successes;
    std::vector<std::string> errors;

    int Calls() const { return static_cast<int>(successes.size() + errors.size()); }
    void Send(const std::string& method, const std::string& endpoint, const std::string& body = "{}") {
        auto onSuccess = [this](const std::string& reply) { successes.push_back(reply); };
        auto onError = [this](const std::string& error) { errors.push_back(error); };
        NetworkManager* nm = NetworkManager::Instance;
        if (method == "GET") StartRoutine(nm->GetRequest(endpoint, onSuccess, onError));
        if (method == "POST") StartRoutine(nm->PostRequest(endpoint, body, onSuccess, onError));
        if (method == "PUT") StartRoutine(nm->PutRequest(endpoint, body, onSuccess, onError));
    }
};

class ScopedBackendUrl {
public:
    explicit ScopedBackendUrl(const std::string& url) : previous(Settings::Current()) {
        Settings s = previous;
        s.backendUrl = url;
        Settings::Install(s);
    }
    ~ScopedBackendUrl() { Settings::Install(previous); }

private:
    Settings previous;
};

class NetworkManagerTest : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Prefs::OpenInMemory();
    }
    NetworkManager* CreateManager(SceneObject* parent = nullptr) {
        return eng->CreateObject("NetworkManager", parent)->AddComponent<NetworkManager>();
    }
    Screen* CreateScreen(const std::string& name = "Screen") {
        return eng->CreateObject(name)->AddComponent<Screen>();
    }
    bool WaitForCalls(Screen* s, int n) {
        return PumpUntil(*eng, [&] { return s->Calls() >= n; });
    }
};

// The names of the headers a request arrived with, lower case, without the connection facts
// the test server files among them.
std::set<std::string> SentHeaderNames(const ruvi_test::SeenRequest& seen) {
    static const std::set<std::string> SERVER_FACTS = {"remote_addr", "remote_port", "local_addr",
                                                       "local_port"};
    std::set<std::string> names;
    for (const auto& [name, value] : seen.headers) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (!SERVER_FACTS.count(lower)) names.insert(lower);
    }
    return names;
}

const std::string TOKEN = "eyJhbGciOiJIUzI1NiJ9.eyJpZCI6IjY1ZjAifQ.c2lnbmF0dXJlLXRleHQ";

} // namespace

TEST_F(NetworkManagerTest, RequestsCarryTheTokenTheBodyAndOnlyTheirOwnHeaders) {
    TestHttpServer server;
    for (const char* method : {"GET", "POST", "PUT"})
        server.Reply(method, "/api/.*", 200, "{}");
    ASSERT_TRUE(server.Start());
    ScopedBackendUrl url(server.Url());
    NetworkManager* nm = CreateManager();

    struct Case {
        const char* method;
        std::string endpoint;
        std::string token;
        const char* warning; // empty: none
    };
    const Case cases[] = {
        {"GET", APIDefinitions::GET_APP_CONFIG, "",
         "[NetworkManager] Sending GET without token to: /api/v1/app/app-config"},
        {"POST", APIDefinitions::GET_PROFILE, "",
         "[NetworkManager] Sending POST without token to: /api/v1/member/getprofile"},
        {"PUT", APIDefinitions::UPDATE_PROFILE, "", ""},
        {"GET", APIDefinitions::GET_BANNERS, TOKEN, ""},
        {"POST", APIDefinitions::GET_SLOTS, TOKEN, ""},
        {"PUT", APIDefinitions::UPDATE_PROFILE, TOKEN, ""},
    };
    for (const Case& c : cases) {
        nm->authToken = c.token;
        const uint64_t logMark = Log::LastSeq();
        Screen* screen = CreateScreen();
        screen->Send(c.method, c.endpoint, "{\"gameMode\":\"LudoClassic\"}");
        ASSERT_TRUE(WaitForCalls(screen, 1)) << c.method << " " << c.endpoint;
        ASSERT_EQ(screen->successes.size(), 1u);

        const ruvi_test::SeenRequest seen = server.Seen().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.path, c.endpoint);
        const bool hasBody = std::string(c.method) != "GET";
        EXPECT_EQ(seen.body, hasBody ? "{\"gameMode\":\"LudoClassic\"}" : "");
        EXPECT_EQ(seen.Header("Content-Type"), hasBody ? "application/json" : "");
        EXPECT_EQ(seen.Header("Authorization"), c.token.empty() ? "" : "Bearer " + c.token);
        // The whole set the server received: nothing the transport would add on its own
        // (Accept, Expect, User-Agent) beside what the request needs.
        std::set<std::string> expected = {"host"};
        if (hasBody) expected.insert({"content-type", "content-length"});
        if (!c.token.empty()) expected.insert("authorization");
        EXPECT_EQ(SentHeaderNames(seen), expected) << c.method << " " << c.endpoint;

        const auto lines = Log::Since(logMark);
        const bool warned = std::any_of(lines.begin(), lines.end(), [](const LogLine& l) {
            return l.text.find("without token") != std::string::npos;
        });
        EXPECT_EQ(warned, *c.warning != '\0') << c.method;
        if (*c.warning) {
            EXPECT_TRUE(Log::Contains(c.warning, logMark)) << c.warning;
        }
    }
}

TEST_F(NetworkManagerTest, OutcomesReachExactlyOneCallback) {
    TestHttpServer server;
    server.Reply("GET", "/api/v1/app/app-config", 200, "{\"success\":true}")
        .Reply("GET", "/api/v1/banner/active", 200, "<html>not json</html>", "text/html")
        .Reply("POST", "/api/v1/member/getprofile", 401, "{\"success\":false,\"message\":\"Invalid token\"}")
        .Reply("POST", "/api/v1/member/withdraw", 400, "{\"message\":\"Minimum withdrawal is 100\"}");
    ASSERT_TRUE(server.Start());

    struct Case {
        std::string base;
        const char* method;
        std::string endpoint;
        const char* success; // null when onError is expected
        const char* error;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(ruvi_test::ClosedPort());
    const Case cases[] = {
        {server.Url(), "GET", APIDefinitions::GET_APP_CONFIG, "{\"success\":true}", nullptr},
        {server.Url(), "GET", APIDefinitions::GET_BANNERS, "<html>not json</html>", nullptr},
        {server.Url(), "POST", APIDefinitions::GET_PROFILE, nullptr,
         "HTTP 401 Unauthorized: {\"success\":false,\"message\":\"Invalid token\"}"},
        {server.Url(), "POST", APIDefinitions::WITHDRAW_REQUEST, nullptr,
         "HTTP 400 Bad Request: {\"message\":\"Minimum withdrawal is 100\"}"},
        {refused, "GET", APIDefinitions::GET_APP_CONFIG, nullptr, "Couldn't connect to server: "},
    };
    for (const Case& c : cases) {
        ScopedBackendUrl url(c.base);
        if (!NetworkManager::Instance) CreateManager();
        Screen* screen = CreateScreen();
        screen->Send(c.method, c.endpoint);
        ASSERT_TRUE(WaitForCalls(screen, 1)) << c.endpoint;
        eng->StepFrames(3);
        ASSERT_EQ(screen->Calls(), 1) << c.endpoint;
        if (c.success) {
            EXPECT_EQ(screen->successes.at(0), c.success);
        } else {
            EXPECT_EQ(screen->errors.at(0), c.error);
        }
    }
}

TEST_F(NetworkManagerTest, AHiddenScreenNeverHearsItsReply) {
    TestHttpServer server;
    server.On("GET", "/api/v1/member/getGameHistoryDetails",
              [&server](const httplib::Request&, httplib::Response& res) {
                  server.gate.Wait();
                  res.set_content("{\"success\":true,\"history\":[]}", "application/json");
              });
    ASSERT_TRUE(server.Start());
    ScopedBackendUrl url(server.Url());
    CreateManager();

    Screen* hidden = CreateScreen("Hidden");
    Screen* shown = CreateScreen("Shown");
    hidden->Send("GET", APIDefinitions::GET_GAME_HISTORY);
    shown->Send("GET", APIDefinitions::GET_GAME_HISTORY);
    ASSERT_TRUE(PumpUntil(*eng, [&] { return server.SeenCount() == 2; }));
    hidden->gameObject().SetActive(false);
    server.gate.Open();
    ASSERT_TRUE(WaitForCalls(shown, 1));
    eng->StepFrames(3);
    EXPECT_EQ(hidden->Calls(), 0);
    EXPECT_EQ(shown->successes.size(), 1u);
}

TEST_F(NetworkManagerTest, ABackendThatNeverAnswersGivesOneErrorAfterTenSeconds) {
    ruvi_test::SilentServer silent;
    ScopedBackendUrl url(silent.Url());
    CreateManager();
    Screen* screen = CreateScreen();
    screen->Send("POST", APIDefinitions::GET_PROFILE);

    eng->Step(9.9);
    EXPECT_EQ(screen->Calls(), 0);
    eng->Step(0.2);
    ASSERT_EQ(screen->errors.size(), 1u);
    EXPECT_EQ(screen->errors[0], "Timeout was reached: ");
    eng->Step(30);
    EXPECT_EQ(screen->Calls(), 1);
}

TEST_F(NetworkManagerTest, TheTokenSurvivesARestartUntilCleared) {
    ruvi_test::TempDir dir;
    struct Case {
        const char* what;
        std::function<void(NetworkManager&)> act;
        bool presentAfterRestart;
    };
    const Case cases[] = {
        {"set", [](NetworkManager& nm) { nm.SetAuthToken(TOKEN); }, true},
        {"set then clear",
         [](NetworkManager& nm) {
             nm.SetAuthToken(TOKEN);
             nm.ClearAuthToken();
         },
         false},
        {"nothing", [](NetworkManager&) {}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Prefs::Open(dir.str()).ok());
        Prefs::DeleteAll();
        ASSERT_TRUE(Prefs::Save());
        {
            NetworkManager* nm = CreateManager();
            c.act(*nm);
            EXPECT_EQ(nm->HasAuthToken(), c.presentAfterRestart) << c.what;
        }
        // A restart: the unsaved state and the engine go, the file stays.
        eng = std::make_unique<Engine>();
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(dir.str()).ok());
        const uint64_t mark = Log::LastSeq();
        NetworkManager* nm = CreateManager();
        EXPECT_EQ(nm->HasAuthToken(), c.presentAfterRestart) << c.what;
        EXPECT_EQ(nm->authToken, c.presentAfterRestart ? TOKEN : "") << c.what;
        EXPECT_TRUE(Log::Contains(std::string("[NetworkManager] Initialized. Token present: ") +
                                      (c.presentAfterRestart ? "True" : "False"),
                                  mark))
            << c.what;
        eng = std::make_unique<Engine>();
        Prefs::Close();
    }
    Prefs::OpenInMemory();
}

TEST_F(NetworkManagerTest, ASecondManagerDestroysItselfAndLeavesTheFirstAlone) {
    SceneObject* holder = eng->CreateObject("SceneRoot");
    NetworkManager* first = CreateManager(holder);
    first->SetAuthToken(TOKEN);
    EXPECT_EQ(NetworkManager::Instance.get(), first);
    EXPECT_EQ(first->gameObject().Parent(), nullptr);
    EXPECT_TRUE(first->gameObject().IsPersistent());

    Ref<SceneObject> second = eng->CreateObject("NetworkManager");
    second->AddComponent<NetworkManager>();
    eng->StepFrames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(NetworkManager::Instance.get(), first);
    EXPECT_EQ(first->authToken, TOKEN);
    EXPECT_EQ(Prefs::GetString(NetworkManager::TOKEN_KEY), TOKEN);

    // It survives a scene load as well.
    eng->RegisterScene("Other", [](Engine& e) { e.CreateObject("Thing"); });
    eng->LoadSceneNow("Other");
    EXPECT_EQ(NetworkManager::Instance.get(), first);
}

TEST_F(NetworkManagerTest, TheTokenNeverReachesTheLogInTheClear) {
    // A backend that echoes the credential in its error body, which a screen then logs.
    TestHttpServer server;
    server.On("POST", "/api/v1/member/getprofile", [](const httplib::Request& req, httplib::Response& res) {
        const std::string auth = req.get_header_value("Authorization");
        res.status = 403;
        res.set_content("{\"received\":\"" + auth.substr(auth.find(' ') + 1) + "\"}", "application/json");
    });
    ASSERT_TRUE(server.Start());
    ScopedBackendUrl url(server.Url());
    NetworkManager* nm = CreateManager();
    // A token no other test has used, so no earlier registration with the log mask hides it.
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJsb2cifQ.b25seS1pbi10aGlzLXRlc3Q";
    nm->SetAuthToken(token);
    Screen* screen = CreateScreen();
    screen->Send("POST", APIDefinitions::GET_PROFILE);
    ASSERT_TRUE(WaitForCalls(screen, 1));
    ASSERT_EQ(screen->errors.size(), 1u);
    EXPECT_NE(screen->errors[0].find(token), std::string::npos); // the caller sees the body as it came
    Log::Error("[ProfileScreen] Failed to load profile: " + screen->errors[0]);

    for (const LogLine& line : Log::Since(logStart))
        EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
    EXPECT_TRUE(Logged("[ProfileScreen] Failed to load profile: HTTP 403 Forbidden"));
}

TEST_F(NetworkManagerTest, BaseUrlComesFromTheSettingWithoutATrailingSlash) {
    struct Case {
        const char* setting;
        const char* base;
        bool warns;
    };
    const Case cases[] = {
        {"https://api.example.com", "https://api.example.com", false},
        {"https://api.example.com/", "https://api.example.com", true},
        {"http://127.0.0.1:3000//", "http://127.0.0.1:3000", true},
    };
    for (const Case& c : cases) {
        ScopedBackendUrl url(c.setting);
        const uint64_t mark = Log::LastSeq();
        EXPECT_EQ(APIDefinitions::BASE_URL(), c.base);
        EXPECT_EQ(APIDefinitions::BASE_URL(), c.base);
        const auto lines = Log::Since(mark);
        EXPECT_EQ(lines.size(), c.warns ? 1u : 0u) << c.setting; // once per setting value
    }
}

TEST_F(NetworkManagerTest, TheCatalogueHasTheBackendsPaths) {
    const std::pair<const std::string&, const char*> catalogue[] = {
        {APIDefinitions::SEND_OTP, "/api/v1/auth/sendOtp"},
        {APIDefinitions::VERIFY_OTP, "/api/v1/auth/verifyOtp"},
        {APIDefinitions::GOOGLE_LOGIN, "/api/v1/auth/google/authenticate"},
        {APIDefinitions::GET_PROFILE, "/api/v1/member/getprofile"},
        {APIDefinitions::UPDATE_PROFILE, "/api/v1/member/update-profile"},
        {APIDefinitions::APPLY_REFER_CODE, "/api/v1/member/apply-refer-code"},
        {APIDefinitions::ASSIGN_CASHIER, "/api/v1/member/assign-cashier"},
        {APIDefinitions::GET_SLOTS, "/api/v1/auth/getSlotes"},
        {APIDefinitions::GET_DEPOSIT_METHODS, "/api/v1/deposit-management/methods/active"},
        {APIDefinitions::CREATE_DEPOSIT_TRANSACTION, "/api/v1/deposit-management/transactions/create"},
        {APIDefinitions::GET_WITHDRAW_METHODS, "/api/v1/member/withdraw-methods"},
        {APIDefinitions::WITHDRAW_REQUEST, "/api/v1/member/withdraw"},
        {APIDefinitions::GET_DEPOSIT_HISTORY, "/api/v1/member/getDepositHistory"},
        {APIDefinitions::GET_GAME_HISTORY, "/api/v1/member/getGameHistoryDetails"},
        {APIDefinitions::GET_WIN_HIS, "/api/v1/member/getWinHis"},
        {APIDefinitions::GET_BANNERS, "/api/v1/banner/active"},
        {APIDefinitions::GET_ONLINE_STATS, "/api/v1/app/online-stats"},
        {APIDefinitions::GET_APP_CONFIG, "/api/v1/app/app-config"},
        {APIDefinitions::GET_REFERRAL_STATS, "/api/v1/referralSystem/getReferralStats"},
        {APIDefinitions::GET_TICKETS, "/api/v1/communication/tickets"},
        {APIDefinitions::CREATE_TICKET, "/api/v1/communication/tickets/create"},
        {APIDefinitions::TICKET_BASE, "/api/v1/communication/tickets/"},
        {APIDefinitions::JOIN_GAME, "/api/v1/member/joinGame"},
        {APIDefinitions::UPLOAD_PROFILE_PICTURE, "/api/v1/member/upload-profile-picture"},
    };
    for (const auto& [constant, path] : catalogue)
        EXPECT_EQ(constant, path);
}
