/*
 * Keeps support tickets, match results, the leaderboard, tournaments and referral earnings in SQL
 * tables beside the store's own. The schema steps listed here create the tables, and each Support
 * method then does its work in one transaction on the shared Db. A ticket's row carries a message
 * count that is also the number of its newest message, so adding a message must change both tables
 * together. Match rows are written once per room and player, and the history, totals and
 * leaderboard are computed from them at each call.
 */
#include "store/support.h"

#include "store/sql_store.h"

#include <ctime>
#include <exception>

namespace server::store {

namespace {

// `messages` is both the count and the highest `seq` of the ticket's messages; the listing joins
// on it to find the newest one. The key (ticket_id, seq) refuses a second message with the same
// number.
constexpr std::string_view TICKETS = R"(
CREATE TABLE tickets (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id),
    subject TEXT NOT NULL,
    description TEXT NOT NULL,
    status TEXT NOT NULL,
    messages BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL);
CREATE INDEX tickets_by_user ON tickets (user_id, updated_at);
CREATE INDEX tickets_by_status ON tickets (status, updated_at);
CREATE TABLE ticket_messages (
    ticket_id TEXT NOT NULL REFERENCES tickets(id),
    seq BIGINT NOT NULL,
    author TEXT NOT NULL,
    body TEXT NOT NULL,
    at BIGINT NOT NULL,
    PRIMARY KEY (ticket_id, seq));
)";

// The key (room_id, user_id) allows one row per player and room, which is what makes recording a
// match again harmless. `finished_at` is in milliseconds, as the leaderboard's starting time must
// be.
constexpr std::string_view MATCH_RESULTS = R"(
CREATE TABLE match_results (
    room_id TEXT NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(id),
    slot_id TEXT NOT NULL,
    game_mode TEXT NOT NULL,
    players BIGINT NOT NULL,
    place BIGINT NOT NULL,
    entry_fee BIGINT NOT NULL,
    prize BIGINT NOT NULL,
    finished_at BIGINT NOT NULL,
    PRIMARY KEY (room_id, user_id));
CREATE INDEX match_results_by_user ON match_results (user_id, finished_at);
CREATE INDEX match_results_by_time ON match_results (finished_at);
)";

// Weekly and daily events at the tables the slots already have; amounts in paise.
constexpr std::string_view TOURNAMENTS = R"(
CREATE TABLE tournaments (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    game_mode TEXT NOT NULL,
    players BIGINT NOT NULL,
    entry_fee BIGINT NOT NULL,
    winning_amount BIGINT NOT NULL,
    schedule TEXT NOT NULL,
    status TEXT NOT NULL,
    sort_order BIGINT NOT NULL);
INSERT INTO tournaments (id, title, game_mode, players, entry_fee, winning_amount, schedule, status, sort_order)
VALUES
    ('daily-classic-16', 'Daily Classic Cup', 'classic', 16, 2000, 28000, 'Every day, 21:00 IST', 'upcoming', 1),
    ('weekend-classic-64', 'Weekend Classic Championship', 'classic', 64, 5000, 280000,
     'Saturdays, 20:00 IST', 'upcoming', 2),
    ('weekly-onetoken-32', 'One Token Sprint', 'onetoken', 32, 1000, 28000, 'Wednesdays, 19:00 IST',
     'upcoming', 3),
    ('weekly-timer-32', 'Timer Blitz', 'timer', 32, 2500, 70000, 'Fridays, 20:30 IST', 'upcoming', 4),
    ('freeroll-mania-64', 'Mania Freeroll', 'mania', 64, 0, 50000, 'First Sunday of the month, 18:00 IST',
     'upcoming', 5);
)";

// Reads cells by position, so the order must match TICKET_COLUMNS. Cells 7 and 8 come from a LEFT
// JOIN and are null when no message matches. The result always holds a ticket, which is why
// callers dereference it unchecked; its `messages` list stays empty here.
std::optional<Ticket> TicketFromRow(const Row& r) {
    Ticket t;
    t.id = r.Text(0);
    t.userId = r.Text(1);
    t.subject = r.Text(2);
    t.description = r.Text(3);
    t.status = r.Text(4);
    t.createdAtMs = r.Int(5);
    t.updatedAtMs = r.Int(6);
    t.lastMessage = r.Null(7) ? "" : r.Text(7);
    t.lastAuthor = r.Null(8) ? "" : r.Text(8);
    return t;
}

// The ticket columns TicketFromRow reads, with the newest message beside them.
constexpr std::string_view TICKET_COLUMNS =
    "SELECT t.id, t.user_id, t.subject, t.description, t.status, t.created_at, t.updated_at, m.body, m.author"
    " FROM tickets t LEFT JOIN ticket_messages m ON m.ticket_id = t.id AND m.seq = t.messages ";

} // namespace

