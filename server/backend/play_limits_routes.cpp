// The player's own bounds on play (store/play_limits.h): reading them, setting the deposit
// limits, confirming the age and excluding oneself. The deposit route asks PlayBarResponse for
// the words of a refusal.
#include "backend/routes.h"
#include "backend/wallet_routes.h"
#include "store/play_limits.h"
#include "store/sql_store.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

namespace server::backend {

namespace {

using store::LimitPeriod;
using store::Minor;
using store::PlayLimitResult;

// The highest limit a player may set: one crore rupees, the most one deposit may be.
constexpr Minor MAX_LIMIT = 10'000'000'00;

// An empty optional becomes JSON null, which must not be read as 0: no limit at all is the
// opposite of nothing left.
Json OptionalRupees(const std::optional<Minor>& paise) {
    return paise ? RupeesJson(*paise) : Json();
}

// gmtime_r fills the caller's own tm, so requests on several threads do not share gmtime's static
// buffer. A time of 0 gives "1970-01-01T00:00:00Z".
std::string IsoUtc(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Zero stands for a time that was never set; it becomes null instead of a date in 1970.
Json OptionalTime(int64_t unixSeconds) {
    return unixSeconds > 0 ? Json(IsoUtc(unixSeconds)) : Json();
}

// "₹1,250.50": always the paise, as a remaining allowance is read.
std::string RupeesText(Minor paise) {
    // 125050 paise give "1250"; the loop starts at 4 - 3 = 1 and inserts one comma, "1,250", and
    // the remaining 50 paise make it "₹1,250.50". Five paise need the extra zero and read ".05".
    std::string digits = std::to_string(paise / 100);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    const Minor p = paise % 100;
    return "₹" + digits + (p < 10 ? ".0" : ".") + std::to_string(p);
}

// The words close the sentence in PlayBarResponse, as in "leaves ₹250.00 today".
const char* PeriodWords(LimitPeriod period) {
    switch (period) {
    case LimitPeriod::Daily:
        return "today";
    case LimitPeriod::Weekly:
        return "this week";
    case LimitPeriod::Monthly:
        return "this month";
    }
    return "";
}

// The caller passes `now` once, so that both questions about the exclusion are judged at the same
// moment and the flag cannot disagree with the date beside it.
Json SettingsJson(const store::PlaySettings& s, int64_t now) {
    Json out{{"adultConfirmed", s.adultConfirmedAt > 0},
             {"adultConfirmedAt", OptionalTime(s.adultConfirmedAt)},
             {"selfExcluded", s.Excluded(now)},
             {"selfExcludedUntil", s.Excluded(now) ? Json(IsoUtc(s.excludedUntil)) : Json()},
             {"coolingOffHours", store::LIMIT_COOLING_OFF_SECONDS / 3600}};
    for (LimitPeriod p : store::LIMIT_PERIODS) {
        // The period's enum value is its index into the limits, here and in SetLimits, so the enum
        // and the arrays must keep the same order.
        const store::PeriodLimit& l = s.limits[static_cast<size_t>(p)];
        Json pending;
        // The time, not the amount, tells whether a change is waiting: a pendingAt with an empty
        // pendingLimit is a limit about to be removed, sent as {"limit": null, "appliesAt": ...},
        // while no waiting change is a plain null.
        if (l.pendingAt > 0)
            pending = Json{{"limit", OptionalRupees(l.pendingLimit)}, {"appliesAt", IsoUtc(l.pendingAt)}};
        out[store::ToString(p)] = Json{{"limit", OptionalRupees(l.limit)},
                                       {"used", RupeesJson(l.used)},
                                       {"remaining", OptionalRupees(l.remaining)},
                                       {"resetsAt", IsoUtc(l.periodEnd)},
                                       {"pending", pending}};
    }
    return out;
}

// A limit as the player typed it: rupees above 0 with at most two decimals, or null to remove it.
std::optional<Minor> LimitOf(const Json& value, const std::string& key) {
    if (value.is_null()) return std::nullopt;
    const std::string bad =
        "\"" + key + "\" must be an amount of rupees above 0 with at most two decimals, or null for no limit";
    if (!value.is_number() || value.is_boolean()) throw HttpError(400, bad);
    // The parser stores whole numbers from 0 up as unsigned. They must be handled before the
    // is_number_integer test below, which is true for them as well and is there to refuse the
    // negative ones. 500 rupees become 50000 paise.
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v == 0) throw HttpError(400, bad);
        // Compared in rupees, before the multiplication, so that a huge number cannot overflow on
        // its way to paise.
        if (v > static_cast<uint64_t>(MAX_LIMIT / 100))
            throw HttpError(400, "\"" + key + "\" is above the highest limit, " + RupeesText(MAX_LIMIT));
        return static_cast<Minor>(v) * 100;
    }
    if (value.is_number_integer()) throw HttpError(400, bad);
    const double v = value.get<double>();
    if (!std::isfinite(v) || v <= 0) throw HttpError(400, bad);
    // The bound also protects the cast at the end: turning a double that does not fit into an
    // integer is undefined.
    if (v > static_cast<double>(MAX_LIMIT) / 100)
        throw HttpError(400, "\"" + key + "\" is above the highest limit, " + RupeesText(MAX_LIMIT));
    // Binary fractions land slightly off: 0.29 * 100 is 28.999999999999996, and a bare cast would
    // cut it to 28 paise, so the value is rounded first. An amount such as 0.004 rounds to 0 and
    // is refused, since a limit of zero is not one a player can set.
    const double paise = v * 100;
    const double whole = std::round(paise);
    if (whole < 1 || std::fabs(paise - whole) > 1e-6 * std::max(1.0, whole)) throw HttpError(400, bad);
    return static_cast<Minor>(whole);
}

// What the four handlers share. The context is borrowed and has to outlive the routes; the limits
// object is owned.
struct Area {
    std::unique_ptr<store::PlayLimits> limits;
    BackendContext* context = nullptr;

