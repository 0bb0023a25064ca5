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
    std::string mode = "classic";       // --mode: MODE_WORDS, alone or combined ("timer,onetoken")
    std::vector<int> advancedDiceSeats; // --advanced-dice 0,2
    float pool = 2;                     // --pool
    std::optional<std::string> name;    // --name
    bool given = false;                 // any board flag (or --board alone): open the board
};

// The words --mode takes; turbo and quick are other names of mania.
inline constexpr const char* MODE_WORDS[] = {"classic", "onetoken", "mania", "turbo", "quick", "timer"};

// Removes the board flags from `args` into `out`. A person typed these, so a value the board
// cannot play is an error (false, with `error` naming the flag, the value and what it wants),
// never a quiet default.
bool ConsumeMatchFlags(std::vector<std::string>& args, MatchFlags& out, std::string& error);

// Writes the match settings; the stored settings must be open.
void ApplyMatchFlags(const MatchFlags& flags);

} // namespace app
