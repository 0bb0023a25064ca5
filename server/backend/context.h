// What every route area shares: the store, the operator settings, the clock, the log and what
// the game server knows about who is online. A route area is one function,
//   void AddXRoutes(Router&, BackendContext&);
// declared in backend/routes.h and called from AddBackendRoutes.
#pragma once

#include "backend/settings_file.h"
#include "backend/sms.h"
#include "store/accounts.h"
#include "store/store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace server::backend {

// The game server's live counts. Empty functions read as nobody online, nothing running.
struct Presence {
    std::function<int()> onlinePlayers;                         // connected game-server players
    std::function<int()> activeGames;                           // rooms running
    std::function<std::map<std::string, int>()> waitingPerSlot; // players queued by slot id
};

struct BackendContext {
    store::Store* store = nullptr;
    store::Accounts* accounts = nullptr;
    SmsSender* sms = nullptr;
    store::OtpLimits otpLimits;
    SettingsFile* settings = nullptr;
    std::filesystem::path dataDir;
    std::function<int64_t()> clock; // milliseconds since 1970
    std::function<void(const std::string&)> log;
    Presence presence;

    int64_t NowMs() const;
    int64_t NowSeconds() const { return NowMs() / 1000; }
    void Log(const std::string& line) const;
    // Where clients reach this backend ("http://127.0.0.1:3000"), for the URLs it hands out:
    // the settings' "publicUrl" when set, else the listener's own address; no trailing slash.
    std::string PublicUrl() const;
    // The listener's address, known once it has bound (its port may have been picked then).
    void SetListenerUrl(std::string url);

private:
    mutable std::mutex urlMutex_;
    std::string listenerUrl_;
};

} // namespace server::backend
