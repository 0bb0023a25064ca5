// The cost of text by script: measuring a seat name for layout (what every label does when
// its text or box changes) and drawing a label the renderer has not drawn before (a new
// name, a new score), for a Latin name and for a Devanagari one that needs a second font
// and shaping.
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/render/font.h"
#include "engine/render/render.h"
#include "engine/ui/text.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace engine;

namespace {

const char* const LATIN = "Imran Shaikh";
const char* const DEVANAGARI = "\u0935\u093f\u0935\u093e\u0928 \u0936\u0930\u094d\u092e\u093e";

const char* NameOf(int64_t script) {
    return script == 0 ? LATIN : DEVANAGARI;
}

// Arg: 0 Latin, 1 Devanagari.
void BM_MeasureName(benchmark::State& state) {
    const std::string name = NameOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Font::Measure(name, 34, true));
}
BENCHMARK(BM_MeasureName)->Arg(0)->Arg(1);

void BM_LayoutCardName(benchmark::State& state) {
    const std::vector<TextRun> runs{{std::string(NameOf(state.range(0))) + " Rajput Singh", false, {}, true}};
    TextLayoutOptions opt;
    opt.fontSize = 34;
    opt.wrap = false;
    for (auto _ : state) {
        const TextLayout l = LayoutText(runs, {0, 0, 250, 44}, opt);
        benchmark::DoNotOptimize(EllipsizeRuns(runs, 250, l.fontSize, true));
    }
}
BENCHMARK(BM_LayoutCardName)->Arg(0)->Arg(1);

// A frame that draws one label of a text the renderer has no texture for yet.
void BM_DrawNewLabel(benchmark::State& state) {
    Log::SetEcho(false);
    Engine e;
    SceneObject* canvas = e.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* o = e.CreateObject("Label", canvas);
    o->AddComponent<RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, {600, 60});
    auto* t = o->AddComponent<Text>();
    t->fontSize = 34;
    t->wrap = false;
    auto r = CreateSoftwareRenderer(540, 960);
    const std::string name = NameOf(state.range(0));
    int n = 0;
    for (auto _ : state) {
        t->text = name + " " + std::to_string(n++);
        RenderFrame(e, *r);
    }
}
BENCHMARK(BM_DrawNewLabel)->Arg(0)->Arg(1);

} // namespace
