/*
 * Runs one support ticket command: the first word selects listing, showing, replying or closing,
 * and anything that does not fit gets the usage text and status 2. The store decides whether a
 * reply or closing is possible, and a shared helper turns its answer into a message and an exit
 * status. Players' texts are escaped on their way out, so an operator sees control characters
 * spelled out instead of having the terminal obey them.
 */
#include "backend/admin_support.h"

#include "store/support.h"

namespace server::backend {

namespace {

// As long as a player's own message may be.
constexpr size_t MAX_REPLY = 2000;

// Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a three-byte
// character counts as 1 against MAX_REPLY.
size_t CodePoints(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A player's text as the operator's terminal may show it: control characters (escape
// sequences could rewrite the screen or the title) written as \n, \t or \xNN.
std::string Printable(const std::string& text) {
    std::string out;
    // Taken as unsigned so that the bytes of UTF-8 characters are 0x80 and above. As negative
    // chars they would pass the `< 0x20` test and be escaped.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            static constexpr char DIGITS[] = "0123456789abcdef";
            out += "\\x";
            // High half first, then low: the escape byte 0x1b gives 1 and 11, written as \x1b.
            out += DIGITS[c >> 4];
            out += DIGITS[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The header, the subject and then one line per message in the order the ticket holds them. A line
// break inside a message appears as \n, so each message keeps to its line.
void Show(const store::Ticket& t, std::ostream& out) {
    out << t.id << " " << t.status << " user " << t.userId << " updated " << store::IsoTime(t.updatedAtMs)
        << "\n  subject: " << Printable(t.subject) << "\n";
    for (const store::TicketMessage& m : t.messages)
        out << "  [" << store::IsoTime(m.atMs) << "] " << m.author << ": " << Printable(m.text) << "\n";
}

} // namespace

// Time comes in as `nowMs`, so the caller fixes the moment recorded for a reply or closing.
int AdminTicket(store::SqlStore& sql, const std::vector<std::string>& words, int64_t nowMs, std::ostream& out,
                std::ostream& err) {
    store::Support support(sql.Database());
    const std::string verb = words.empty() ? "" : words[0];
    // Done yields 0 silently and lets the caller print its own confirmation; the other results
    // print the reason and yield 1.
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

    // The word count is part of each match: "list" followed by anything more is misuse.
    if (verb == "list" && words.size() == 1) {
        const auto open = support.OpenTickets();
        for (const store::Ticket& t : open)
            out << t.id << " user " << t.userId << " waiting since " << store::IsoTime(t.updatedAtMs) << " ("
                << (t.lastAuthor == store::AUTHOR_STAFF ? "answered" : "to answer")
                << "): " << Printable(t.subject) << "\n";
        out << open.size() << " open tickets\n";
        return 0;
    }
    if (verb == "show" && words.size() == 2) {
        const auto ticket = support.TicketById(words[1]);
        // The lookup gives no TicketResult, so NotFound is passed by hand to get the same message
        // and status as the other verbs.
        if (!ticket) return refused(words[1], store::TicketResult::NotFound);
        Show(*ticket, out);
        return 0;
    }
    if (verb == "reply" && words.size() == 3) {
        // The message is a single word of the command, which is why it has to be quoted: an
        // unquoted "reply 42 thank you" has four words and ends at the usage.
        const std::string& message = words[2];
        // Checked before the store is called, so a blank or overlong reply changes nothing. Blank
        // means only spaces, tabs and line breaks.
        if (message.find_first_not_of(" \t\r\n") == std::string::npos || CodePoints(message) > MAX_REPLY) {
            err << "ruvi-server: the reply must say something, in at most " << MAX_REPLY << " characters\n";
            return 1;
        }
        // A nonzero status leaves at once, so "replied" is printed only when the store has
        // accepted the message.
        if (const int r = refused(words[1], support.StaffReply(words[1], message, nowMs))) return r;
        out << "replied to ticket " << words[1] << "\n";
        return 0;
    }
    if (verb == "close" && words.size() == 2) {
        if (const int r = refused(words[1], support.Close(words[1], nowMs))) return r;
        out << "closed ticket " << words[1] << "\n";
        return 0;
    }
    err << "ruvi-server: usage:\n" << ADMIN_TICKET_USAGE;
    return 2;
}

} // namespace server::backend
