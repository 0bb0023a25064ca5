#include "store/schema.h"

namespace server::store {

std::vector<Migration> AllMigrations() {
    std::vector<Migration> all;
    for (auto part : {CoreMigrations, AccountMigrations})
        for (const Migration& m : part())
            all.push_back(m);
    return all;
}

} // namespace server::store
