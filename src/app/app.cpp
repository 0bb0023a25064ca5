/*
 * Turns the command line into a running front end or an exit code. Two subcommands leave early;
 * otherwise the arguments pass through three parsers in turn, settings, match flags and general
 * options, each working on what the one before left over, and the last refuses what nobody knows.
 * Help and the display check follow, and only then are the settings installed, the data directory
 * opened and control handed to the front end. Usage errors give 2 and a missing display gives 1.
 */
#include "app/app.h"

#include "app/backend_check.h"
#include "app/display.h"
#include "app/front_end.h"
#include "app/match_flags.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/settings.h"
#include "online/dice_record.h"
#include "scenes/scenes.h"

#include <charconv>
#include <cstdio>
#include <iostream>

namespace app {

namespace {

// Printed after an error, where the full text would push the message out of view. The first line
// of USAGE repeats it, so change both together.
const char* USAGE_LINE = "usage: ruvi [--headless] [--automation] [options]";

// The defaults and ranges here are plain text, not taken from the parsers, so a change to an
// option must be made here as well.
const char* USAGE = R"(usage: ruvi [--headless] [--automation] [options]

  --headless            no window; time is virtual
  --automation          read JSON commands from standard input: with --headless on virtual
                        time; without it the window runs on the real clock and step and
                        wait answer once that much real time has passed
  --size WxH            window size in pixels, portrait (default 540x960)
  --scene NAME          the scene to open first (default: the splash, then sign-in or home)
  --seed N              deterministic random numbers (tests, replays)
  --data-dir DIR        where stored settings and the log file live
  --frames N            headless without --automation: frames to run (default 60)
  --help                this text

Board flags (a match without the lobby; --board alone is the player against three bots):
  --board  --players 2|3|4  --bots | --no-bots  --offline  --advanced-dice SEATS (e.g. 0,2)
  --pool AMOUNT  --name NAME
  --mode MODE      classic, onetoken (one pawn a seat), mania (a fixed queue of dice, ends
                   by score; turbo and quick are other names for it) or timer (ends when the
                   match clock runs out); the last three combine, e.g. timer,onetoken

Deployment settings (backend URL, hosts, keys...) come from settings.json in the data
directory, RUVI_* variables and their own flags; docs/settings.md lists them all.
)";

// Accepts a string only if all of it is a decimal number in range: "12px", "+5", " 5" and an empty
// string fail. out may be written even then, as with "12px", so use it only after true.
bool ParseInt(const std::string& s, long long& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

} // namespace

// Writes to standard error and returns 2, so a caller can end with it directly.
int UsageError(const std::string& error) {
    std::fprintf(stderr, "ruvi: %s\n%s\n(--help lists every option)\n", error.c_str(), USAGE_LINE);
    return 2;
}

// On false, error is set and o may be partly filled, so the caller must drop it. When an option is
// repeated, the last value wins.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
    // Reads both forms of an option. "--size=540x960" gives the part after the sign, which may be
    // empty; "--size 540x960" takes the next argument and moves i, a reference to the loop's
    // index, so that the loop does not read the value as an option. The next argument is taken
    // whatever it looks like.
    auto value = [&](size_t& i, const std::string& flag, std::string& out) {
        const std::string& a = args[i];
        if (a.size() > flag.size() && a.compare(0, flag.size() + 1, flag + "=") == 0) {
            out = a.substr(flag.size() + 1);
            return true;
        }
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return false;
        }
        out = args[++i];
        return true;
    };
    // Matches the bare flag or the flag with "=", so a longer word such as "--sizes" falls through
    // to the unknown options.
    auto is = [](const std::string& a, const std::string& flag) {
        return a == flag || a.rfind(flag + "=", 0) == 0;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--automation") {
            o.automation = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (is(a, "--size")) {
            if (!value(i, "--size", v)) return false;
            const size_t x = v.find('x');
            long long w = 0, h = 0;
            // The test for a missing x must come first, as the parts are cut at that position.
            // "540x960x2" fails because its second part, "960x2", is no number. The limits are
            // checked on the wide type, so the casts below cannot overflow.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) ||
                w < 90 || h < 160 || w > 8192 || h > 8192) {
                error = "--size wants WxH from 90x160 to 8192x8192 (e.g. 540x960), not '" + v + "'";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (is(a, "--scene")) {
            if (!value(i, "--scene", o.scene)) return false;
        } else if (is(a, "--frames")) {
            if (!value(i, "--frames", v)) return false;
            long long n = 0;
            if (!ParseInt(v, n) || n < 0 || n > 1000000) {
                error = "--frames wants a whole number from 0 to 1000000, not '" + v + "'";
                return false;
            }
            o.frames = static_cast<int>(n);
        } else {
            o.unknown.push_back(a);
        }
    }
    // Unknown options are reported only after the loop, so a bad value anywhere on the line is
    // reported before them; of several, the first is named.
    if (!o.unknown.empty()) {
        error = "unknown option " + o.unknown.front();
        return false;
    }
    return true;
}

