// The player's side of the account pages: support tickets with their conversation, the result
// of every finished match per player (history, totals, the leaderboard), the tournament list
// and referral statistics. Every text is kept exactly as given; nothing here interprets it.
#pragma once

#include "store/db.h"
#include "store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server::store {

// ---- Support tickets ----

inline constexpr const char* TICKET_OPEN = "OPEN";
inline constexpr const char* TICKET_CLOSED = "CLOSED";
inline constexpr const char* AUTHOR_USER = "user";
inline constexpr const char* AUTHOR_STAFF = "staff";

struct TicketMessage {
    std::string author; // AUTHOR_USER or AUTHOR_STAFF
    std::string text;
    int64_t atMs = 0;
};

struct Ticket {
    std::string id;
    std::string userId;
    std::string subject;
    std::string description;
    std::string status; // TICKET_OPEN or TICKET_CLOSED
    int64_t createdAtMs = 0;
    int64_t updatedAtMs = 0;
    std::string lastMessage;             // the newest message's text
    std::string lastAuthor;              // and who wrote it
    std::vector<TicketMessage> messages; // oldest first; filled when one ticket is read
};

enum class TicketResult { Done, NotFound, Closed, TooMany };

struct TicketOpened {
    TicketResult result = TicketResult::Done;
    std::string ticketId;
};

// ---- Match results ----

// One player's place in a finished match. Place 1 won.
struct Finisher {
    std::string userId;
    int place = 0;
    Minor prize = 0;
};

// What a room knows when its match ends. `finishedAtMs` 0 takes the store's clock.
struct MatchRecord {
    std::string room;
    std::string slotId;
    std::string gameMode;
    int players = 0;
    Minor entryFee = 0;
    int64_t finishedAtMs = 0;
    std::vector<Finisher> finishers;
};

// One row of a player's history.
struct PlayedMatch {
    std::string room;
    std::string slotId;
    std::string gameMode;
    int players = 0;
    int place = 0;
    Minor entryFee = 0;
    Minor prize = 0;
    int64_t finishedAtMs = 0;
};

struct PlayTotals {
    int64_t played = 0;
    int64_t won = 0; // first places
    Minor winnings = 0;
};

struct LeaderboardRow {
    std::string userId;
    std::string userName;
    Minor winnings = 0;
    int64_t wins = 0;
    int rank = 0;
};

struct Tournament {
    std::string id;
    std::string title;
    std::string gameMode;
    int players = 0;
    Minor entryFee = 0;
    Minor winningAmount = 0;
    std::string schedule; // when it runs, as shown
    std::string status;   // "upcoming", "running", "finished"
};

// The code and its count come from the accounts (the profile); the earnings from the ledger.
struct ReferralStats {
    std::string code;      // the player's own code
    int64_t referrals = 0; // players who applied it
    Minor earnings = 0;    // what referral rewards paid into the player's accounts
};

// The ledger kind of a referral reward: the earnings count moves of this kind.
inline constexpr const char* REFERRAL_REWARD_KIND = "referral-reward";

class Support {
public:
    // A player's cap on tickets still open, and a ticket's cap on messages: enough for any
    // honest conversation, and a bound on what one account can make the store keep.
    static constexpr int64_t MAX_OPEN_TICKETS = 20;
    static constexpr int64_t MAX_MESSAGES = 200;
    static constexpr size_t MAX_LISTED = 100;

    explicit Support(Db& db) : db_(db) {}

    // A new open ticket; the description is its first message.
    TicketOpened OpenTicket(const std::string& userId, const std::string& subject,
                            const std::string& description, int64_t nowMs);
    // The player's tickets, the most recently active first, without their messages.
    std::vector<Ticket> TicketsOf(const std::string& userId);
    // The ticket with its messages, only when `userId` owns it.
    std::optional<Ticket> TicketOf(const std::string& userId, const std::string& ticketId);
    // For staff: any ticket.
    std::optional<Ticket> TicketById(const std::string& ticketId);
    // The owner's message; NotFound for anybody else's ticket.
    TicketResult AddMessage(const std::string& userId, const std::string& ticketId, const std::string& text,
                            int64_t nowMs);
    TicketResult StaffReply(const std::string& ticketId, const std::string& text, int64_t nowMs);
    TicketResult Close(const std::string& ticketId, int64_t nowMs);
    // Open tickets of every player, the longest waiting first, for staff.
    std::vector<Ticket> OpenTickets();

    // Keeps each finisher's result once: a room that finishes again (after a restart) changes
    // nothing.
    void Record(const MatchRecord& record);
    // The same inside a transaction of the caller's (a room's settlement).
    static void Record(Tx& tx, const MatchRecord& record);
    // The newest first.
    std::vector<PlayedMatch> History(const std::string& userId, size_t limit = MAX_LISTED);
    PlayTotals TotalsOf(const std::string& userId);
    // Players by prize money won in matches finished since `sinceMs`, then by first places;
    // players who won nothing, and banned or suspended ones, are left out.
    std::vector<LeaderboardRow> Leaderboard(int64_t sinceMs, size_t limit);

    std::vector<Tournament> Tournaments();

    ReferralStats ReferralsOf(const std::string& userId);

private:
    std::optional<Ticket> ReadTicket(Tx& tx, const std::string& ticketId);
    TicketResult Append(const std::string& ticketId, const std::string* owner, const char* author,
                        const std::string& text, int64_t nowMs);

    Db& db_;
};

// The rooms' way in: records a finished match when the store is the SQL one (other stores
// keep no history). False when the record could not be written; the match stands either way.
bool RecordMatch(Store& store, MatchRecord record);

std::vector<Migration> SupportMigrations();

// ISO-8601 in UTC with milliseconds, "2026-12-24T06:40:04.123Z": what the client parses.
std::string IsoTime(int64_t unixMs);

} // namespace server::store
