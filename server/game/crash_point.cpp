/*
 * Compares the given name with one environment value and kills the process on an exact match.
 */
#include "game/crash_point.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace server::game {

void CrashPoint(const char* name) {
    // Read once, at the first call; later changes to the environment have no effect.
    static const char* const at = std::getenv("RUVI_SERVER_CRASH_AT");
    if (!at || std::strcmp(at, name) != 0) return;
    std::fprintf(stderr, "crash point %s: killed\n", name);
    std::fflush(stderr);
    ::kill(::getpid(), SIGKILL);
}

} // namespace server::game