// `ruvi verify-dice FILE`: checks the dice of a saved match (the data directory's dice/ folder)
// against the seed its server revealed. 0 verified, 1 not, 2 for a file that is no such record.
int RunVerifyDice(std::vector<std::string> args) {
    // The data directory's flag is taken and ignored, as the launcher always passes it.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--data-dir")
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    if (args.size() != 1) {
        std::fprintf(
            stderr,
            "usage: ruvi verify-dice FILE   (a match's dice, saved under the data directory's dice/)\n");
        return 2;
    }
    auto verdict = online::VerifyDiceRecordFile(args[0]);
    // No verdict means that the file could not be judged at all, which gives 2; a verdict against
    // the dice gives 1, so scripts can tell the two apart.
    if (!verdict) {
        std::fprintf(stderr, "ruvi verify-dice: %s\n", verdict.error().c_str());
        return 2;
    }
    if (!verdict->verified) {
        std::printf("Dice could not be verified: %s\n", verdict->reason.c_str());
        return 1;
    }
    std::printf("Dice verified\n");
    return 0;
}

int RunApp(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // A subcommand counts only as the first word, and gets the remaining arguments before the
    // settings parser sees them.
    if (!args.empty() && args[0] == "backend-check") return RunBackendCheck({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "verify-dice") return RunVerifyDice({args.begin() + 1, args.end()});
    // The settings take their own flags (data dir, seed, deployment values); the rest are ours.
    auto settings = engine::ParseSettings(args, engine::ProcessEnvironment());
    if (!settings) return UsageError(settings.error());
    AppOptions opts;
    std::string error;
    std::vector<std::string> rest = settings.value().rest;
    MatchFlags match;
    // The match flags must be taken out of rest first, or ParseOptions would refuse --board and
    // the others as unknown.
    if (!ConsumeMatchFlags(rest, match, error) || !ParseOptions(rest, opts, error)) return UsageError(error);
    // Help comes after parsing, so a wrong option beside --help is still an error, but before the
    // display check, so it also works where no window can open.
    if (opts.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    // Without a display SDL would quietly draw into memory: say so before anything starts.
    if (!opts.headless) {
        // An empty reason means that a display was found.
        const std::string noDisplay = NoDisplayReason();
        if (!noDisplay.empty()) {
            std::fprintf(stderr, "ruvi: no display found (%s), so no window can open.\n%s", noDisplay.c_str(),
                         NO_DISPLAY_HELP);
            return 1;
        }
    }
    engine::Settings::Install(settings.value());
    engine::OpenDataDirectory(settings.value());
    ApplyMatchFlags(match);
    // A scene named with --scene wins over the board that match flags would open.
    if (opts.scene.empty() && match.given) opts.scene = scenes::BOARD_SCENE;
    return RunFrontEnd(opts, settings.value());
}

} // namespace app
