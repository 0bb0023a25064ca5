// Every schema step of the store, all parts together. Each part of the store keeps its steps
// in its own range of versions, so that parts can grow side by side:
//   1-9    users, tokens, the ledger, slots, the match journal (sql_store.cpp)
//   10-19  accounts: profiles, sign-in codes, referral codes, bans
//   20-29  the wallet: deposit methods and requests, withdrawals, identity proofs
//   30-39  support tickets, history, leaderboard, tournaments, banners
// A database runs every step it has not run yet, in version order. Steps are written once
// and never edited after they have reached main: a change is a new step.
#pragma once

#include "store/db.h"

#include <vector>

namespace server::store {

std::vector<Migration> CoreMigrations();
std::vector<Migration> AccountMigrations(); // sql_accounts.cpp
std::vector<Migration> AllMigrations();

} // namespace server::store
