// The automation driver's input lines on a real engine with a small scene: whatever the line,
// exactly one answer object comes back, nothing throws, and no number reaches a conversion
// that overflows (UBSan stops the run if one does). Commands that step time (bounded by
// design, but a day of frames is slow to fuzz) and quitting are left out.
#include <cstdlib>
#include <memory>

#include "app/automation.h"
#include "app/automation_input.h"
#include "engine/core/engine.h"
#include "engine/core/platform.h"
#include "engine/core/rect_transform.h"
#include "engine/io/log.h"

namespace {

struct Echo : engine::Component {
    const char* TypeName() const override { return "Echo"; }
    void Awake() override {
        ExposeMethod("Take", [this](const std::string& arg) { last = arg; });
    }
    std::string last;
};

struct World {
    engine::Engine engine;
    std::unique_ptr<app::AutomationDriver> driver;
    World() {
        engine::Log::SetEcho(false);
        engine::DesktopPlatform::InstallNew();
        engine::Platform::Current().SetMessageHandler(
            [this](const std::string& object, const std::string& method, const std::string& arg) {
                engine::SceneObject* o = engine.Find(object);
                return o && o->SendMessage(method, arg);
            });
        engine.RegisterScene("Fuzz", [](engine::Engine& e) {
            engine::SceneObject* canvas = e.CreateObject("Canvas");
            canvas->AddComponent<engine::RectTransform>();
            e.CreateObject("Target", canvas)->AddComponent<Echo>();
        });
        engine.LoadSceneNow("Fuzz");
        driver = std::make_unique<app::AutomationDriver>(engine);
    }
};

bool StepsTime(const engine::Json& cmd) {
    const auto it = cmd.find("cmd");
    if (it == cmd.end() || !it->is_string()) return false;
    const std::string& name = it->get_ref<const std::string&>();
    return name == "step" || name == "wait" || name == "quit" || name == "screenshot";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const std::string line(reinterpret_cast<const char*>(data), size);
    auto cmd = app::ParseCommand(line);
    if (cmd && StepsTime(*cmd)) return 0;
    const engine::Json answer = world.driver->Handle(line);
    if (!answer.is_object() || !answer.contains("ok")) std::abort();
    if (auto e = answer.find("error"); e != answer.end() && e->get_ref<const std::string&>().size() > 1024)
        std::abort();
    (void)answer.dump(-1, ' ', false, engine::Json::error_handler_t::replace);
    engine::Log::ClearCaptured();
    return 0;
}