// The first two steps reference users(id), so the step that creates users has to run before them:
// PostgreSQL refuses a reference to a table that does not exist.
std::vector<Migration> SupportMigrations() {
    return {{30, TICKETS}, {31, MATCH_RESULTS}, {32, TOURNAMENTS}};
}

std::string IsoTime(int64_t unixMs) {
    // Rounds down also before 1970, so that the milliseconds stay within 0 to 999. For -1 this
    // gives (-1 - 999) / 1000 = -1 second and 999 ms, printed as 1969-12-31T23:59:59.999Z; plain
    // division would give 0 seconds and -1 ms.
    const int64_t seconds = unixMs >= 0 ? unixMs / 1000 : (unixMs - 999) / 1000;
    const int millis = static_cast<int>(unixMs - seconds * 1000);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return text;
}

// ---- Tickets ----

TicketOpened Support::OpenTicket(const std::string& userId, const std::string& subject,
                                 const std::string& description, int64_t nowMs) {
    TicketOpened out;
    db_.Transact([&](Tx& tx) {
        // Clears what an earlier run of this work may have left, should a database run it again.
        // Success is simply the result that a fresh TicketOpened starts with.
        out = {};
        const auto open = tx.Query("SELECT COUNT(*) FROM tickets WHERE user_id = $1 AND status = $2",
                                   {userId, TICKET_OPEN});
        if (open.at(0).Int(0) >= MAX_OPEN_TICKETS) {
            out.result = TicketResult::TooMany;
            return;
        }
        // An unknown user has no open tickets and so passes the limit above; this check answers
        // NotFound where the insert would break the foreign key and throw.
        if (tx.Query("SELECT 1 FROM users WHERE id = $1", {userId}).empty()) {
            out.result = TicketResult::NotFound;
            return;
        }
        // 8 random bytes make 16 hex digits, so an id has 18 characters. Should one ever repeat,
        // the primary key makes the insert throw and nothing is kept.
        out.ticketId = "tk" + RandomHex(8);
        // The count starts at 1 because the description is also stored as message 1, just below. A
        // new ticket therefore already has a newest message to show in the lists.
        tx.Exec("INSERT INTO tickets (id, user_id, subject, description, status, messages, created_at, "
                "updated_at)"
                " VALUES ($1, $2, $3, $4, $5, 1, $6, $6)",
                {out.ticketId, userId, subject, description, TICKET_OPEN, nowMs});
        tx.Exec("INSERT INTO ticket_messages (ticket_id, seq, author, body, at) VALUES ($1, 1, $2, $3, $4)",
                {out.ticketId, AUTHOR_USER, description, nowMs});
    });
    return out;
}

// Latest activity first, with the id settling equal times so that the order is stable. The tickets
// carry their newest message but not the whole conversation; TicketOf gives that.
std::vector<Ticket> Support::TicketsOf(const std::string& userId) {
    return db_.With([&](Tx& tx) {
        std::vector<Ticket> out;
        for (const Row& r : tx.Query(std::string(TICKET_COLUMNS) +
                                         "WHERE t.user_id = $1 ORDER BY t.updated_at DESC, t.id LIMIT $2",
                                     {userId, static_cast<int64_t>(MAX_LISTED)}))
            out.push_back(*TicketFromRow(r));
        return out;
    });
}

// The opposite order to TicketsOf: the ticket left untouched longest comes first. Any new message
// moves its ticket to the back, and when there are more than MAX_LISTED the most recently touched
// ones are cut off.
std::vector<Ticket> Support::OpenTickets() {
    return db_.With([&](Tx& tx) {
        std::vector<Ticket> out;
        for (const Row& r : tx.Query(std::string(TICKET_COLUMNS) +
                                         "WHERE t.status = $1 ORDER BY t.updated_at, t.id LIMIT $2",
                                     {TICKET_OPEN, static_cast<int64_t>(MAX_LISTED)}))
            out.push_back(*TicketFromRow(r));
        return out;
    });
}

// Works inside the caller's transaction, so the ticket and its messages are read together. This is
// the one reader that fills `messages`, oldest first.
std::optional<Ticket> Support::ReadTicket(Tx& tx, const std::string& ticketId) {
    const auto rows = tx.Query(std::string(TICKET_COLUMNS) + "WHERE t.id = $1", {ticketId});
    if (rows.empty()) return std::nullopt;
    auto ticket = TicketFromRow(rows[0]);
    for (const Row& m : tx.Query(
             "SELECT author, body, at FROM ticket_messages WHERE ticket_id = $1 ORDER BY seq", {ticketId}))
        ticket->messages.push_back({m.Text(0), m.Text(1), m.Int(2)});
    return ticket;
}

