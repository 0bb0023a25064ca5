// Starting a board without the lobby: flags that fill the match settings as the lobby would
// (player against bots by default, no game server), taken out of the command line before the
// app's own options are read.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct MatchFlags {
    int players = 4;                    // --players 2|3|4
    bool bots = true;                   // --bots / --no-bots
    bool offline = false;               // --offline
    std::string mode = "classic";       // --mode, e.g. onetoken, mania, timer, "onetoken-timer"
    std::vector<int> advancedDiceSeats; // --advanced-dice 0,2
    float pool = 2;                     // --pool
    std::optional<std::string> name;    // --name
    std::vector<std::string> warnings;  // values that were out of range and replaced by defaults
};

// Removes the board flags from `args` into `out`. False, with `error`, only for a flag
// without its value; a value out of range gives the default and a warning instead.
bool ConsumeMatchFlags(std::vector<std::string>& args, MatchFlags& out, std::string& error);

// Writes the match settings (and logs the warnings); the stored settings must be open.
void ApplyMatchFlags(const MatchFlags& flags);

} // namespace app
