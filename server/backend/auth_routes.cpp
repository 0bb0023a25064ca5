// Signing in: a six-digit code sent to a phone (five minutes, a few tries a code, limited per
// requesting address and in total), or a Google ID token checked against the operator's keys.
// Both answer the app's login record {"success", "message", "token"}; an account that may not
// play gets the ban text the sign-in screen recognises, and no token. A sign-in is a session
// that ends: its token expires unless used, and signing out revokes it.
#include "backend/google_token.h"
#include "backend/routes.h"
#include "phone_number/phone_number.h"

#include <arpa/inet.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace server::backend {

std::optional<std::string> NormalPhone(const std::string& typed, std::string_view defaultCountry) {
    return phone_number::ToE164(typed, defaultCountry);
}

namespace {

// The address that the limits count a peer ("IP:port") by: its IP, an IPv4 address mapped into
// IPv6 as the IPv4 one, and an IPv6 address by its /64 network.
std::string ClientAddress(const std::string& peer) {
    // "1.2.3.4:5678" or "::1:5678": the address is all before the last colon.
    const size_t colon = peer.rfind(':');
    const std::string ip = colon == std::string::npos ? peer : peer.substr(0, colon);
    unsigned char v6[16];
    if (ip.find(':') == std::string::npos || inet_pton(AF_INET6, ip.c_str(), v6) != 1) return ip;
    static constexpr unsigned char MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char text[64];
    if (std::equal(MAPPED, MAPPED + 12, v6)) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", v6[12], v6[13], v6[14], v6[15]);
        return text;
    }
    // One subscriber holds a whole /64: its addresses count as one.
    const auto group = [&](int i) { return static_cast<unsigned>(v6[i] << 8 | v6[i + 1]); };
    std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", group(0), group(2), group(4), group(6));
    return text;
}

// A whole number of the operator settings at a path of keys, within [lo, hi]; `fallback` when
// it is absent or not such a number.
int64_t Number(BackendContext& ctx, std::initializer_list<const char*> keys, int64_t fallback, int64_t lo,
               int64_t hi) {
    if (!ctx.settings) return fallback;
    const auto root = ctx.settings->Current();
    const Json* at = root.get();
    for (const char* k : keys) {
        if (!at->is_object() || !at->contains(k)) return fallback;
        at = &(*at)[k];
    }
    if (!at->is_number_integer()) return fallback;
    const int64_t v = at->get<int64_t>();
    return v < lo || v > hi ? fallback : v;
}

store::OtpLimits OtpLimitsOf(BackendContext& ctx) {
    store::OtpLimits l = ctx.otpLimits;
    l.lifetimeSeconds = Number(ctx, {"otp", "lifetimeSeconds"}, l.lifetimeSeconds, 30, 3600);
    l.minGapSeconds = Number(ctx, {"otp", "minGapSeconds"}, l.minGapSeconds, 0, 3600);
    l.sendsPerHour = static_cast<int>(Number(ctx, {"otp", "perPhonePerHour"}, l.sendsPerHour, 1, 1000));
    l.perAddressPerHour =
        static_cast<int>(Number(ctx, {"otp", "perAddressPerHour"}, l.perAddressPerHour, 1, 1'000'000));
    l.perMinute = static_cast<int>(Number(ctx, {"otp", "perMinute"}, l.perMinute, 1, 1'000'000));
    l.attemptsPerCode = static_cast<int>(Number(ctx, {"otp", "attemptsPerCode"}, l.attemptsPerCode, 1, 100));
    return l;
}

store::SessionLimits SessionLimitsOf(BackendContext& ctx) {
    store::SessionLimits s;
    s.lifetimeSeconds = Number(ctx, {"sessions", "lifetimeDays"}, s.lifetimeSeconds / 86400, 1, 3650) * 86400;
    s.perAccount = static_cast<int>(Number(ctx, {"sessions", "perAccount"}, s.perAccount, 1, 1000));
    return s;
}

