/*
 * Reads the shared clock, log and public URL, and registers the route areas on a router. The
 * handlers capture the context by reference, so it must outlive the router. Areas needing the
 * account or token store are added only when the context holds one.
 */
#include "backend/context.h"
#include "backend/routes.h"

#include <chrono>
#include <iostream>

namespace server::backend {

int64_t BackendContext::NowMs() const {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void BackendContext::Log(const std::string& line) const {
    if (log)
        log(line);
    else
        std::cerr << line << std::endl;
}

void BackendContext::SetListenerUrl(std::string url) {
    std::lock_guard lock(urlMutex_);
    listenerUrl_ = std::move(url);
}

std::string BackendContext::PublicUrl() const {
    std::string url;
    {
        // The lock covers just the copy: the listener may set its address while a request reads
        // it, and the settings are consulted after release.
        std::lock_guard lock(urlMutex_);
        url = listenerUrl_;
    }
    if (settings) url = settings->Text({"publicUrl"}, url);
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

void AddBackendRoutes(Router& router, BackendContext& context) {
    router.SetLog([&context](const std::string& line) { context.Log(line); });
    // With no store, no authenticator is set, so no bearer token resolves to a user here.
    if (context.store)
        router.SetAuthenticator([&context](const std::string& token) -> std::optional<std::string> {
            const auto user = context.store->UserByToken(token);
            if (!user) return std::nullopt;
            return user->id;
        });
    AddAppRoutes(router, context);
    if (context.accounts) {
        AddAuthRoutes(router, context);
        AddMemberRoutes(router, context);
    }
    if (context.store) AddSlotRoutes(router, context);
    AddSupportRoutes(router, context);
    AddWalletRoutes(router, context);
    AddPlayLimitRoutes(router, context);
}

} // namespace server::backend