// A ticket of another user gives the same empty answer as an id that does not exist.
std::optional<Ticket> Support::TicketOf(const std::string& userId, const std::string& ticketId) {
    auto ticket = TicketById(ticketId);
    if (!ticket || ticket->userId != userId) return std::nullopt;
    return ticket;
}

std::optional<Ticket> Support::TicketById(const std::string& ticketId) {
    return db_.With([&](Tx& tx) { return ReadTicket(tx, ticketId); });
}

// The common path of player and staff messages: `owner` is the user who must own the ticket, or
// null for staff, who may write on any. Ownership is checked before the status, so a stranger
// cannot learn that a ticket is closed.
TicketResult Support::Append(const std::string& ticketId, const std::string* owner, const char* author,
                             const std::string& text, int64_t nowMs) {
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query("SELECT user_id, status, messages FROM tickets WHERE id = $1", {ticketId});
        // Somebody else's ticket reads as no ticket at all: its id says nothing.
        if (rows.empty() || (owner && rows[0].Text(0) != *owner)) return TicketResult::NotFound;
        if (rows[0].Text(1) != TICKET_OPEN) return TicketResult::Closed;
        // With 3 messages stored the new one gets number 4, and the count becomes 4 below. Were
        // the count not updated with the insert, the lists would show the older message and the
        // next append would hit the primary key. The description and staff replies count towards
        // MAX_MESSAGES too.
        const int64_t seq = rows[0].Int(2) + 1;
        if (seq > MAX_MESSAGES) return TicketResult::TooMany;
        tx.Exec("INSERT INTO ticket_messages (ticket_id, seq, author, body, at) VALUES ($1, $2, $3, $4, $5)",
                {ticketId, seq, author, text, nowMs});
        tx.Exec("UPDATE tickets SET messages = $1, updated_at = $2 WHERE id = $3", {seq, nowMs, ticketId});
        return TicketResult::Done;
    });
}

TicketResult Support::AddMessage(const std::string& userId, const std::string& ticketId,
                                 const std::string& text, int64_t nowMs) {
    return Append(ticketId, &userId, AUTHOR_USER, text, nowMs);
}

TicketResult Support::StaffReply(const std::string& ticketId, const std::string& text, int64_t nowMs) {
    return Append(ticketId, nullptr, AUTHOR_STAFF, text, nowMs);
}

// Closing twice answers Closed the second time and leaves `updated_at` as it was. Append refuses a
// closed ticket, so the conversation ends here.
TicketResult Support::Close(const std::string& ticketId, int64_t nowMs) {
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query("SELECT status FROM tickets WHERE id = $1", {ticketId});
        if (rows.empty()) return TicketResult::NotFound;
        if (rows[0].Text(0) != TICKET_OPEN) return TicketResult::Closed;
        tx.Exec("UPDATE tickets SET status = $1, updated_at = $2 WHERE id = $3",
                {TICKET_CLOSED, nowMs, ticketId});
        return TicketResult::Done;
    });
}

// ---- Match results ----

void Support::Record(Tx& tx, const MatchRecord& record) {
    // Runs in the caller's transaction, so the rows stand or fall with its other changes. The
    // first row for a room and player wins: a repeat is skipped, even with a different place or
    // prize. The conflict clause does not cover the foreign key, so a finisher without a users row
    // makes this throw.
    for (const Finisher& f : record.finishers)
        tx.Exec("INSERT INTO match_results (room_id, user_id, slot_id, game_mode, players, place, entry_fee,"
                " prize, finished_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"
                " ON CONFLICT (room_id, user_id) DO NOTHING",
                {record.room, f.userId, record.slotId, record.gameMode, int64_t{record.players},
                 int64_t{f.place}, record.entryFee, f.prize, record.finishedAtMs});
}

void Support::Record(const MatchRecord& record) {
    db_.Transact([&](Tx& tx) { Record(tx, record); });
}

std::vector<PlayedMatch> Support::History(const std::string& userId, size_t limit) {
    return db_.With([&](Tx& tx) {
        std::vector<PlayedMatch> out;
        for (const Row& r :
             tx.Query("SELECT room_id, slot_id, game_mode, players, place, entry_fee, prize, finished_at"
                      " FROM match_results WHERE user_id = $1 ORDER BY finished_at DESC, room_id LIMIT $2",
                      {userId, static_cast<int64_t>(limit)}))
            out.push_back({r.Text(0), r.Text(1), r.Text(2), static_cast<int>(r.Int(3)),
                           static_cast<int>(r.Int(4)), r.Int(5), r.Int(6), r.Int(7)});
        return out;
    });
}

