/*
 * Carries out the support staff's ticket commands against the ticket store and prints the outcome.
 * The table at the end puts the verb back in front of the arguments and adds the current time,
 * then hands both to AdminTicket, which chooses the branch by verb and word count. Replies and
 * closings go through one helper that turns the store's result into a message and an exit status.
 * Subjects and messages pass through Printable before they reach the terminal.
 */
#include "admin/support_commands.h"

#include "store/support.h"

#include <chrono>

namespace server::admin {

namespace {

// As long as a player's own message may be.
constexpr size_t MAX_REPLY = 2000;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "é" is two
// bytes and counts as 1. The limit is thus the same length of text in every script.
size_t CodePoints(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void Show(const store::Ticket& t, std::ostream& out) {
    out << t.id << " " << t.status << " user " << t.userId << " updated " << store::IsoTime(t.updatedAtMs)
        << "\n  subject: " << Printable(t.subject) << "\n";
    for (const store::TicketMessage& m : t.messages)
        out << "  [" << store::IsoTime(m.atMs) << "] " << m.author << ": " << Printable(m.text) << "\n";
}

} // namespace

// Each branch tests the word count along with the verb, so a known verb with too few or too many
// words falls through to the usage and status 2, as do no words at all.
int AdminTicket(store::SqlStore& sql, const std::vector<std::string>& words, int64_t nowMs, std::ostream& out,
                std::ostream& err) {
    store::Support support(sql.Database());
    const std::string verb = words.empty() ? "" : words[0];
    // Returns 0 for Done without printing anything, so callers write `if (r) return r` and go on
    // to their own confirmation. Other results are explained on `err` and give 1.
    auto refused = [&](const std::string& id, store::TicketResult r) {
        switch (r) {
        case store::TicketResult::Done:
            return 0;
        case store::TicketResult::NotFound:
            err << "ruvi-server: no ticket " << id << "\n";
            break;
        case store::TicketResult::Closed:
            err << "ruvi-server: ticket " << id << " is already closed\n";
            break;
        case store::TicketResult::TooMany:
            err << "ruvi-server: ticket " << id << " has reached its message limit\n";
            break;
        }
        return 1;
    };

    if (verb == "list" && words.size() == 1) {
        const auto open = support.OpenTickets();
        // `lastAuthor` tells whose turn it is: "answered" when staff wrote last, "to answer"
        // otherwise.
        for (const store::Ticket& t : open)
            out << t.id << " user " << t.userId << " waiting since " << store::IsoTime(t.updatedAtMs) << " ("
                << (t.lastAuthor == store::AUTHOR_STAFF ? "answered" : "to answer")
                << "): " << Printable(t.subject) << "\n";
        out << open.size() << " open tickets\n";
        return 0;
    }
    if (verb == "show" && words.size() == 2) {
        const auto ticket = support.TicketById(words[1]);
        if (!ticket) return refused(words[1], store::TicketResult::NotFound);
        Show(*ticket, out);
        return 0;
    }
    if (verb == "reply" && words.size() == 3) {
        const std::string& message = words[2];
        // A reply of nothing but spaces, tabs and line breaks is refused before the store is
        // touched. Exactly 2000 characters still pass.
        if (message.find_first_not_of(" \t\r\n") == std::string::npos || CodePoints(message) > MAX_REPLY) {
            err << "ruvi-server: the reply must say something, in at most " << MAX_REPLY << " characters\n";
            return 1;
        }
        if (const int r = refused(words[1], support.StaffReply(words[1], message, nowMs))) return r;
        out << "replied to ticket " << words[1] << "\n";
        return 0;
    }
    if (verb == "close" && words.size() == 2) {
        if (const int r = refused(words[1], support.Close(words[1], nowMs))) return r;
        out << "closed ticket " << words[1] << "\n";
        return 0;
    }
    err << "ruvi-server admin: usage:\n" << AdminUsage();
    return 2;
}

// `run` builds a handler for one verb. The handler keeps only the pointer, which is enough because
// the verbs are string literals and live as long as the program.
std::vector<AdminCommand> SupportCommands() {
    auto run = [](const char* verb) {
        return [verb](AdminCall& call, const std::vector<std::string>& arguments) {
            // The dispatcher has removed "ticket" and the verb, while AdminTicket expects the verb
            // first: {"42"} under "close" becomes {"close", "42"}.
            std::vector<std::string> words{verb};
            words.insert(words.end(), arguments.begin(), arguments.end());
            // Read when the command runs, not when the table is built. Tickets keep time in
            // milliseconds.
            const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
            return AdminTicket(call.store, words, nowMs, call.out, call.err);
        };
    };
    return {
        {{"ticket", "list"}, "", "the open support tickets, the longest waiting first", 0, 0, run("list")},
        {{"ticket", "show"}, "ID", "one support ticket with its conversation", 1, 1, run("show")},
        {{"ticket", "reply"},
         "ID MESSAGE",
         "answer the player as support staff (quote the message)",
         2,
         2,
         run("reply")},
        {{"ticket", "close"},
         "ID",
         "close the ticket; the player can no longer write to it",
         1,
         1,
         run("close")},
    };
}

} // namespace server::admin
