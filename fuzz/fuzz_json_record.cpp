// The JSON record reader over every member type: no exception escapes, whatever the text.
#include "engine/io/json.h"
#include "engine/io/log.h"

namespace {

// One input goes through two readers: ReadRecord fills an Outer through the ReadJson overloads,
// and ParseOrderedJson builds a tree that is written out again if the text parsed. The results are
// dropped, since just getting through is the test.
struct Inner {
    std::string name;
    int32_t count = 0;
    std::vector<std::string> tags;
};

void ReadJson(const engine::JsonRecord& r, Inner& in) {
    in.name = r.String("name");
    in.count = r.Int("count", -1);
    in.tags = r.Strings("tags");
}

struct Outer {
    std::string id;
    int32_t i = 0;
    int64_t l = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    Inner inner;
    std::vector<Inner> list;
};

void ReadJson(const engine::JsonRecord& r, Outer& out) {
    out.id = r.String("_id", "none");
    out.i = r.Int("i");
    out.l = r.Long("l");
    out.f = r.Float("f");
    out.d = r.Double("d");
    out.b = r.Bool("b");
    // Inner is read both as a single member and as a list element, so nested reads take both
    // routes.
    ReadJson(r.Object("inner"), out.inner);
    out.list = r.Records<Inner>("list");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initializer runs once per process, so the echo is switched off on the first input
    // alone.
    static const bool quiet = (engine::Log::SetEcho(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)engine::ReadRecord<Outer>(text, "Outer");
    if (auto tree = engine::ParseOrderedJson(text)) (void)engine::DumpJson(*tree);
    engine::Log::ClearCaptured();
    return 0;
}
