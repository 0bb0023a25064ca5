// Signing in: a six-digit code sent to a phone (five minutes, a few a phone an hour, a few
// tries a code), or a Google ID token checked against the operator's keys. Both answer the
// app's login record {"success", "message", "token"}; an account that may not play gets the
// ban text the sign-in screen recognises, and no token.
#include "backend/google_token.h"
#include "backend/routes.h"

#include <openssl/rand.h>

#include <fstream>
#include <sstream>

namespace server::backend {

std::optional<std::string> NormalPhone(const std::string& typed) {
    std::string out;
    for (size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c == ' ' || c == '-' || c == '(' || c == ')') continue;
        if (c == '+' && out.empty()) {
            out += c;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        out += c;
    }
    const size_t digits = out.size() - (out.rfind('+', 0) == 0 ? 1 : 0);
    if (digits < 6 || digits > 15) return std::nullopt;
    return out;
}

namespace {

std::string Phone(const Call& call) {
    const auto phone = NormalPhone(call.String("phoneNumber", 32));
    if (!phone) throw HttpError(400, "Enter a valid phone number");
    return *phone;
}

// Six digits, uniform: draws at or above the largest multiple of a million below 2^32 are
// drawn again, so that no code is likelier than another.
std::string NewCode() {
    constexpr uint32_t LIMIT = 4'294'000'000u;
    for (;;) {
        uint32_t v = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
            throw std::runtime_error("the system's random generator failed");
        if (v >= LIMIT) continue;
        std::string code = std::to_string(v % 1'000'000);
        return std::string(6 - code.size(), '0') + code;
    }
}

Response Banned(store::AccountStatus status, const std::string& reason) {
    return Response::Error(403, BanMessage(status, reason));
}

Response SignedIn(const store::SignIn& s) {
    if (s.status != store::AccountStatus::Active) return Banned(s.status, s.statusReason);
    return Response::FromJson(Json{{"success", true},
                                   {"message", s.created ? "Welcome! Your account is ready" : "Signed in"},
                                   {"token", s.token}});
}

std::string ReadKeys(const BackendContext& ctx, const std::string& file) {
    std::filesystem::path path(file);
    if (path.is_relative()) path = ctx.dataDir / path;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string BanMessage(store::AccountStatus status, const std::string& reason) {
    const std::string what = status == store::AccountStatus::Banned
                                 ? "Account Banned: your account has been banned"
                                 : "Account Suspended: your account has been suspended";
    return what + (reason.empty() ? "" : " (" + reason + ")") + ". Contact support.";
}

void AddAuthRoutes(Router& router, BackendContext& ctx) {
    router.Add("POST", "/api/v1/auth/sendOtp", [&ctx](const Call& call) {
        const std::string phone = Phone(call);
        if (const auto status = ctx.accounts->StatusOfPhone(phone);
            status && *status != store::AccountStatus::Active)
            return Banned(*status, "");
        const std::string code = NewCode();
        switch (ctx.accounts->IssueOtp(phone, code, ctx.NowSeconds(), ctx.otpLimits)) {
        case store::OtpIssue::TooSoon:
            throw HttpError(429, "Please wait " + std::to_string(ctx.otpLimits.minGapSeconds) +
                                     " seconds before asking for another OTP");
        case store::OtpIssue::TooMany:
            throw HttpError(429, "Too many OTPs asked for this number. Please try again in an hour");
        case store::OtpIssue::Issued:
            break;
        }
        ctx.sms->SendCode(phone, code);
        return Response::FromJson(Json{{"success", true}, {"message", "OTP sent"}});
    });

    router.Add("POST", "/api/v1/auth/verifyOtp", [&ctx](const Call& call) {
        const std::string phone = Phone(call);
        const std::string code = call.String("otpValue", 16);
        const std::string referrer = call.OptionalString("refferBy", 32).value_or("");
        const int64_t now = ctx.NowSeconds();
        switch (ctx.accounts->VerifyOtp(phone, code, now, ctx.otpLimits)) {
        case store::OtpCheck::Accepted:
            break;
        case store::OtpCheck::Wrong:
            throw HttpError(400, "Wrong OTP. Please check the code and try again");
        case store::OtpCheck::Expired:
            throw HttpError(400, "This OTP has expired. Please ask for a new one");
        case store::OtpCheck::Used:
            throw HttpError(400, "This OTP has already been used. Please ask for a new one");
        case store::OtpCheck::NoCode:
            throw HttpError(400, "No OTP was sent to this number. Please ask for one first");
        case store::OtpCheck::TooManyAttempts:
            throw HttpError(429, "Too many wrong tries. Please ask for a new OTP");
        }
        const store::SignIn s = ctx.accounts->SignInByPhone(phone, referrer, now);
        ctx.Log("[Backend] " + s.userId + (s.created ? " signed up" : " signed in") + " by phone");
        return SignedIn(s);
    });

    router.Add("POST", "/api/v1/auth/google/authenticate", [&ctx](const Call& call) {
        const std::string idToken = call.String("idToken", 8192);
        const std::string audience = ctx.settings ? ctx.settings->Text({"google", "audience"}) : "";
        const std::string keysFile = ctx.settings ? ctx.settings->Text({"google", "keysFile"}) : "";
        if (audience.empty() || keysFile.empty())
            throw HttpError(503, "Google sign-in is not set up on this server");
        const auto verified =
            VerifyGoogleIdToken(idToken, ReadKeys(ctx, keysFile), audience, ctx.NowSeconds());
        if (const auto* why = std::get_if<std::string>(&verified)) {
            ctx.Log("[Backend] " + call.request.peer + ": Google sign-in refused: " + *why);
            throw HttpError(401, *why);
        }
        const GoogleIdentity& id = std::get<GoogleIdentity>(verified);
        const store::SignIn s = ctx.accounts->SignInByGoogle(id.subject, id.email, id.name, ctx.NowSeconds());
        ctx.Log("[Backend] " + s.userId + (s.created ? " signed up" : " signed in") + " with Google");
        return SignedIn(s);
    });
}

} // namespace server::backend