std::string DefaultCountry(BackendContext& ctx) {
    const std::string country = ctx.settings ? ctx.settings->Text({"phone", "defaultCountry"},
                                                                  std::string(phone_number::DEFAULT_COUNTRY))
                                             : std::string(phone_number::DEFAULT_COUNTRY);
    return phone_number::IsCountryCode(country) ? country : std::string(phone_number::DEFAULT_COUNTRY);
}

// The address a request comes from: the peer's, or, when the peer is a proxy the operator
// trusts, the nearest address in X-Forwarded-For that is not one of those proxies.
std::string RequestAddress(BackendContext& ctx, const Request& request) {
    std::string address = ClientAddress(request.peer);
    if (!ctx.settings) return address;
    const auto root = ctx.settings->Current();
    const auto it = root->find("trustedProxies");
    if (it == root->end() || !it->is_array()) return address;
    const auto trusted = [&](const std::string& a) {
        return std::any_of(it->begin(), it->end(),
                           [&](const Json& p) { return p.is_string() && p.get<std::string>() == a; });
    };
    std::string forwarded = request.Header("x-forwarded-for");
    while (trusted(address) && !forwarded.empty()) {
        const size_t comma = forwarded.rfind(',');
        std::string hop = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
        forwarded.resize(comma == std::string::npos ? 0 : comma);
        hop.erase(0, hop.find_first_not_of(' '));
        hop.erase(hop.find_last_not_of(' ') + 1);
        if (hop.empty()) break;
        // A hop is an address without a port ("1.2.3.4", "2001:db8::1"): given one to take off.
        address = ClientAddress(hop + ":0");
    }
    return address;
}

