/*
 * Builds the program's settings from a JSON file, environment variables and command-line flags,
 * then puts them to use. Tables map each option word to a Settings member, and the file reader and
 * the flag parser both work from them. ParseSettings settles the data directory first, because the
 * default settings file is looked up there, and returns a failure at the first bad value. Install
 * then publishes the result and configures logging, randomness and assets; OpenDataDirectory
 * prepares the directory, the log file and the stored settings.
 */
#include "engine/io/settings.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/io/assets.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/random.h"

extern char** environ;

namespace engine {

namespace {

// One row serves all three sources, so a new text setting needs only a member and a table line.
// The secret mark makes Install register the value with the log and makes the file reader check
// the file's permissions.
struct Deployment {
    const char* word; // file key; flag --word; variable RUVI_WORD with '-' as '_'
    std::string Settings::*field;
    bool secret;
};

const Deployment DEPLOYMENT[] = {
    {"backend-url", &Settings::backendUrl, false},
    {"server-fallback-host", &Settings::serverFallbackHost, false},
    {"probe-host", &Settings::probeHost, false},
    {"google-client-id", &Settings::googleClientId, false},
    {"default-token", &Settings::defaultToken, true},
    {"decryption-key", &Settings::decryptionKey, true},
    {"default-otp", &Settings::defaultOtp, true},
    {"download-link", &Settings::downloadLink, false},
    {"app-version", &Settings::appVersion, false},
    {"ca-file", &Settings::caFile, false},
};

// Yes-or-no deployment values: "true" or "false" wherever they come from.
struct Switch {
    const char* word;
    bool Settings::*field;
};

const Switch SWITCHES[] = {
    {"allow-insecure-http", &Settings::allowInsecureHttp},
};

// Exact and case-sensitive: "True", "yes" and an empty text give no value, which SetSwitch turns
// into a failure.
std::optional<bool> SwitchValue(std::string_view text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// Leaves the setting unchanged when the text is not accepted.
Result<void> SetSwitch(const Switch& sw, std::string_view text, Settings& s) {
    const auto value = SwitchValue(text);
    if (!value) return Fail(std::string(sw.word) + " must be true or false, not '" + std::string(text) + "'");
    s.*(sw.field) = *value;
    return {};
}

// Options about this run. They are not looked up in the settings file, where their words count as
// unknown keys.
struct RunOption {
    const char* word;
    std::string Settings::*field; // null for the ones handled by hand
    bool fromEnvironment;
};

const RunOption RUN_OPTIONS[] = {
    {"data-dir", &Settings::dataDir, true},
    {"settings", nullptr, true},
    {"seed", nullptr, false}, // a stray variable must never make real-money dice predictable
    {"launch-url", &Settings::launchUrl, true},
    {"gallery-file", &Settings::galleryFile, true},
    {"asset-dir", &Settings::assetDir, true},
};

// For example, "ca-file" becomes the prefix followed by CA_FILE.
std::string VariableName(std::string_view word) {
    std::string name = "RUVI_";
    for (const char c : word)
        name.push_back(c == '-' ? '_' : static_cast<char>(std::toupper(c)));
    return name;
}

// Null means the variable is not set, while an empty one gives a pointer to an empty text. The
// pointer refers into env and lasts only as long as its entry.
const std::string* Lookup(const Environment& env, const std::string& name) {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : &it->second;
}

// A relative XDG_DATA_HOME is passed over in favour of HOME, as the XDG rules ask, so the data
// does not land in a place that depends on the working directory.
Result<std::string> DefaultDataDir(const Environment& env) {
    if (const std::string* xdg = Lookup(env, "XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/')
        return (std::filesystem::path(*xdg) / "ruvi").string();
    if (const std::string* home = Lookup(env, "HOME"); home && !home->empty())
        return (std::filesystem::path(*home) / ".local" / "share" / "ruvi").string();
    return Fail("no data directory: neither XDG_DATA_HOME nor HOME is set; give --data-dir");
}

// Writes into s as it goes, so a failure can leave it partly filled; ParseSettings then returns
// the failure and drops s. Unknown keys only warn, but a known key with a wrong type stops the
// reading.
Result<void> ReadSettingsFile(const std::string& path, Settings& s) {
    auto bytes = ReadFileBytes(path, 1u << 20);
    if (!bytes) return Fail(bytes.error());
    auto parsed = ParseJson(*bytes);
    if (!parsed) return Fail(path + ": " + parsed.error());
    if (!parsed->is_object()) return Fail(path + ": expected a JSON object");
    bool holdsSecret = false;
    for (const auto& [key, value] : parsed->items()) {
        const Deployment* def = nullptr;
        for (const auto& d : DEPLOYMENT)
            if (key == d.word) def = &d;
        const Switch* sw = nullptr;
        for (const auto& w : SWITCHES)
            if (key == w.word) sw = &w;
        // A switch takes a JSON true or false, or the same texts that a flag accepts.
        if (sw != nullptr) {
            if (value.is_boolean()) {
                s.*(sw->field) = value.get<bool>();
                continue;
            }
            if (!value.is_string()) return Fail(path + ": the value of '" + key + "' must be true or false");
            if (auto set = SetSwitch(*sw, value.get_ref<const std::string&>(), s); !set)
                return Fail(path + ": " + set.error());
            continue;
        }
        if (def == nullptr) {
            Log::Warning("[Settings] " + path + ": unknown key '" + key + "' ignored");
            continue;
        }
        if (!value.is_string()) return Fail(path + ": the value of '" + key + "' must be a text");
        s.*(def->field) = value.get<std::string>();
        // An empty secret does not count, so a file that merely lists the key causes no warning.
        holdsSecret = holdsSecret || (def->secret && !value.get_ref<const std::string&>().empty());
    }
    struct stat st {};
    // 077 covers the rights of group and others: mode 0644 leaves 044 and warns, mode 0600 leaves
    // 0.
    if (holdsSecret && ::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        Log::Warning("[Settings] " + path + " holds secrets and is readable by other users; chmod 600 it");
    return {};
}

// The whole text must be digits. "12a" stops at the a and so misses the end, "-1" is no unsigned
// number, and 18446744073709551616 is out of range; each of them fails.
Result<uint64_t> ParseSeed(const std::string& text) {
    uint64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return Fail("--seed needs a whole number from 0 to 18446744073709551615, not '" + text + "'");
    return v;
}

// Written once at start-up, before the frame loop and any I/O thread.
Settings& CurrentSettings() {
    static Settings current;
    return current;
}

} // namespace

Environment ProcessEnvironment() {
    Environment env;
    // Splits at the first '=' only, so a value may contain more of them.
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

// Takes the arguments without the program name and the environment as data, so the result depends
// only on these and on the files read. Nothing takes effect until Install is called.
Result<Settings> ParseSettings(const std::vector<std::string>& args, const Environment& env) {
    // Collect the flags we know; the rest goes back to the caller untouched.
    std::map<std::string, std::string> flags;
    Settings s;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool known = false;
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            // For "--seed=5" the '=' is at 6, so the word is the 4 characters after the dashes,
            // "seed".
            const std::string word = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            for (const auto& d : DEPLOYMENT)
                known = known || word == d.word;
            for (const auto& r : RUN_OPTIONS)
                known = known || word == r.word;
            for (const auto& w : SWITCHES)
                known = known || word == w.word;
            if (known) {
                if (eq != std::string::npos) {
                    // A flag given twice keeps its last value.
                    flags[word] = arg.substr(eq + 1);
                } else if (i + 1 < args.size()) {
                    // The next argument is taken as the value whatever it looks like, even with
                    // leading dashes. Switches need one as well: "--allow-insecure-http true".
                    flags[word] = args[++i];
                } else {
                    return Fail("--" + word + " needs a value");
                }
            }
        }
        // For an unknown flag only the flag itself is put here; its value comes round as an
        // argument of its own and lands here too, so the order is kept.
        if (!known) s.rest.push_back(arg);
    }
    // A flag wins over the variable. Given but empty still counts as given, so an empty variable
    // replaces a text from the file.
    auto pick = [&](const char* word, bool fromEnvironment) -> std::optional<std::string> {
        if (auto f = flags.find(word); f != flags.end()) return f->second;
        if (fromEnvironment)
            if (const std::string* v = Lookup(env, VariableName(word))) return *v;
        return std::nullopt;
    };

    // Run options: the data directory first, since the settings file lives in it.
    for (const auto& r : RUN_OPTIONS)
        if (r.field)
            if (auto v = pick(r.word, r.fromEnvironment)) s.*(r.field) = *v;
    // An empty flag is a mistake (an unset shell variable, say), not a wish for the default.
    if (auto f = flags.find("data-dir"); f != flags.end() && f->second.empty())
        return Fail("--data-dir needs a directory, not an empty text");
    // Also reached when the environment variable is set but empty; unlike the flag, that falls
    // back to the default.
    if (s.dataDir.empty()) {
        auto dir = DefaultDataDir(env);
        if (!dir) return Fail(dir.error());
        s.dataDir = *dir;
    }
    if (auto seed = pick("seed", false)) {
        auto parsed = ParseSeed(*seed);
        if (!parsed) return Fail(parsed.error());
        s.seed = *parsed;
    }

    // The file, then the environment, then the flags.
    if (auto explicitFile = pick("settings", true)) {
        if (auto read = ReadSettingsFile(*explicitFile, s); !read) return Fail(read.error());
        s.settingsFile = *explicitFile;
    } else {
        const std::string path = (std::filesystem::path(s.dataDir) / "settings.json").string();
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            if (auto read = ReadSettingsFile(path, s); !read) return Fail(read.error());
            s.settingsFile = path;
        }
    }
    // Runs after the file was read, so that variables and flags overwrite what it set.
    for (const auto& d : DEPLOYMENT)
        if (auto v = pick(d.word, true)) s.*(d.field) = *v;
    for (const auto& w : SWITCHES)
        if (auto v = pick(w.word, true))
            if (auto set = SetSwitch(w, *v, s); !set) return Fail(set.error());

    // Only a warning, so the program can still start without a usable key. The size counts bytes,
    // so a character outside ASCII counts as more than one.
    if (s.decryptionKey.size() != 16)
        Log::Warning("[Settings] decryption-key must be 16 characters (it has " +
                     std::to_string(s.decryptionKey.size()) + "); decryption will fail");
    return s;
}

Result<Settings> ParseSettings(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return ParseSettings(args, ProcessEnvironment());
}

const Settings& Settings::Current() {
    return CurrentSettings();
}

// Copies the settings in without a lock, so no other thread may be reading Current at that moment.
// References handed out earlier stay valid and show the new values.
void Settings::Install(const Settings& settings) {
    CurrentSettings() = settings;
    for (const auto& d : DEPLOYMENT)
        if (d.secret) Log::AddSecret(settings.*(d.field));
    if (settings.seed) {
        Random::Seed(*settings.seed);
    } else {
        // Brings the global source back to secure draws in case an earlier Install had seeded it.
        Random::UseSecure();
    }
    Assets::SetDirectory(settings.assetDir);
}

// Uses only the settings passed in. The result of Prefs::Open is dropped on purpose, because that
// call logs its own failure and the program can go on with values in memory.
void OpenDataDirectory(const Settings& settings) {
    if (auto dir = EnsurePrivateDirectory(settings.dataDir); !dir) {
        Log::Error("[Settings] " + dir.error());
    } else {
        // A directory made before us (by hand, or under a umask that let others in) holds the
        // token too: ours is made owner-only. One of another user's is theirs to set.
        struct stat st {};
        // Changes the mode only if this process's effective user owns the directory and group or
        // others have some right on it. The mask keeps the owner's own bits, so 0755 becomes 0700
        // and 0550 becomes 0500.
        if (::stat(settings.dataDir.c_str(), &st) == 0 && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) != 0) {
            if (::chmod(settings.dataDir.c_str(), st.st_mode & 0700) == 0)
                Log::Warning("[Settings] " + settings.dataDir +
                             " was open to other users; made it owner-only");
            else
                Log::Warning("[Settings] " + settings.dataDir +
                             " is open to other users and could not be made owner-only");
        }
        // Comes after the mode change, so the log file is opened once the directory has been
        // closed to others where that was possible.
        Log::OpenFile(settings.dataDir);
    }
    // Opened even without a directory, so that the stored settings know they live in memory
    // only and say so when saved.
    (void)Prefs::Open(settings.dataDir);
}

} // namespace engine
