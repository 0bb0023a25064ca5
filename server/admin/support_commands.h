// The support staff's commands, `ruvi-server admin ticket ...`: list the open tickets, show one
// conversation, answer the player, close the ticket. SupportCommands() is their table for the
// admin dispatcher; each runs AdminTicket.
#pragma once

#include "admin/admin.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace server::admin {

// `words` are those after "ticket": list | show ID | reply ID MESSAGE | close ID. Answers go to
// `out`, refusals to `err`; returns the exit status (0 done, 1 refused or not found, 2 misuse).
int AdminTicket(store::SqlStore& store, const std::vector<std::string>& words, int64_t nowMs,
                std::ostream& out, std::ostream& err);

} // namespace server::admin
