// A lobby scene test: a fresh engine on the virtual clock with every scene builder registered,
// in-memory stored settings, a desktop platform of a given app version, and a scripted backend
// on 127.0.0.1 that the REST client is pointed at.
#pragma once

#include <functional>
#include <string>

#include "engine/core/platform.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/http.h"
#include "engine/ui/input_field.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "scenes/scenes.h"

namespace ruvi_test {

class LobbyTest : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Prefs::OpenInMemory();
        previous = engine::Settings::Current();
        platform = &engine::DesktopPlatform::InstallNew({"", "", "1.0"});
        // A host's message goes to the active object of that name, as the app delivers it.
        platform->SetMessageHandler(
            [this](const std::string& object, const std::string& method, const std::string& arg) {
                engine::SceneObject* o = eng->Find(object);
                return o && o->SendMessage(method, arg);
            });
        scenes::RegisterAll(*eng);
    }
    void TearDown() override {
        eng.reset();
        engine::Settings::Install(previous);
        engine::DesktopPlatform::InstallNew();
    }

    // Starts the scripted backend and points the settings at it (and at `otp` as the pre-fill).
    void StartBackend(const std::string& otp = "") {
        ASSERT_TRUE(server.Start());
        engine::Settings s = previous;
        s.backendUrl = server.Url();
        s.defaultOtp = otp;
        s.googleClientId = "1234567890-abcdefghijklmnop.apps.googleusercontent.com";
        engine::Settings::Install(s);
    }

    // Frames of 1/60 s of virtual time until `done` holds, at most `seconds` of it. After each
    // frame the backend's replies to the requests in flight are waited for (in real time,
    // with the virtual clock standing), unless `settle` is false.
    bool StepUntil(const std::function<bool()>& done, double seconds, bool settle = true) {
        const int frames = static_cast<int>(seconds * 60) + 1;
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            eng->Step(1.0 / 60);
            if (settle) PumpUntil(*eng, [&] { return engine::Http::ActiveCount(*eng) == 0; });
        }
        return done();
    }
    void Run(double seconds, bool settle = true) {
        StepUntil([] { return false; }, seconds, settle);
    }

    // Taps the middle of the object at `path` through the input path, as a finger would; false
    // when the object is missing, hidden or covered there by something else.
    bool Tap(const std::string& path, bool settle = true) {
        engine::SceneObject* o = eng->Find(path);
        if (!o || !o->rectTransform()) return false;
        const engine::Vec2 at = o->rectTransform()->WorldRect().Center();
        engine::SceneObject* hit = eng->RaycastAt(at);
        if (!hit || (hit != o && !hit->IsChildOf(o))) return false;
        eng->Tap(at);
        Run(1.0 / 60, settle);
        return true;
    }
    // Taps a field and types into it.
    bool Type(const std::string& path, const std::string& text) {
        if (!Tap(path)) return false;
        engine::TypeText(*eng, text);
        return true;
    }

    size_t Requests(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : server.Seen())
            if (r.path == path) ++n;
        return n;
    }

    TestHttpServer server;
    engine::DesktopPlatform* platform = nullptr;
    engine::Settings previous;
};

} // namespace ruvi_test