PlayTotals Support::TotalsOf(const std::string& userId) {
    return db_.With([&](Tx& tx) {
        // An aggregate without GROUP BY returns one row even for a player without matches; SUM is
        // null then, hence the COALESCE to 0. The casts keep the sums integers, since PostgreSQL
        // widens a SUM of BIGINT to NUMERIC. A first place paying 28000 and an unpaid third place
        // give 2 matches, 1 win and 28000.
        const auto rows = tx.Query(
            "SELECT COUNT(*), CAST(COALESCE(SUM(CASE WHEN place = 1 THEN 1 ELSE 0 END), 0) AS BIGINT),"
            " CAST(COALESCE(SUM(prize), 0) AS BIGINT) FROM match_results WHERE user_id = $1",
            {userId});
        return PlayTotals{rows.at(0).Int(0), rows.at(0).Int(1), rows.at(0).Int(2)};
    });
}

// Adds up prizes from `sinceMs` (inclusive) and leaves out players who won nothing. The rank is
// the list's size before the row is added, plus one, so ranks run 1, 2, 3 without sharing: of two
// players with 50000 each, the one with more first places ranks higher, then the name and id
// decide.
std::vector<LeaderboardRow> Support::Leaderboard(int64_t sinceMs, size_t limit) {
    return db_.With([&](Tx& tx) {
        std::vector<LeaderboardRow> out;
        for (const Row& r :
             tx.Query("SELECT r.user_id, u.name, CAST(SUM(r.prize) AS BIGINT) AS won,"
                      " CAST(SUM(CASE WHEN r.place = 1 THEN 1 ELSE 0 END) AS BIGINT) AS wins"
                      " FROM match_results r JOIN users u ON u.id = r.user_id"
                      // Banned and suspended players are not shown as examples to follow; a user
                      // without a profile row yet (made by `users add`) is active.
                      " LEFT JOIN profiles p ON p.user_id = r.user_id"
                      " WHERE r.finished_at >= $1 AND (p.status IS NULL OR p.status = 'active')"
                      " GROUP BY r.user_id, u.name HAVING SUM(r.prize) > 0"
                      " ORDER BY won DESC, wins DESC, u.name, r.user_id LIMIT $2",
                      {sinceMs, static_cast<int64_t>(limit)}))
            out.push_back({r.Text(0), r.Text(1), r.Int(2), r.Int(3), static_cast<int>(out.size()) + 1});
        return out;
    });
}

std::vector<Tournament> Support::Tournaments() {
    return db_.With([&](Tx& tx) {
        std::vector<Tournament> out;
        for (const Row& r :
             tx.Query("SELECT id, title, game_mode, players, entry_fee, winning_amount, schedule,"
                      " status FROM tournaments ORDER BY sort_order, id"))
            out.push_back({r.Text(0), r.Text(1), r.Text(2), static_cast<int>(r.Int(3)), r.Int(4), r.Int(5),
                           r.Text(6), r.Text(7)});
        return out;
    });
}

// ---- Referrals ----

ReferralStats Support::ReferralsOf(const std::string& userId) {
    return db_.With([&](Tx& tx) {
        ReferralStats out;
        // Rewards are ledger moves of their own kind; none are paid unless an operator adds them.
        const auto earned =
            tx.Query("SELECT CAST(COALESCE(SUM(p.amount), 0) AS BIGINT) FROM ledger_postings p"
                     " JOIN ledger_moves m ON m.key = p.move_key"
                     " WHERE m.kind = $1 AND p.account_id IN ($2, $3)",
                     {REFERRAL_REWARD_KIND, DepositAccount(userId), WinningsAccount(userId)});
        out.earnings = earned.at(0).Int(0);
        return out;
    });
}

// Returns false only when writing failed; a store that is not SQL has nowhere to keep results and
// counts as success. Since the rows go in together and repeats are skipped, the caller may try
// again after false.
bool RecordMatch(Store& store, MatchRecord record) {
    auto* sql = dynamic_cast<SqlStore*>(&store);
    if (!sql) return true;
    try {
        // A time of 0 means not set. The store's clock counts seconds, so it is multiplied up to
        // the milliseconds the table holds; `record` is a copy, so the caller's stays unchanged.
        if (record.finishedAtMs == 0) record.finishedAtMs = sql->Now() * 1000;
        Support(sql->Database()).Record(record);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace server::store
