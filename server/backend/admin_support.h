// The support staff's commands, `ruvi-server admin ticket ...`: list the open tickets, answer
// one, close one. The admin dispatcher hands over the words after "ticket".
#pragma once

#include "store/sql_store.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace server::backend {

inline constexpr const char* ADMIN_TICKET_USAGE = R"(  ruvi-server admin ticket list
      the open support tickets, the longest waiting first
  ruvi-server admin ticket show ID
      one ticket with its conversation
  ruvi-server admin ticket reply ID MESSAGE
      answer the player as support staff (quote the message)
  ruvi-server admin ticket close ID
      close the ticket; the player can no longer write to it
)";

// `words` are those after "ticket". Answers go to `out`, refusals to `err`; returns the exit
// status (0 done, 1 refused, 2 not a ticket command).
int AdminTicket(store::SqlStore& store, const std::vector<std::string>& words, int64_t nowMs,
                std::ostream& out, std::ostream& err);

} // namespace server::backend
