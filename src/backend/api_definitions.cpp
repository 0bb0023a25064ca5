#include "backend/api_definitions.h"

#include "engine/io/log.h"
#include "engine/io/settings.h"

const std::string& APIDefinitions::BASE_URL() {
    // Recomputed only when the setting changes, so the warning is written once per value.
    static std::string setting;
    static std::string base;
    static bool computed = false;
    const std::string& current = engine::Settings::Current().backendUrl;
    if (computed && current == setting) return base;
    setting = current;
    base = current;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (base != setting)
        engine::Log::Warning("[APIDefinitions] The backend URL \"" + setting + "\" ends with '/'; using \"" +
                             base + "\"");
    computed = true;
    return base;
}
