// The account pages' calls: support tickets and their conversation, referral statistics, the
// player's game history and totals, the leaderboard and the tournament list. Texts go into the
// store as the player sent them and come back out the same; the JSON writer escapes them.
#include "backend/routes.h"

#include "store/sql_store.h"
#include "store/support.h"

namespace server::backend {

namespace {

using store::Support;

constexpr size_t MAX_SUBJECT = 120;
constexpr size_t MAX_DESCRIPTION = 2000;
constexpr size_t MAX_MESSAGE = 2000;
// Ticket ids are "tk" and 16 hex digits; anything much longer names no ticket.
constexpr size_t MAX_TICKET_ID = 64;
constexpr size_t LEADERBOARD_SIZE = 50;
// 24 × 60 × 60 × 1000 milliseconds, the unit of ctx.NowMs(). It is 64 bits wide because 30 of
// these days are 2,592,000,000, more than a signed 32-bit number holds.
constexpr int64_t DAY_MS = 86'400'000;

// Builds a fresh Support for each call, so the handlers keep nothing between requests. The cast
// gives null for a null store as well as for one of another type. The check runs when a route is
// called, not when it is registered, and throws logic_error instead of an HttpError because the
// deployment is at fault, not the request.
Support SupportOf(BackendContext& ctx) {
    auto* sql = dynamic_cast<store::SqlStore*>(ctx.store);
    if (!sql) throw std::logic_error("the account routes need the SQL store");
    return Support(sql->Database());
}

// A text member that must say something: present, a text, within its length, not only spaces.
// NUL is refused because PostgreSQL's text cannot hold it; every other character is kept.
std::string Text(const Call& call, const std::string& key, size_t maxLength) {
    std::string value = call.String(key, maxLength);
    // npos comes back for "" as well as for a text of blanks only, so one test covers both.
    if (value.find_first_not_of(" \t\r\n") == std::string::npos)
        throw HttpError(400, "\"" + key + "\" is empty");
    if (value.find('\0') != std::string::npos)
        throw HttpError(400, "\"" + key + "\" holds a character that cannot be kept");
    // Nothing is trimmed: "  hello " passes the test above and is returned with its spaces.
    return value;
}

// An over-long id gets the same 404 as an unknown ticket, and gets it before the store is asked.
// params.at throws when the route has no {id} part, so call this only from routes whose path has
// one.
std::string TicketId(const Call& call) {
    const std::string& id = call.params.at("id");
    if (id.size() > MAX_TICKET_ID) throw HttpError(404, "Ticket not found");
    return id;
}

// Who wrote a message, in the words the support screen reads.
const char* Sender(const std::string& author) {
    // Every author other than staff becomes "user", an empty one too. That is why TicketSummary
    // tests for an empty author before it calls this.
    return author == store::AUTHOR_STAFF ? "admin" : "user";
}

// The ticket list, the answer to a new ticket and, through TicketWithMessages, the single ticket
// all use this shape, so a change here reaches all three. A ticket without a last author shows ""
// as lastMessageBy; passed to Sender, it would claim that the player had written.
Json TicketSummary(const store::Ticket& t) {
    return Json{{"ticketId", t.id},
                {"subject", t.subject},
                {"description", t.description},
                {"status", t.status},
                {"lastMessage", t.lastMessage},
                {"lastMessageBy", t.lastAuthor.empty() ? "" : Sender(t.lastAuthor)},
                {"createdAt", store::IsoTime(t.createdAtMs)},
                {"updatedAt", store::IsoTime(t.updatedAtMs)}};
}

// Extends the summary with the conversation, in the order the store returned it; nothing is sorted
// here. "isInternal" and "sender" come from the same comparison, so a staff message always has
// true and "admin" together.
Json TicketWithMessages(const store::Ticket& t) {
    Json j = TicketSummary(t);
    Json messages = Json::array();
    for (const store::TicketMessage& m : t.messages)
        messages.push_back(Json{{"message", m.text},
                                {"timestamp", store::IsoTime(m.atMs)},
                                {"isInternal", m.author == store::AUTHOR_STAFF},
                                {"sender", Sender(m.author)}});
    j["messages"] = std::move(messages);
    return j;
}

// Turns the store's answer into an HTTP error and returns normally only when the work was done. A
// new TicketResult needs its own case here: a value without one leaves the switch, and the caller
// goes on as if it were Done.
void Refuse(store::TicketResult result) {
    switch (result) {
    case store::TicketResult::Done:
        return;
    case store::TicketResult::NotFound:
        throw HttpError(404, "Ticket not found");
    case store::TicketResult::Closed:
        throw HttpError(409, "This ticket is closed; open a new one");
    case store::TicketResult::TooMany:
        throw HttpError(409, "This ticket has reached its message limit; open a new one");
    }
}

// The slot's mode text as players know the game: "Classic", "One Token", "Mania", "Timer".
std::string GameName(const std::string& mode, int players) {
    // The order of the tests sets the order of the words, whatever their order in the mode:
    // "onetoken_timer" with 4 players gives "Timer One Token (4 players)". The search is
    // case-sensitive, and a mode with none of the three words is "Classic".
    std::string name;
    auto add = [&](const char* word) { name += (name.empty() ? "" : " ") + std::string(word); };
    if (mode.find("timer") != std::string::npos) add("Timer");
    if (mode.find("onetoken") != std::string::npos) add("One Token");
    if (mode.find("mania") != std::string::npos) add("Mania");
    if (name.empty()) add("Classic");
    return name + " (" + std::to_string(players) + " players)";
}

// A match "won" for the history is a first place or any paid place: the row shows the prize.
// A match without a prize shows the entry fee it cost.
Json HistoryEntry(const store::PlayedMatch& m) {
    // A second place with a prize counts as won and shows that prize. A first place without a
    // prize is won too, with an amount of 0. Any other match shows its entry fee as a negative
    // amount. The fee is not taken off a prize; it stands in its own member.
    const bool won = m.place == 1 || m.prize > 0;
    return Json{{"_id", m.room},
                {"game", GameName(m.gameMode, m.players)},
                {"amount", won ? Rupees(m.prize) : -Rupees(m.entryFee)},
                {"isWin", won},
                {"date", store::IsoTime(m.finishedAtMs)},
                {"category", ""},
                {"gameMode", m.gameMode},
                {"slotId", m.slotId},
                {"players", m.players},
                {"rank", m.place},
                {"entryFee", Rupees(m.entryFee)},
                {"prize", Rupees(m.prize)}};
}

// The leaderboard's window: "day", "week" (the default), "month" or "all".
int64_t PeriodStart(const std::string& period, int64_t nowMs) {
    // The windows roll back from now and do not follow the calendar: "day" is the last 24 hours,
    // not the time since midnight, and "month" is 30 days. "all" starts at 0, the Unix epoch. The
    // words must match exactly, so "Week" is refused.
    if (period == "day") return nowMs - DAY_MS;
    if (period == "week") return nowMs - 7 * DAY_MS;
    if (period == "month") return nowMs - 30 * DAY_MS;
    if (period == "all") return 0;
    throw HttpError(400, "\"period\" must be one of day, week, month, all");
}

} // namespace

// The handlers hold ctx by reference, so the context must outlive the router. Where a handler
// reads a player's own data, the player is call.userId and never a member of the body or the path.
void AddSupportRoutes(Router& router, BackendContext& ctx) {
    // ---- Support tickets ----
    router.Add(
        "GET", "/api/v1/communication/tickets",
        [&ctx](const Call& call) {
            // Created as an array so that a player without tickets gets [] and not null.
            Json tickets = Json::array();
            for (const store::Ticket& t : SupportOf(ctx).TicketsOf(call.userId))
                tickets.push_back(TicketSummary(t));
            return Response::FromJson(Json{{"success", true}, {"data", {{"tickets", std::move(tickets)}}}});
        },
        Access::Member);

    router.Add(
        "POST", "/api/v1/communication/tickets/create",
        [&ctx](const Call& call) {
            // Both texts are checked before the store is opened, so a refused request leaves no
            // ticket behind.
            const std::string subject = Text(call, "subject", MAX_SUBJECT);
            const std::string description = Text(call, "description", MAX_DESCRIPTION);
            Support support = SupportOf(ctx);
            const auto opened = support.OpenTicket(call.userId, subject, description, ctx.NowMs());
            // Handled here and not by Refuse, because TooMany means something else for a new
            // ticket: too many open tickets, not too many messages in one.
            if (opened.result == store::TicketResult::TooMany)
                throw HttpError(409, "You have " + std::to_string(Support::MAX_OPEN_TICKETS) +
                                         " open tickets; please wait for an answer before opening another");
            if (opened.result != store::TicketResult::Done) throw HttpError(401, "Sign in again");
            // Read back from the store so that the answer carries the kept id, status and times,
            // in the same shape as the ticket list.
            const auto ticket = support.TicketOf(call.userId, opened.ticketId);
            return Response::FromJson(
                Json{{"success", true}, {"message", "Ticket created"}, {"data", TicketSummary(*ticket)}},
                201);
        },
        Access::Member);

    router.Add(
        "GET", "/api/v1/communication/tickets/{id}",
        [&ctx](const Call& call) {
            // The player's id goes to the store with the ticket's id; an empty answer becomes a
            // 404 that gives no further reason.
            const auto ticket = SupportOf(ctx).TicketOf(call.userId, TicketId(call));
            if (!ticket) throw HttpError(404, "Ticket not found");
            return Response::FromJson(Json{{"success", true}, {"data", TicketWithMessages(*ticket)}});
        },
        Access::Member);

    router.Add(
        "POST", "/api/v1/communication/tickets/{id}/messages",
        [&ctx](const Call& call) {
            // The id is checked first, so an over-long one answers 404 even when the message is
            // bad as well.
            const std::string id = TicketId(call);
            const std::string message = Text(call, "message", MAX_MESSAGE);
            // Refuse throws for every listed result but Done, so the 201 below is sent only after
            // the store took the message.
            Refuse(SupportOf(ctx).AddMessage(call.userId, id, message, ctx.NowMs()));
            return Response::FromJson(Json{{"success", true}, {"message", "Message sent"}}, 201);
        },
        Access::Member);

    // ---- Referral ----
    router.Add(
        "GET", "/api/v1/referralSystem/getReferralStats",
        [&ctx](const Call& call) {
            // The earnings always come from this call. The code and the number of referrals are
            // replaced by the profile's when there is an account store that knows the player;
            // otherwise the values read here stand.
            store::ReferralStats stats = SupportOf(ctx).ReferralsOf(call.userId);
            // The code and who applied it live with the player's profile.
            if (ctx.accounts)
                if (const auto profile = ctx.accounts->ProfileOf(call.userId, ctx.NowSeconds())) {
                    stats.code = profile->referCode;
                    stats.referrals = profile->referrals;
                }
            return Response::FromJson(Json{{"success", true},
                                           {"stats",
                                            {{"referralCode", stats.code},
                                             {"totalReferrals", stats.referrals},
                                             {"totalEarnings", Rupees(stats.earnings)}}}});
        },
        Access::Member);

    // ---- History, leaderboard, tournaments ----
    router.Add(
        "GET", "/api/v1/member/getGameHistoryDetails",
        [&ctx](const Call& call) {
            Json history = Json::array();
            for (const store::PlayedMatch& m : SupportOf(ctx).History(call.userId))
                history.push_back(HistoryEntry(m));
            return Response::FromJson(Json{{"success", true}, {"history", std::move(history)}});
        },
        Access::Member);

    router.Add(
        "GET", "/api/v1/member/getWinHis",
        [&ctx](const Call& call) {
            const store::PlayTotals t = SupportOf(ctx).TotalsOf(call.userId);
            return Response::FromJson(Json{{"success", true},
                                           {"profile",
                                            {{"totalPlayGame", t.played},
                                             {"totalWinGame", t.won},
                                             {"totalWinnings", Rupees(t.winnings)}}}});
        },
        Access::Member);

    // Prize money won in finished matches over the period (a week unless the body names
    // another), then first places; players who won nothing are not listed.
    router.Add(
        "POST", "/api/v1/member/getleaderboard",
        [&ctx](const Call& call) {
            // The period in use is sent back in the answer, so a client that named none learns
            // that it got "week". An unknown word is refused by PeriodStart before the leaderboard
            // is queried.
            const std::string period = call.OptionalString("period", 16).value_or("week");
            Json rows = Json::array();
            for (const store::LeaderboardRow& r :
                 SupportOf(ctx).Leaderboard(PeriodStart(period, ctx.NowMs()), LEADERBOARD_SIZE))
                rows.push_back(Json{{"userName", r.userName},
                                    {"totalWinnings", Rupees(r.winnings)},
                                    {"rank", r.rank},
                                    {"wins", r.wins}});
            return Response::FromJson(
                Json{{"success", true}, {"period", period}, {"leaderboard", std::move(rows)}});
        },
        Access::Member);

    router.Add(
        "GET", "/api/v1/member/getAllTournaments",
        [&ctx](const Call&) {
            // The call is not looked at: every member gets the same list.
            Json list = Json::array();
            for (const store::Tournament& t : SupportOf(ctx).Tournaments())
                list.push_back(Json{{"_id", t.id},
                                    {"title", t.title},
                                    {"entryFee", Rupees(t.entryFee)},
                                    {"winningAmount", Rupees(t.winningAmount)},
                                    {"gameMode", t.gameMode},
                                    {"players", t.players},
                                    {"schedule", t.schedule},
                                    {"status", t.status}});
            // The count must be taken before the list is moved into the answer below, since a
            // moved-from list no longer has its entries.
            const std::string message = std::to_string(list.size()) + " tournaments";
            return Response::FromJson(
                Json{{"success", true}, {"message", message}, {"tournaments", std::move(list)}});
        },
        Access::Member);
}

} // namespace server::backend
