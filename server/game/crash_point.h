// Where a test may have the server die on the spot, as a power cut would: the process kills
// itself with SIGKILL at the named point when RUVI_SERVER_CRASH_AT names it. Nothing else
// reads the variable; without it a crash point costs one comparison.
#pragma once

namespace server::game {

void CrashPoint(const char* name);

} // namespace server::game
