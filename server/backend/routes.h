// The route areas of the backend. Each adds its paths to the router; AddBackendRoutes adds
// them all and makes the router know the store's tokens.
#pragma once

#include "backend/context.h"
#include "backend/router.h"

namespace server::backend {

void AddBackendRoutes(Router& router, BackendContext& context);

// app-config, online-stats, banners and the banner pictures
void AddAppRoutes(Router& router, BackendContext& context);

} // namespace server::backend