std::string Phone(BackendContext& ctx, const Call& call) {
    const auto phone = NormalPhone(call.String("phoneNumber", 32), DefaultCountry(ctx));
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

std::string InWords(int64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    const int64_t minutes = (seconds + 59) / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// A refusal that says when to ask again: in words, as "retryAfter" seconds and as Retry-After.
Response Refused(const store::OtpIssueResult& r) {
    const int64_t s = r.retryAfterSeconds;
    const std::string when = InWords(s);
    std::string message;
    switch (r.result) {
    case store::OtpIssue::TooSoon:
        message = "Please wait " + when + " before asking for another OTP";
        break;
    case store::OtpIssue::TooManyForPhone:
        message = "Too many OTPs asked for this number. Please try again in " + when;
        break;
    case store::OtpIssue::TooManyFromAddress:
        message = "Too many OTPs asked from your network. Please try again in " + when;
        break;
    default:
        message = "Too many OTPs are being asked for right now. Please try again in " + when;
        break;
    }
    Response out = Response::FromJson(Json{{"success", false}, {"message", message}, {"retryAfter", s}}, 429);
    out.headers.emplace_back("Retry-After", std::to_string(s));
    return out;
}

std::string Reason(store::OtpCheck check, int attempts) {
    switch (check) {
    case store::OtpCheck::Wrong:
        return "wrong";
    case store::OtpCheck::Expired:
        return "expired";
    case store::OtpCheck::Used:
        return "already used";
    case store::OtpCheck::NoCode:
        return "none asked from this address";
    case store::OtpCheck::TooManyAttempts:
        return "dead after " + std::to_string(attempts) + " wrong answers";
    default:
        return "accepted";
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

// The stored numbers the rewrite into E.164 left alone, for the operator, once at start.
void LogPhonesLeftOver(BackendContext& ctx) {
    for (const store::PhoneLeftOver& p : ctx.accounts->PhonesLeftOver()) {
        const std::string why =
            p.e164.empty()     ? "it is no phone number in a known form"
            : p.heldBy.empty() ? "it would become " + phone_number::Masked(p.e164)
                               : "its form " + phone_number::Masked(p.e164) + " is the number of " + p.heldBy;
        ctx.Log("[Backend] the phone number of " + p.userId + " (" + phone_number::Masked(p.phone) +
                ") was left as it was: " + why + "; it signs in no more until the operator settles it");
    }
}

} // namespace

std::string BanMessage(store::AccountStatus status, const std::string& reason) {
    const std::string what = status == store::AccountStatus::Banned
                                 ? "Account Banned: your account has been banned"
                                 : "Account Suspended: your account has been suspended";
    return what + (reason.empty() ? "" : " (" + reason + ")") + ". Contact support.";
}

void AddAuthRoutes(Router& router, BackendContext& ctx) {
    LogPhonesLeftOver(ctx);

    router.Add("POST", "/api/v1/auth/sendOtp", [&ctx](const Call& call) {
        const std::string phone = Phone(ctx, call);
        if (const auto status = ctx.accounts->StatusOfPhone(phone);
            status && *status != store::AccountStatus::Active)
            return Banned(*status, "");
        const std::string address = RequestAddress(ctx, call.request);
        const std::string code = NewCode();
        const store::OtpIssueResult issued =
            ctx.accounts->IssueOtp(phone, address, code, ctx.NowSeconds(), OtpLimitsOf(ctx));
        if (issued.result != store::OtpIssue::Issued) {
            ctx.Log("[Backend] " + address + ": no code for " + phone_number::Masked(phone) + ", retry in " +
                    std::to_string(issued.retryAfterSeconds) + " s");
            return Refused(issued);
        }
        ctx.sms->SendCode(phone, code);
        return Response::FromJson(Json{{"success", true}, {"message", "OTP sent"}});
    });

    router.Add("POST", "/api/v1/auth/verifyOtp", [&ctx](const Call& call) {
        const std::string phone = Phone(ctx, call);
        const std::string code = call.String("otpValue", 16);
        const std::string referrer = call.OptionalString("refferBy", 32).value_or("");
        const std::string address = RequestAddress(ctx, call.request);
        const int64_t now = ctx.NowSeconds();
        const store::OtpLimits limits = OtpLimitsOf(ctx);
        const store::OtpCheck check = ctx.accounts->VerifyOtp(phone, address, code, now, limits);
        if (check != store::OtpCheck::Accepted) {
            // One answer for every failure, so that it tells nothing about the number.
            ctx.Log("[Backend] " + address + ": code for " + phone_number::Masked(phone) +
                    " refused: " + Reason(check, limits.attemptsPerCode));
            throw HttpError(400, "Wrong or expired code. Ask for a new one.");
        }
        const store::SignIn s = ctx.accounts->SignInByPhone(phone, referrer, now, SessionLimitsOf(ctx));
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
        const store::SignIn s = ctx.accounts->SignInByGoogle(id.subject, id.email, id.name, ctx.NowSeconds(),
                                                             SessionLimitsOf(ctx));
        ctx.Log("[Backend] " + s.userId + (s.created ? " signed up" : " signed in") + " with Google");
        return SignedIn(s);
    });

    if (!ctx.store) return;
    router.Add(
        "POST", "/api/v1/auth/logout",
        [&ctx](const Call& call) {
            ctx.store->RevokeToken(call.request.bearerToken);
            ctx.Log("[Backend] " + call.userId + " signed out");
            return Response::FromJson(Json{{"success", true}, {"message", "Signed out"}});
        },
        Access::Member);
    router.Add(
        "POST", "/api/v1/auth/logout-all",
        [&ctx](const Call& call) {
            const int sessions = ctx.store->RevokeTokensOf(call.userId);
            ctx.Log("[Backend] " + call.userId + " signed out everywhere (" + std::to_string(sessions) +
                    " sessions)");
            return Response::FromJson(
                Json{{"success", true}, {"message", "Signed out on every device"}, {"sessions", sessions}});
        },
        Access::Member);
}

} // namespace server::backend
