/*
 * Joins the migration lists of five parts into one, keeping each part's own order; the version
 * numbers decide when a step runs.
 */
#include "store/schema.h"

#include "store/play_limits.h"
#include "store/support.h"
#include "store/wallet.h"

namespace server::store {

std::vector<Migration> AllMigrations() {
    std::vector<Migration> all;
    for (auto part :
         {CoreMigrations, AccountMigrations, WalletMigrations, PlayLimitMigrations, SupportMigrations})
        for (const Migration& m : part())
            all.push_back(m);
    return all;
}

} // namespace server::store
