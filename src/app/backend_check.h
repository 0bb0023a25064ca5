// `ruvi backend-check [BASE_URL] [options]`: fetches the app configuration through
// NetworkManager, with the stored token and the settings, and prints the mapped record as JSON.
// A way to see at a glance whether a deployment's backend is reachable and answers sensibly.
#pragma once

#include <string>
#include <vector>

namespace app {

// `args` are the arguments after "backend-check". Returns the process's exit status: 0 when a
// configuration was fetched and mapped, 1 when the request or the mapping failed, 2 on bad
// arguments.
int RunBackendCheck(const std::vector<std::string>& args);

} // namespace app
