#include "store/schema.h"

#include "store/wallet.h"

namespace server::store {

std::vector<Migration> AllMigrations() {
    std::vector<Migration> all;
    for (auto part : {CoreMigrations, AccountMigrations, WalletMigrations})
        for (const Migration& m : part())
            all.push_back(m);
    return all;
}

} // namespace server::store
