// `ruvi-server admin check-ledger`: the ledger's invariants (store/ledger_check.h), one line
// each with the number of rows that break it and the first few of those rows beneath; the exit
// status says whether the ledger is clean, so that a cron job or a deployment step can act on it.
#include "admin/admin.h"

#include "store/ledger_check.h"

#include <ostream>

namespace server::admin {

namespace {

int CheckLedger(AdminCall& call, const std::vector<std::string>&) {
    const store::LedgerAudit audit = store::AuditLedger(call.store.Database());
    for (const store::LedgerInvariant* invariant : audit.All()) {
        call.out << invariant->name << ": " << invariant->breaches << "\n";
        for (const std::string& example : invariant->examples)
            call.out << "    " << Printable(example) << "\n";
    }
    if (audit.Clean()) {
        call.out << "ledger clean" << std::endl;
        return 0;
    }
    call.out << std::flush;
    call.err << "ledger broken: " << audit.Breaches() << " breaches" << std::endl;
    return 1;
}

} // namespace

std::vector<AdminCommand> LedgerCommands() {
    return {{{"check-ledger"},
             "",
             "check the ledger's invariants, one line each with its breaches; exits 1 on any breach",
             0,
             0,
             CheckLedger}};
}

} // namespace server::admin
