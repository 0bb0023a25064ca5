#include "app/backend_check.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "backend/api_definitions.h"
#include "backend/backend_records.h"
#include "backend/network_manager.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/http.h"

namespace app {

namespace {

const char* USAGE = R"(usage: ruvi backend-check [BASE_URL] [options]

Fetches the app configuration from the backend through the app's REST client, with the token
stored in the data directory, and prints it as JSON. BASE_URL overrides the backend-url setting.

  --data-dir DIR        where the stored token (and the log file) live
  --settings FILE       the settings file to read
  --ca-file FILE        an extra CA certificate (PEM) for a private deployment; or RUVI_CA_FILE
  --help                this text
)";

// A real-time limit for the whole check, beyond the request's own 10-second time-out, so a
// fault in the loop can never leave the command hanging.
constexpr double GUARD_SECONDS = 30;
constexpr double FRAME_SECONDS = 1.0 / 60.0;

// Holds the outcome of the one request; the routine lives on this component.
class BackendCheck : public engine::Component {
public:
    const char* TypeName() const override { return "BackendCheck"; }
    std::optional<std::string> reply;
    std::optional<std::string> error;
    bool Done() const { return reply || error; }
};

// What this command prints comes from the backend and the settings: it goes through the
// log's mask like every log line, so a token in a reply or an error text is never shown.
void Print(std::FILE* to, const std::string& text) {
    std::fputs(engine::Log::Mask(text).c_str(), to);
}

int Fail(const std::string& message, int status = 1) {
    Print(stderr, "ruvi backend-check: " + message + "\n");
    return status;
}

} // namespace

int RunBackendCheck(const std::vector<std::string>& args) {
    // Arguments: the settings take their flags (--ca-file among them); the rest is one base URL.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
    }
    auto settings = engine::ParseSettings(args, engine::ProcessEnvironment());
    if (!settings) {
        return Fail(settings.error() + "\n" + USAGE, 2);
    }
    std::optional<std::string> baseUrl;
    const std::vector<std::string>& rest = settings->rest;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (!baseUrl && rest[i].rfind("--", 0) != 0) {
            baseUrl = rest[i];
        } else {
            return Fail("unexpected argument " + rest[i] + "\n" + USAGE, 2);
        }
    }
    settings->rest.clear();
    if (baseUrl) settings->backendUrl = *baseUrl;

    // The services the client needs: the settings, the log file and the stored token.
    engine::Settings::Install(settings.value());
    engine::OpenDataDirectory(settings.value());

    // The client and the one request, on the real clock.
    engine::Engine eng(std::make_unique<engine::RealClock>());
    eng.CreateObject("NetworkManager")->AddComponent<NetworkManager>();
    auto* check = eng.CreateObject("BackendCheck")->AddComponent<BackendCheck>();
    if (!NetworkManager::Instance) return Fail("NetworkManager.Instance is null!");
    check->StartRoutine(NetworkManager::Instance->GetRequest(
        APIDefinitions::GET_APP_CONFIG, [check](const std::string& body) { check->reply = body; },
        [check](const std::string& error) { check->error = error; }));

    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(GUARD_SECONDS);
    while (!check->Done()) {
        if (std::chrono::steady_clock::now() > limit) return Fail("no answer and no time-out; giving up");
        eng.Tick();
        engine::Http::WaitForActivity(eng, FRAME_SECONDS);
    }
    if (check->error) return Fail(*check->error);

    // The reply as the app reads it.
    auto config = engine::ReadRecord<AppConfigResponse>(*check->reply, "AppConfigResponse");
    if (!config)
        return Fail("the reply is not an app configuration (" + config.error() + "): " + *check->reply);
    if (!config->success) engine::Log::Warning("[BackendCheck] The backend answered \"success\": false");
    const std::string json =
        WriteJson(config.value()).dump(2, ' ', false, engine::OrderedJson::error_handler_t::replace);
    Print(stdout, json + "\n");
    return 0;
}

} // namespace app
