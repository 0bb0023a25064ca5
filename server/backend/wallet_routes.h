// The wallet's routes: the deposit and withdraw methods, recording a deposit, asking for a
// withdrawal, the history the wallet screens list, and the identity-proof upload. The money
// rules live in the store's wallet (store/wallet.h); these check what the client sent.
#pragma once

#include "backend/context.h"
#include "backend/router.h"
#include "store/store.h"

#include <cstddef>
#include <string>

namespace server::backend {

void AddWalletRoutes(Router& router, BackendContext& context);

// What the profile reply carries of the wallet, for the profile route to merge into the user
// object: "kycStatus" ("not_submitted", "pending", "approved" or "rejected"), "isKyc", and
// "withdrawalStatus" {"canWithdraw", "warning"}. Empty when the store is not a SQL store.
Json WalletProfileMembers(BackendContext& context, const std::string& userId);

// Rupees on the wire: a whole number when there are no paise, else the two decimals.
Json RupeesJson(store::Minor paise);

// The largest picture a player may send (identity proof or payment screenshot).
inline constexpr size_t MAX_PROOF_BYTES = 5 * 1024 * 1024;
// The body limit a router needs for them: a screenshot goes in Base64 (a third larger) inside
// the deposit's JSON, a proof inside a form.
inline constexpr size_t MAX_UPLOAD_BODY_BYTES = MAX_PROOF_BYTES / 3 * 4 + 64 * 1024;

} // namespace server::backend
