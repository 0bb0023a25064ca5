// The route areas of the backend. Each adds its paths to the router; AddBackendRoutes adds
// them all and makes the router know the store's tokens.
#pragma once

#include "backend/context.h"
#include "backend/router.h"
#include "phone_number/phone_number.h"
#include "store/play_limits.h"

#include <filesystem>

namespace server::backend {

void AddBackendRoutes(Router& router, BackendContext& context);

// app-config, online-stats, banners and the banner pictures
void AddAppRoutes(Router& router, BackendContext& context);
// Whether the banner route serves `name` from `folder`: a plain name with a picture's extension,
// a regular file, not too big, whose first bytes are those of its type.
bool IsServableBanner(const std::filesystem::path& folder, const std::string& name);
// send and verify a sign-in code, Google sign-in
void AddAuthRoutes(Router& router, BackendContext& context);
// profile, profile update, referral code, cashier
void AddMemberRoutes(Router& router, BackendContext& context);
// the tables of a game type
void AddSlotRoutes(Router& router, BackendContext& context);

// Rupees as the app reads them (a JSON number) from integer paise.
inline double Rupees(store::Minor paise) {
    return static_cast<double>(paise) / 100.0;
}
// The phone as typed, in E.164 (phone_number::ToE164): what the accounts keep. The operator's
// default country is the setting "phone" {"defaultCountry"}.
std::optional<std::string> NormalPhone(const std::string& typed,
                                       std::string_view defaultCountry = phone_number::DEFAULT_COUNTRY);
// The text of a ban or suspension, with the words the sign-in screen looks for.
std::string BanMessage(store::AccountStatus status, const std::string& reason);
// deposit and withdraw methods, deposits, withdrawals, their history, the identity-proof upload
void AddWalletRoutes(Router& router, BackendContext& context);

// the player's own deposit limits, the 18+ confirmation and self-exclusion
void AddPlayLimitRoutes(Router& router, BackendContext& context);
// The 403 a deposit gets when the player's own bounds refuse it: the message, and the
// remaining allowance (`remaining`, rupees) or the end of the self-exclusion.
Response PlayBarResponse(const store::DepositBar& bar);

// support tickets, referral stats, game history and totals, leaderboard, tournaments
void AddSupportRoutes(Router& router, BackendContext& context);

} // namespace server::backend