    int64_t Now() const { return context->NowSeconds(); }
    // Reads the settings back from the store, so the reply to a change shows what now holds,
    // including a change that still waits, and not merely what was asked for.
    Response Settings(const std::string& userId, const std::string& message) const {
        return Response::FromJson(Json{{"success", true},
                                       {"message", message},
                                       {"playLimits", SettingsJson(limits->SettingsOf(userId), Now())}});
    }
};

// Reads the whole body before it stores anything: one unknown name or bad amount refuses the
// request and leaves all limits as they were. A name given twice never gets here, as Call::Body
// refuses it.
Response SetLimits(Area& area, const Call& call) {
    const Json& body = call.Body();
    store::LimitChanges changes;
    bool any = false;
    for (auto it = body.begin(); it != body.end(); ++it) {
        bool known = false;
        for (LimitPeriod p : store::LIMIT_PERIODS)
            if (it.key() == store::ToString(p)) {
                // A null arrives here as LimitOf's empty result, which asks for the limit's
                // removal; a period the body leaves out is not assigned at all.
                changes[static_cast<size_t>(p)] = LimitOf(it.value(), it.key());
                known = true;
            }
        if (!known)
            throw HttpError(400, "\"" + it.key() +
                                     "\" is not a deposit limit: use \"daily\", \"weekly\" or \"monthly\"");
        any = true;
    }
    if (!any) throw HttpError(400, "Name at least one limit: \"daily\", \"weekly\" or \"monthly\"");
    const PlayLimitResult result = area.limits->SetLimits(call.userId, changes);
    if (result == PlayLimitResult::UnknownUser) throw HttpError(404, "Unknown account");
    if (result != PlayLimitResult::Done) throw HttpError(400, "A deposit limit must be above ₹0");
    area.context->Log("[PlayLimits] " + call.userId + " set deposit limits");
    // The hours in this text are written out, while SettingsJson derives coolingOffHours from
    // LIMIT_COOLING_OFF_SECONDS: a change to that constant has to be carried over here.
    return area.Settings(call.userId, "Deposit limits saved. A lower limit holds at once; a higher one or "
                                      "none after 24 hours.");
}

Response ConfirmAdult(Area& area, const Call& call) {
    const auto it = call.Body().find("adult");
    // Only a JSON true counts as the confirmation; 1, "true" and false are all refused. The type
    // is tested before get<bool>(), which would throw on another type and turn a client's mistake
    // into a 500.
    if (it == call.Body().end() || !it->is_boolean() || !it->get<bool>())
        throw HttpError(400, "Send \"adult\": true to confirm that you are 18 or older");
    if (area.limits->ConfirmAdult(call.userId) != PlayLimitResult::Done)
        throw HttpError(404, "Unknown account");
    return area.Settings(call.userId, "Thank you. You can add money now.");
}

Response SelfExclude(Area& area, const Call& call) {
    const auto it = call.Body().find("days");
    const std::string range = std::to_string(store::MIN_SELF_EXCLUSION_DAYS) + " to " +
                              std::to_string(store::MAX_SELF_EXCLUSION_DAYS);
    // The test is on the JSON type, not the value: 30 passes, 30.0 is a floating-point number and
    // is refused.
    if (it == call.Body().end() || !it->is_number_integer())
        throw HttpError(400, "\"days\" must be a whole number of days, " + range);
    const int64_t days = it->get<int64_t>();
    // Has to come before the call below, which narrows the days to an int.
    if (days < store::MIN_SELF_EXCLUSION_DAYS || days > store::MAX_SELF_EXCLUSION_DAYS)
        throw HttpError(400, "A self-exclusion lasts " + range + " days");
    int64_t until = 0;
    // `until` comes back from the store. It is read after success for the log and the message, and
    // after WouldShortenExclusion to name the end that already holds.
    switch (area.limits->SelfExclude(call.userId, static_cast<int>(days), &until)) {
    case PlayLimitResult::Done:
        break;
    case PlayLimitResult::WouldShortenExclusion:
        throw HttpError(400, "Your self-exclusion already lasts until " + store::DayText(until) +
                                 "; it cannot be shortened");
    case PlayLimitResult::UnknownUser:
        throw HttpError(404, "Unknown account");
    default:
        throw HttpError(400, "A self-exclusion lasts " + range + " days");
    }
    area.context->Log("[PlayLimits] " + call.userId + " excluded until " + IsoUtc(until));
    return area.Settings(call.userId, store::SelfExclusionMessage(until));
}

} // namespace

