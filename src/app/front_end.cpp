#include "app/front_end.h"

#include "app/automation.h"
#include "app/automation_input.h"
#include "engine/backends/window.h"
#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "engine/core/platform.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/outside_clock.h"
#include "engine/render/render.h"
#include "engine/ui/input_field.h"
#include "online/socket_manager.h"
#include "scenes/scenes.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <thread>

namespace app {

namespace {

// Stored settings are committed whenever the app goes to the background, as a phone app
// must expect to be killed there without another word.
class AppLifecycle : public engine::Component {
public:
    const char* TypeName() const override { return "AppLifecycle"; }
    void OnApplicationPause(bool paused) override {
        if (paused) engine::Prefs::Save();
    }
};

void InstallPersistentServices(engine::Engine& eng) {
    engine::SceneObject* app = eng.CreateObject("App");
    app->AddComponent<AppLifecycle>();
    eng.DontDestroyOnLoad(app);
    // A host's message goes to the active object of that name, as on the phone.
    engine::Platform::Current().SetMessageHandler(
        [&eng](const std::string& object, const std::string& method, const std::string& arg) {
            engine::SceneObject* o = eng.Find(object);
            return o && o->SendMessage(method, arg);
        });
    // Quitting through the platform (a screen's quit button) ends the run at the next frame.
    eng.AddFrameService([&eng] {
        if (engine::Platform::Current().QuitRequested()) eng.quitRequested = true;
    });
}

nlohmann::json PrefsAsJson() {
    nlohmann::json out = nlohmann::json::object();
    for (const std::string& key : engine::Prefs::Keys()) {
        switch (engine::Prefs::TypeOf(key)) {
        case engine::PrefType::Text:
            out[key] = engine::Prefs::GetString(key);
            break;
        case engine::PrefType::Integer:
            out[key] = engine::Prefs::GetInt(key);
            break;
        case engine::PrefType::Real:
            out[key] = engine::Prefs::GetFloat(key);
            break;
        case engine::PrefType::None:
            break;
        }
    }
    return out;
}

// The driver's hooks into the stored settings and the software renderer.
void EquipDriver(AutomationDriver& driver, engine::Engine& eng, const AppOptions& opts) {
    driver.prefsProvider = PrefsAsJson;
    // One renderer for every shot, so that its texts and pictures are made once.
    auto camera = std::make_shared<engine::ScreenshotCamera>();
    driver.screenshotter = [&eng, &opts, camera](const std::string& file, std::string& error) {
        if (camera->Shoot(eng, file, opts.width, opts.height)) return true;
        error = "could not write '" + file + "'";
        return false;
    };
}

int RunAutomation(engine::Engine& eng, const AppOptions& opts) {
    AutomationDriver driver(eng);
    EquipDriver(driver, eng, opts);
    driver.Run(std::cin, std::cout);
    return 0;
}

// The driver beside the window: a thread reads standard input, the frame loop takes the
// commands. The reader may still be blocked on input when the window closes; it owns its
// share of the queue and the process ends without waiting for it.
int RunLiveAutomation(engine::Engine& eng, const AppOptions& opts, const engine::WindowOptions& window) {
    AutomationDriver driver(eng);
    EquipDriver(driver, eng, opts);
    auto live = std::make_shared<LiveAutomation>(driver, [](const std::string& line) {
        std::cout << line << '\n';
        std::cout.flush();
    });
    std::weak_ptr<LiveAutomation> feed = live;
    std::thread([feed] {
        std::string line;
        bool tooLong = false;
        while (ReadCommandLine(std::cin, line, tooLong))
            if (auto l = feed.lock())
                l->Push(std::move(line), tooLong);
            else
                return;
        if (auto l = feed.lock()) l->EndOfInput();
    }).detach();
    const int service = eng.AddFrameService([live] { live->Frame(); });
    const int status = engine::RunWindow(eng, window);
    eng.RemoveFrameService(service);
    return status;
}

} // namespace

int RunFrontEnd(const AppOptions& opts, const engine::Settings& settings) {
    // Services that every scene may call: platform, sound, stored settings.
    engine::DesktopPlatform::InstallNew({settings.launchUrl, settings.galleryFile, settings.appVersion});
    if (opts.headless) {
        engine::SilentAudio::InstallNew();
    } else if (auto audio = engine::CreateSdlAudio()) {
        engine::Audio::Install(std::move(audio));
    } else {
        engine::SilentAudio::InstallNew();
    }

    // The engine: virtual time without a display, the real clock in the window.
    std::unique_ptr<engine::Clock> clock;
    if (opts.headless)
        clock = std::make_unique<engine::VirtualClock>();
    else
        clock = std::make_unique<engine::RealClock>();
    engine::Engine eng(std::move(clock));
    // Headless, virtual time runs as fast as frames are stepped; a server's answer, an HTTP
    // time-out and the link's re-dial delay are measured on the real clock all the same.
    if (opts.headless) engine::SetOutsideClock(eng, std::make_shared<engine::RealClock>());
    // A tall screen gets a tall canvas (the window keeps it in step when it is resized).
    engine::SetCanvasSize(engine::CanvasSizeFor(opts.width, opts.height));
    InstallPersistentServices(eng);
    scenes::RegisterAll(eng);
    const std::string first = opts.scene.empty() ? std::string(scenes::FIRST_SCENE) : opts.scene;
    if (!eng.HasScene(first)) {
        std::vector<std::string> known = eng.SceneNames();
        std::sort(known.begin(), known.end());
        std::string names;
        for (const std::string& n : known)
            names += (names.empty() ? "" : ", ") + n;
        return UsageError("--scene wants one of " + names + ", not '" + first + "'");
    }
    eng.LoadSceneNow(first);
    online::EnsureSocketManager(eng);

    // The driver alone or beside the window, a number of frames without one, or the window.
    int status = 0;
    engine::WindowOptions w;
    w.width = opts.width;
    w.height = opts.height;
    if (opts.automation && opts.headless) {
        status = RunAutomation(eng, opts);
    } else if (opts.automation) {
        status = RunLiveAutomation(eng, opts, w);
    } else if (opts.headless) {
        eng.StepFrames(opts.frames);
    } else {
        status = engine::RunWindow(eng, w);
    }
    engine::Prefs::Save();
    return status;
}

} // namespace app
