// The signed-in player's own account: the profile the app reads everywhere (the user object at
// the top level, money in rupees as JSON numbers), its editing, the referral code applied once,
// and the cashier the player chose.
#include "backend/display_name.h"
#include "backend/routes.h"
#include "backend/wallet_routes.h"

#include <algorithm>
#include <cctype>

namespace server::backend {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

// A text the player typed: no control characters (a name or a line of "about" has no use for
// them, and a log or another screen might), at most `max` characters.
std::optional<std::string> Typed(const Call& call, const std::string& key, size_t max) {
    auto text = call.OptionalString(key, max);
    if (!text) return std::nullopt;
    if (std::any_of(text->begin(), text->end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        throw HttpError(400, "\"" + key + "\" holds characters that cannot be shown");
    return Trim(*text);
}

// The display name, shown to opponents and on the leaderboard (backend/display_name.h).
std::string NameOrFail(const std::string& typed) {
    const DisplayName name = ReadDisplayName(typed);
    switch (name.problem) {
    case NameProblem::None:
        return name.text;
    case NameProblem::Empty:
        throw HttpError(400, "\"userName\" cannot be empty");
    case NameProblem::TooLong:
        throw HttpError(400,
                        "\"userName\" is longer than " + std::to_string(MAX_DISPLAY_NAME) + " characters");
    case NameProblem::NotUtf8:
    case NameProblem::Unshowable:
        break;
    }
    throw HttpError(400, "\"userName\" holds characters that cannot be shown");
}

store::Profile ProfileOrFail(BackendContext& ctx, const Call& call) {
    auto p = ctx.accounts->ProfileOf(call.userId, ctx.NowSeconds());
    if (!p) throw HttpError(401, "Your session has expired. Please sign in again.");
    return std::move(*p);
}

Json ProfileJson(BackendContext& ctx, const store::Profile& p, const std::string& token) {
    const bool kycDone = p.kycStatus == "approved";
    const bool active = p.status == store::AccountStatus::Active;
    const bool withdrawalsOpen = !ctx.settings || ctx.settings->Flag({"withdrawals", "enabled"}, true);
    const std::string warning = ctx.settings ? ctx.settings->Text({"withdrawals", "warning"}) : "";
    return Json{
        {"_id", p.userId},
        {"userName", p.name},
        {"phoneNumber", p.phone},
        {"email", p.email},
        {"dob", ""},
        {"location", ""},
        {"profile", ""},
        {"about", p.about},
        {"amount", Rupees(p.balances.winnings)},
        {"depositAmount", Rupees(p.balances.deposit)},
        {"coins", Rupees(p.balances.coins)},
        {"totalPlayGame", p.gamesPlayed},
        {"totalWinGame", p.gamesWon},
        {"refferCode", p.referCode},
        {"refferBy", p.referredBy},
        {"refCount", p.referrals},
        {"kycStatus", p.kycStatus},
        {"isKyc", kycDone},
        {"isVerified", !p.phone.empty() || p.googleLinked},
        {"googleLinked", p.googleLinked},
        {"mobileLinked", !p.phone.empty()},
        {"followersCount", 0},
        {"followingCount", 0},
        {"friendsCount", 0},
        {"isSocialMode", false},
        {"isAdvancedDice", p.advancedDice ? 1 : 0},
        {"message", "Profile"},
        {"personalInfo", {{"firstName", p.firstName}, {"lastName", p.lastName}, {"gender", p.gender}}},
        {"cashierId", p.cashierId},
        {"withdrawalStatus",
         {{"canWithdraw", active && withdrawalsOpen}, {"warning", withdrawalsOpen ? "" : warning}}},
        // The sign-in screen's automatic sign-in reads the profile as a login reply: the token the
        // request came with, which the app holds already.
        {"token", token},
    };
}

} // namespace

void AddMemberRoutes(Router& router, BackendContext& ctx) {
    router.Add(
        "POST", "/api/v1/member/getprofile",
        [&ctx](const Call& call) {
            call.Body(); // "{}": anything else is a mistake worth a 400
            Json profile = ProfileJson(ctx, ProfileOrFail(ctx, call), call.request.bearerToken);
            // The wallet knows the identity check and whether a withdrawal may be asked for now.
            const Json wallet = WalletProfileMembers(ctx, call.userId);
            if (wallet.contains("kycStatus")) {
                profile["kycStatus"] = wallet["kycStatus"];
                profile["isKyc"] = wallet["isKyc"];
                Json& status = profile["withdrawalStatus"];
                const Json& w = wallet["withdrawalStatus"];
                status["canWithdraw"] = status["canWithdraw"].get<bool>() && w["canWithdraw"].get<bool>();
                if (status["warning"].get<std::string>().empty()) status["warning"] = w["warning"];
            }
            if (wallet.contains("playLimits")) profile["playLimits"] = wallet["playLimits"];
            return Response::FromJson(std::move(profile));
        },
        Access::Member);

    // The phone number is how the player signs in, proven by a code: it is not edited here. The
    // app sends the field back as shown; a different number is refused.
    router.Add(
        "PUT", "/api/v1/member/update-profile",
        [&ctx](const Call& call) {
            const store::Profile p = ProfileOrFail(ctx, call);
            store::ProfileUpdate u{p.name, p.about, p.firstName, p.lastName, p.gender};
            if (const auto typed = call.OptionalString("userName", 1024)) u.name = NameOrFail(*typed);
            if (auto about = Typed(call, "about", 200)) u.about = *about;
            if (auto first = Typed(call, "firstName", 40)) u.firstName = *first;
            if (auto last = Typed(call, "lastName", 40)) u.lastName = *last;
            if (auto gender = Typed(call, "gender", 16)) {
                const std::string g = Lower(*gender);
                if (g != "male" && g != "female" && g != "other" && !g.empty())
                    throw HttpError(400, "\"gender\" must be male, female or other");
                u.gender = g;
            }
            if (auto phone = Typed(call, "phoneNumber", 32);
                phone && !phone->empty() && NormalPhone(*phone) != p.phone)
                throw HttpError(
                    400, "The phone number is the one you sign in with: sign in with the new number to "
                         "use it");
            ctx.accounts->UpdateProfile(call.userId, u, ctx.NowSeconds());
            return Response::FromJson(Json{{"success", true}, {"message", "Profile updated"}});
        },
        Access::Member);

    router.Add(
        "POST", "/api/v1/member/apply-refer-code",
        [&ctx](const Call& call) {
            const auto code = Typed(call, "referCode", 32);
            if (!code || code->empty()) throw HttpError(400, "\"referCode\" is missing");
            switch (ctx.accounts->ApplyReferCode(call.userId, *code, ctx.NowSeconds())) {
            case store::ReferResult::Applied:
                return Response::FromJson(Json{{"success", true}, {"message", "Referral code applied"}});
            case store::ReferResult::AlreadyApplied:
                throw HttpError(400, "A referral code has already been applied to your account");
            case store::ReferResult::OwnCode:
                throw HttpError(400, "That is your own referral code");
            case store::ReferResult::UnknownCode:
                break;
            }
            throw HttpError(400, "No player has that referral code");
        },
        Access::Member);

    router.Add(
        "POST", "/api/v1/member/assign-cashier",
        [&ctx](const Call& call) {
            const auto cashier = Typed(call, "cashierId", 64);
            if (!cashier || cashier->empty()) throw HttpError(400, "\"cashierId\" is missing");
            ctx.accounts->AssignCashier(call.userId, *cashier, ctx.NowSeconds());
            ctx.Log("[Backend] " + call.userId + " chose cashier " + *cashier);
            return Response::FromJson(Json{{"success", true}, {"message", "Cashier assigned"}});
        },
        Access::Member);
}

} // namespace server::backend
