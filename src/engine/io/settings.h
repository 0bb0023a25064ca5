// Deployment values (backend address, hosts, client id, default token, keys, links, version)
// and the run options of one start of the app. They come from one settings file, then RUVI_*
// environment variables, then command-line flags, each overriding the one before; every
// setting is listed in docs/settings.md. Nothing secret is compiled in.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/result.h"

namespace engine {

struct Settings {
    // ---- deployment values: file key "backend-url", variable RUVI_BACKEND_URL, flag --backend-url ----
    std::string backendUrl = "http://127.0.0.1:3000";
    std::string serverFallbackHost = "127.0.0.1";
    std::string probeHost = "127.0.0.1:3000";
    std::string googleClientId;
    std::string defaultToken; // secret
    // The host app's published key, so embedding works out of the box; deployments set their own.
    std::string decryptionKey = "TablaRoseBin0869"; // secret
    std::string defaultOtp;                         // secret
    std::string downloadLink;
    std::string appVersion = "1.0.0";
    std::string caFile; // an extra CA certificate (PEM) trusted beside the system's store
    // Plain http and ws to hosts other than loopback ones, which would carry the bearer token
    // unencrypted: off unless a deployment says "allow-insecure-http": "true".
    bool allowInsecureHttp = false;

    // ---- run options: flags (and variables where listed in docs/settings.md) only ----
    std::string dataDir;      // --data-dir, RUVI_DATA_DIR; default $XDG_DATA_HOME/ruvi or ~/.local/share/ruvi
    std::string settingsFile; // the file that was read; empty when there was none
    std::optional<uint64_t> seed; // --seed N: deterministic draws (flag only, never from the environment)
    std::string launchUrl;        // --launch-url, RUVI_LAUNCH_URL
    std::string galleryFile; // --gallery-file, RUVI_GALLERY_FILE: what the desktop gallery picker answers
    std::string assetDir;    // --asset-dir, RUVI_ASSET_DIR: overrides the built assets directory

    // Arguments this parser does not know, in their order, for the app's own flags.
    std::vector<std::string> rest;

    // The settings of this run (defaults until Install).
    static const Settings& Current();
    // Makes `settings` current, registers its secrets with the log mask, seeds or secures the
    // global random source and points the assets at assetDir.
    static void Install(const Settings& settings);
};

using Environment = std::map<std::string, std::string>;

// The process's environment as a map.
Environment ProcessEnvironment();

// args without the program name. Reads --settings FILE (RUVI_SETTINGS) or, when not given,
// DATA_DIR/settings.json if it exists. Fails on a flag without its value, an unreadable or
// malformed settings file, a non-string value in it (a switch may also be a JSON boolean), a
// switch that is not true or false, a bad seed, an empty --data-dir, or no way to find a data dir.
Result<Settings> ParseSettings(const std::vector<std::string>& args, const Environment& env);
Result<Settings> ParseSettings(int argc, const char* const* argv);

// Creates the data directory (0700; an existing one of ours is tightened to that), starts the
// log file there and opens the stored settings. Failures are logged and leave the app running
// (memory-only settings, standard error only).
void OpenDataDirectory(const Settings& settings);

} // namespace engine
