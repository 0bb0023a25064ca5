// `ruvi-server admin ...`: the operator's commands on the store. Each area of the backend
// brings a table of commands (the wallet's: what waits for a decision, and the decisions on
// deposits, withdrawals and identity proofs); RunAdmin finds the one the words name.
#pragma once

#include "store/sql_store.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace server::admin {

struct AdminCall {
    store::SqlStore& store;
    std::filesystem::path dataDir;
    std::ostream& out;
    std::ostream& err;
};

// Exit statuses: 0 done (also when it had been done before), 1 refused, not found or (for the
// ledger's check) a breach found, 2 misuse.
struct AdminCommand {
    std::vector<std::string> words; // e.g. {"deposit", "approve"}
    std::string arguments;          // for the help, e.g. "ID..."
    std::string help;
    size_t minArguments = 0;
    size_t maxArguments = 0; // SIZE_MAX: any number
    std::function<int(AdminCall&, const std::vector<std::string>& arguments)> run;
};

// The wallet's commands (admin/wallet_commands.cpp).
std::vector<AdminCommand> WalletCommands();
// Bans and banners (admin/account_commands.cpp).
std::vector<AdminCommand> AccountCommands();
// The support staff's ticket commands (admin/support_commands.cpp).
std::vector<AdminCommand> SupportCommands();
// The ledger's check (admin/ledger_commands.cpp).
std::vector<AdminCommand> LedgerCommands();
// Every area's commands. Bans, banners and the other areas add their tables here.
std::vector<AdminCommand> AllCommands();

// `words` are those after "admin". Writes the usage to `call.err` and returns 2 when they name
// no command.
int RunAdmin(const std::vector<std::string>& words, AdminCall& call);
std::string AdminUsage();

// For the commands' output: paise as rupees ("1234.50"), a time as ISO-8601 UTC, and a text
// from a player with its control characters replaced, so it cannot steer the terminal.
std::string Rupees(int64_t paise);
std::string IsoUtc(int64_t unixSeconds);
std::string Printable(const std::string& text);

} // namespace server::admin
