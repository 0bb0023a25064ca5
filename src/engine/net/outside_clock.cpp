#include "engine/net/outside_clock.h"

#include <map>

#include "engine/core/engine.h"

namespace engine {

namespace {

// The engine owns its outside clock through a frame service that holds it; the table holds
// it weakly, so an engine created later at the same address finds the old entry expired.
struct Entry {
    std::weak_ptr<Clock> clock;
    int service = 0;
};

std::map<Engine*, Entry>& Table() {
    static std::map<Engine*, Entry> table;
    return table;
}

} // namespace

double OutsideNow(Engine& engine) {
    auto& table = Table();
    if (auto it = table.find(&engine); it != table.end()) {
        if (auto clock = it->second.clock.lock()) return clock->Now();
        table.erase(it);
    }
    return engine.clock().Now();
}

void SetOutsideClock(Engine& engine, std::shared_ptr<Clock> clock) {
    auto& table = Table();
    if (auto it = table.find(&engine); it != table.end()) {
        if (!it->second.clock.expired()) engine.RemoveFrameService(it->second.service);
        table.erase(it);
    }
    if (!clock) return;
    Entry entry;
    entry.clock = clock;
    entry.service = engine.AddFrameService([clock] {});
    table[&engine] = entry;
}

} // namespace engine
