// The backend's operator settings: one JSON file in the data directory (backend.json), read
// again whenever it changes, so that maintenance or a forced update can be switched on while
// the server runs. A file that cannot be read keeps the last good settings and is logged.
#pragma once

#include "backend/router.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace server::backend {

class SettingsFile {
public:
    // `path` need not exist: then every setting has its default.
    SettingsFile(std::filesystem::path path, std::function<void(const std::string&)> log);

    // The current settings (an object); cheap when the file has not changed.
    std::shared_ptr<const Json> Current();
    const std::filesystem::path& Path() const { return path_; }

    // A text setting at a path of keys ("google", "audience"); `fallback` when absent or not a text.
    std::string Text(std::initializer_list<const char*> keys, const std::string& fallback = "");
    bool Flag(std::initializer_list<const char*> keys, bool fallback = false);

private:
    void Reload();

    std::filesystem::path path_;
    std::function<void(const std::string&)> log_;
    std::mutex mutex_;
    std::shared_ptr<const Json> current_;
    std::filesystem::file_time_type seen_{};
    bool existed_ = false;
};

} // namespace server::backend