// Meant for a bar that does refuse: even the kind None ends in a 403 with a general text, so a
// caller asks for this response only after finding the deposit barred.
Response PlayBarResponse(const store::DepositBar& bar) {
    switch (bar.kind) {
    case store::DepositBar::NotAdult:
        return Response::Error(403, "Confirm that you are 18 or older before your first deposit");
    case store::DepositBar::SelfExcluded:
        return Response::FromJson(Json{{"success", false},
                                       {"message", store::SelfExclusionMessage(bar.excludedUntil)},
                                       {"selfExcludedUntil", IsoUtc(bar.excludedUntil)}},
                                  403);
    case store::DepositBar::OverLimit: {
        // The same word goes into the sentence for the player and into "limit" for the app, which
        // can then tell which bound was hit without reading the message.
        std::string period = store::ToString(bar.period);
        return Response::FromJson(
            Json{{"success", false},
                 {"message", "Your " + period + " deposit limit leaves " + RupeesText(bar.remaining) + " " +
                                 PeriodWords(bar.period)},
                 {"limit", period},
                 {"remaining", RupeesJson(bar.remaining)}},
            403);
    }
    case store::DepositBar::None:
        break;
    }
    return Response::Error(403, "This deposit is not allowed");
}

void AddPlayLimitRoutes(Router& router, BackendContext& context) {
    // The limits work directly on the SQL database. With another kind of store, or none, the cast
    // gives null and these four routes are not added.
    auto* sql = dynamic_cast<store::SqlStore*>(context.store);
    if (!sql) return;
    // Each handler holds its own copy of this pointer, so the Area lives as long as the last of
    // them.
    auto area = std::make_shared<Area>();
    area->context = &context;
    area->limits =
        std::make_unique<store::PlayLimits>(sql->Database(), [&context] { return context.NowSeconds(); });
    router.Add(
        "GET", "/api/v1/member/play-limits",
        [area](const Call& call) { return area->Settings(call.userId, "OK"); }, Access::Member);
    router.Add(
        "PUT", "/api/v1/member/play-limits", [area](const Call& call) { return SetLimits(*area, call); },
        Access::Member);
    router.Add(
        "POST", "/api/v1/member/confirm-adult",
        [area](const Call& call) { return ConfirmAdult(*area, call); }, Access::Member);
    router.Add(
        "POST", "/api/v1/member/self-exclude", [area](const Call& call) { return SelfExclude(*area, call); },
        Access::Member);
}

} // namespace server::backend
