/*
 * Gathers the areas' command tables into one list, picks from it the command that the operator's
 * words name, and runs it with the words left over. The same list produces the usage text, so a
 * command added to an area's table is both found and documented. Argument counts are checked here
 * against the table before a handler runs, and handlers rely on that. The formatting helpers at
 * the end turn amounts, times and players' texts into output for the handlers.
 */
#include "admin/admin.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <sstream>

namespace server::admin {

std::vector<AdminCommand> AllCommands() {
    std::vector<AdminCommand> all;
    // The order here is the order of the help text.
    for (auto area : {WalletCommands, LedgerCommands, AccountCommands, SupportCommands})
        for (AdminCommand& c : area())
            all.push_back(std::move(c));
    return all;
}

std::string AdminUsage() {
    std::ostringstream out;
    for (const AdminCommand& c : AllCommands()) {
        out << "  ruvi-server admin";
        for (const std::string& w : c.words)
            out << " " << w;
        if (!c.arguments.empty()) out << " " << c.arguments;
        out << "\n      " << c.help << "\n";
    }
    return out.str();
}

int RunAdmin(const std::vector<std::string>& words, AdminCall& call) {
    // Asked for, the usage is an answer: it goes to `out` with status 0, whereas after a mistake
    // it goes to `err` with 2.
    if (words.size() == 1 && words[0] == "help") {
        call.out << AdminUsage();
        return 0;
    }
    // The longest command whose words lead the given ones.
    const auto commands = AllCommands();
    // Points into `commands`, which therefore has to live until the handler has returned.
    const AdminCommand* best = nullptr;
    for (const AdminCommand& c : commands) {
        // std::equal below reads as many of the given words as the command has, so shorter input
        // must be passed over first.
        if (c.words.size() > words.size()) continue;
        if (!std::equal(c.words.begin(), c.words.end(), words.begin())) continue;
        if (!best || c.words.size() > best->words.size()) best = &c;
    }
    if (!best) {
        call.err << "ruvi-server admin: no such command\n" << AdminUsage();
        return 2;
    }
    // {"user", "ban", "u7", "spam"} matches "user ban" and leaves {"u7", "spam"}.
    const std::vector<std::string> arguments(words.begin() + static_cast<std::ptrdiff_t>(best->words.size()),
                                             words.end());
    if (arguments.size() < best->minArguments || arguments.size() > best->maxArguments) {
        call.err << "ruvi-server admin: usage:\n" << AdminUsage();
        return 2;
    }
    return best->run(call, arguments);
}

std::string Rupees(int64_t paise) {
    const bool negative = paise < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart. -5 paise gives
    // magnitude 5 and prints as "-0.05".
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(paise) : static_cast<uint64_t>(paise);
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100),
                  static_cast<unsigned long long>(magnitude % 100));
    return text;
}

std::string IsoUtc(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string Printable(const std::string& text) {
    std::string out = text;
    // Newlines and tabs become '?' too, which keeps a text on its line. Bytes from 0x80 up stay,
    // so UTF-8 names remain readable.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

} // namespace server::admin
