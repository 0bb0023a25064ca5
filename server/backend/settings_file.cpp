/*
 * Keeps the parsed settings as an immutable shared snapshot and swaps in a new one when the file's
 * modification time changes. Each lookup goes through Current, which takes the mutex, lets Reload
 * compare the time stamp and hands back the snapshot; Find then walks the keys outside the lock.
 * Reload does not lock by itself: the constructor calls it before the object can be shared, and
 * Current calls it with the mutex held.
 */
#include "backend/settings_file.h"

#include <fstream>
#include <sstream>

namespace server::backend {

namespace {

const Json* Find(const Json& root, std::initializer_list<const char*> keys) {
    const Json* at = &root;
    for (const char* k : keys) {
        if (!at->is_object()) return nullptr;
        const auto it = at->find(k);
        if (it == at->end()) return nullptr;
        at = &*it;
    }
    return at;
}

} // namespace

SettingsFile::SettingsFile(std::filesystem::path path, std::function<void(const std::string&)> log)
    : path_(std::move(path)), log_(std::move(log)), current_(std::make_shared<const Json>(Json::object())) {
    Reload();
}

void SettingsFile::Reload() {
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(path_, ec);
    if (ec) {
        if (existed_) {
            existed_ = false;
            current_ = std::make_shared<const Json>(Json::object());
            if (log_) log_("[Backend] settings " + path_.string() + " removed: defaults apply");
        }
        return;
    }
    if (existed_ && stamp == seen_) return;
    existed_ = true;
    // Recorded before parsing, so a broken file is read and logged once, then left alone until its
    // time stamp changes again.
    seen_ = stamp;
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    Json parsed = Json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (log_)
            log_("[Backend] settings " + path_.string() + " is not a JSON object: kept the previous ones");
        return;
    }
    current_ = std::make_shared<const Json>(std::move(parsed));
    if (log_) log_("[Backend] settings read from " + path_.string());
}

std::shared_ptr<const Json> SettingsFile::Current() {
    std::lock_guard lock(mutex_);
    Reload();
    return current_;
}

std::string SettingsFile::Text(std::initializer_list<const char*> keys, const std::string& fallback) {
    // Holds the snapshot alive while v points into it; another thread may replace current_
    // meanwhile.
    const auto root = Current();
    const Json* v = Find(*root, keys);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

bool SettingsFile::Flag(std::initializer_list<const char*> keys, bool fallback) {
    const auto root = Current();
    const Json* v = Find(*root, keys);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

} // namespace server::backend
