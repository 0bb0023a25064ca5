// The ledger's check (store/ledger_check.h and `ruvi-server admin check-ledger`) on each
// database: a ledger made by the real paths (deposits, withdrawals held, paid and given back,
// rounds of fees settled with prizes in both key shapes, a round refunded, a match against the
// server's bots) is clean and the
// command exits 0; each kind of breach, planted by a direct write to the tables, is reported on
// its own line with the row that breaks it, and the command exits 1.
#include "child_process.h"
#include "store_databases.h"
#include "wallet_ledger_check.h"

#include "admin/admin.h"
#include "store/ledger_check.h"
#include "store/wallet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

using namespace server::store;

// The players and the decisions of the ledger every case starts from.
struct AuditWorld {
    std::string asha, ravi, bilal;
    std::string paid, pending; // withdrawals of Asha's
};

// Everything here goes through the store's and the wallet's own calls, so the ledger looks as real
// use leaves it. The checks are EXPECTs: a step that fails is reported, but the world is still
// returned, and the breach test asserts a sound start for itself.
AuditWorld MakeAuditWorld(SqlStore& store) {
    AuditWorld w;
    // Asha and Ravi open with 10000 each, enough for their fees of 1000. Bilal opens with nothing,
    // so his fee in room b1 has to come from the 5000 deposit approved for him below.
    w.asha = store.AddUser("Asha", 10000, false).user.id;
    w.ravi = store.AddUser("Ravi", 10000, false).user.id;
    w.bilal = store.AddUser("Bilal", 0, false).user.id;
    for (const std::string& id : {w.asha, w.ravi, w.bilal})
        EXPECT_EQ(PlayLimits(store.Database()).ConfirmAdult(id), PlayLimitResult::Done);
    Wallet wallet(store.Database());
    auto done = [](WalletResult r) { EXPECT_EQ(r, WalletResult::Done) << ToString(r); };

    Deposit d;
    // CreateDeposit fills d with the new deposit, so the decision after it acts on that one. Of
    // Bilal's two deposits the approved one adds 5000 and the rejected one adds nothing.
    done(wallet.CreateDeposit({w.bilal, "upi", 5000, "5254-8045-0039", ""}, &d));
    done(wallet.ApproveDeposit(d.id));
    done(wallet.CreateDeposit({w.bilal, "upi", 5000, "612345678901", ""}, &d));
    done(wallet.RejectDeposit(d.id));

    // Withdrawals are paid from winnings, so Asha is granted 50000 to draw on. The two postings
    // add up to zero, as those of a move must.
    EXPECT_EQ(store.Post({"grant:" + w.asha + ":won",
                          "grant",
                          {{WORLD_GRANTS, -50000}, {WinningsAccount(w.asha), 50000}},
                          ""}),
              MoveResult::Applied);
    // The first withdrawal is refused until an identity proof is approved, so this comes before
    // the requests.
    done(wallet.SubmitIdentityProof(w.asha, "id.png", "image/png"));
    done(wallet.ApproveIdentity(w.asha));
    Withdrawal out;
    // Three requests, one for each outcome: 20000 paid, 10000 rejected and given back, 15000 left
    // pending. Each is decided before the next is made. Of the 50000 granted, 50000 - 20000 -
    // 15000 = 15000 is still free.
    done(wallet.RequestWithdrawal({w.asha, "upi-payout", 20000, "{}"}, &out));
    done(wallet.MarkWithdrawalPaid(out.id));
    w.paid = out.id;
    done(wallet.RequestWithdrawal({w.asha, "upi-payout", 10000, "{}"}, &out));
    done(wallet.RejectWithdrawal(out.id));
    done(wallet.RequestWithdrawal({w.asha, "upi-payout", 15000, "{}"}, &out));
    w.pending = out.id;

    auto apply = [&](const Transfer& t) { EXPECT_EQ(store.Apply(t), TransferResult::Applied) << t.room; };
    auto fee = [&](const std::string& room, const std::string& user) {
        EXPECT_EQ(store.ChargeRoundFee({room, "classic-2-10", "p1"}, user, 1000), TransferResult::Applied)
            << room;
    };
    // Called once the room's fees are charged: it starts the round, then settles it with the
    // places given.
    auto settle = [&](const std::string& room, bool bots, std::vector<PlacePrize> places) {
        EXPECT_TRUE(store.StartRound({room, "{}"})) << room;
        EXPECT_EQ(store.Settle({room, "classic-2-10", "classic", 2, 1000, 1, bots, std::move(places)}),
                  SettleResult::Settled)
            << room;
    };
    // A table of two: both fees, the first place paid (keyed by place).
    fee("r1", w.asha);
    fee("r1", w.ravi);
    // Fees of 2000 come in and 1800 goes out. Ravi's second place wins 0 and counts as no prize,
    // which is why the case that plants another prize in r1 expects two in all.
    settle("r1", false, {{w.asha, 1, 1800}, {w.ravi, 2, 0}});
    // A round that never started: its fee given back.
    fee("r2", w.ravi);
    // The list returned must hold Ravi alone, the one player charged in r2. The 1000 given back
    // here is the refund that a case below raises to 1250.
    EXPECT_EQ(store.RefundRound("r2", false), std::vector<std::string>{w.ravi});
    // A prize keyed by player, as rooms paid them before.
    apply({"r3", w.asha, "fee", -1000});
    apply({"r3", w.ravi, "fee", -1000});
    apply({"r3", w.ravi, "prize", 1800});
    // A match against the server's bots: the house pays the first place, more than the fee.
    fee("b1", w.bilal);
    // One fee of 1000 against a prize of 1800 must pass the audit, because the match is marked as
    // one with bots. It is the second prize planted in b1 that breaks the rule.
    settle("b1", true, {{w.bilal, 1, 1800}});
    return w;
}

// A planted move with its postings, and the players' balances moved with them so that only
// the invariant the case is about breaks.
void PlantMove(Tx& tx, const std::string& key, const std::string& kind, const std::string& memo,
               const std::vector<Posting>& postings) {
    // The rows are written straight to the tables, so none of the store's own rules on moves
    // apply. An empty list of postings leaves a move with no money in it.
    tx.Exec("INSERT INTO ledger_moves (key, kind, memo, at) VALUES ($1, $2, $3, 1)", {key, kind, memo});
    for (const Posting& p : postings) {
        tx.Exec("INSERT INTO ledger_postings (move_key, account_id, amount) VALUES ($1, $2, $3)",
                {key, p.account, p.amount});
        // Only accounts of players get their stored balance moved. House and world accounts are
        // read from their postings, and a stored balance on one of them would be a second breach.
        if (p.account.rfind("user:", 0) == 0)
            tx.Exec("UPDATE accounts SET balance = balance + $1 WHERE id = $2", {p.amount, p.account});
    }
}

struct AuditCase {
    const char* name;
    // Which line must report one breach (every other line none), and a part of its example.
    const LedgerInvariant LedgerAudit::*invariant;
    // A function rather than a text, because the ids of players and withdrawals are known only
    // once the world is made.
    std::function<std::string(const AuditWorld&)> example;
    // The dialect matters to the one case that has to switch off a check of the schema, which
    // SQLite and PostgreSQL do differently.
    std::function<void(Tx&, const AuditWorld&, const std::string& dialect)> plant;
};

// GoogleTest finds this by its name and the type of its argument, and prints the case's name in
// failures instead of the raw bytes of the struct.
void PrintTo(const AuditCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<AuditCase>& AuditCases() {
    static const std::vector<AuditCase> cases = {
        {"a_balance_moved_without_a_posting", &LedgerAudit::balances,
         [](const AuditWorld& w) { return DepositAccount(w.ravi); },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // The balance rises by 500 while the postings stay as they are, so the two no longer
             // agree.
             tx.Exec("UPDATE accounts SET balance = balance + 500 WHERE id = $1", {DepositAccount(w.ravi)});
         }},
        {"a_house_account_keeping_a_balance", &LedgerAudit::houseBalances,
         [](const AuditWorld&) { return std::string(HOUSE_FEES); },
         [](Tx& tx, const AuditWorld&, const std::string&) {
             // Sets the stored balance and leaves the postings alone, so their sum still holds and
             // only the house account's own rule breaks.
             tx.Exec("UPDATE accounts SET balance = 700 WHERE id = $1", {std::string(HOUSE_FEES)});
         }},
        {"a_player_below_zero", &LedgerAudit::negative,
         [](const AuditWorld& w) { return CoinsAccount(w.bilal); },
         [](Tx& tx, const AuditWorld& w, const std::string& dialect) {
             // The schema's own check refuses it: only a write around it gets there.
             if (dialect == "sqlite")
                 tx.Exec("PRAGMA ignore_check_constraints = ON");
             else
                 tx.Exec("ALTER TABLE accounts DROP CONSTRAINT accounts_check");
             // The 100 taken from Bilal's coins goes to the grants account, and his balance
             // follows the posting. The move adds up and the balance matches; being below zero is
             // all that is wrong.
             PlantMove(tx, "plant:below", "grant", "", {{CoinsAccount(w.bilal), -100}, {WORLD_GRANTS, 100}});
         }},
        {"a_move_that_makes_money", &LedgerAudit::moves,
         [](const AuditWorld&) { return std::string("plant:made"); },
         [](Tx& tx, const AuditWorld&, const std::string&) {
             // One posting of 300 with nothing against it: the move adds up to 300 instead of 0.
             PlantMove(tx, "plant:made", "grant", "", {{HOUSE_FEES, 300}});
         }},
        {"a_refund_without_its_fee", &LedgerAudit::refunds,
         [](const AuditWorld& w) { return "game:r9:" + w.ravi + ":refund"; },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // Room r9 took no fee. The 400 is balanced between Ravi and the house, so the missing
             // fee is the one thing to report.
             PlantMove(tx, "game:r9:" + w.ravi + ":refund", "game-refund", "r9",
                       {{DepositAccount(w.ravi), 400}, {HOUSE_FEES, -400}});
         }},
        {"a_refund_larger_than_its_fee", &LedgerAudit::refunds,
         [](const AuditWorld& w) { return "game:r2:" + w.ravi + ":refund: returns 1250, its fee took 1000"; },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // Both sides of the real refund in r2 change by 250, to 1250 for Ravi and -1250 for
             // the house, and his balance follows. The move still adds up to zero but returns more
             // than the 1000 taken.
             const std::string key = "game:r2:" + w.ravi + ":refund";
             tx.Exec(
                 "UPDATE ledger_postings SET amount = amount + 250 WHERE move_key = $1 AND account_id = $2",
                 {key, DepositAccount(w.ravi)});
             tx.Exec(
                 "UPDATE ledger_postings SET amount = amount - 250 WHERE move_key = $1 AND account_id = $2",
                 {key, std::string(HOUSE_FEES)});
             tx.Exec("UPDATE accounts SET balance = balance + 250 WHERE id = $1", {DepositAccount(w.ravi)});
         }},
        {"a_prize_keyed_by_player_without_a_fee", &LedgerAudit::prizes,
         [](const AuditWorld&) { return std::string("room r8"); },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // No fee was charged in r8. The breach must count under the prizes line and not also
             // under the one that compares a room's prizes with its fees, since the test allows
             // one breach in all.
             PlantMove(tx, "game:r8:" + w.asha + ":prize", "game-prize", "r8",
                       {{HOUSE_FEES, -900}, {WinningsAccount(w.asha), 900}});
         }},
        {"a_prize_keyed_by_place_without_a_fee", &LedgerAudit::prizes,
         [](const AuditWorld&) { return std::string("room r7"); },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             PlantMove(tx, "game:r7:prize:1", "game-prize", "r7",
                       {{HOUSE_FEES, -900}, {WinningsAccount(w.asha), 900}});
         }},
        {"a_table_paying_more_than_its_fees", &LedgerAudit::roomPrizes,
         [](const AuditWorld&) {
             return std::string("room r1: 2 prizes paying 2300 for 2 fees taking 2000");
         },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // The 1800 already paid in r1 and this 500 make 2300, against two fees of 1000.
             PlantMove(tx, "game:r1:prize:2", "game-prize", "r1",
                       {{HOUSE_FEES, -500}, {WinningsAccount(w.ravi), 500}});
         }},
        {"a_bot_match_paying_two_prizes", &LedgerAudit::roomPrizes,
         [](const AuditWorld&) {
             return std::string("room b1: 2 prizes paying 3600 for 1 fees taking 1000");
         },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // The same 1800 paid twice makes 3600 for one fee of 1000.
             PlantMove(tx, "game:b1:prize:2", "game-prize", "b1",
                       {{HOUSE_FEES, -1800}, {WinningsAccount(w.bilal), 1800}});
         }},
        {"a_key_twice_but_for_case_and_spaces", &LedgerAudit::keys,
         [](const AuditWorld& w) { return "grant:" + w.asha + ":won: 2 moves"; },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // Upper case and a trailing space make a different text from the real grant's key, so
             // both rows can stand in the table, yet the two are equal once case and spaces are
             // ignored.
             std::string key = "GRANT:" + w.asha + ":WON ";
             for (char& c : key)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             PlantMove(tx, key, "grant", "", {});
         }},
        {"money_held_for_no_withdrawal", &LedgerAudit::held,
         [](const AuditWorld&) { return std::string("300 held by moves of no withdrawal"); },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // Moves 300 of Asha's winnings into the held account under a key that names no
             // withdrawal.
             PlantMove(tx, "plant:held", "withdrawal-hold", "",
                       {{WinningsAccount(w.asha), -300}, {HELD_WITHDRAWALS, 300}});
         }},
        {"a_pending_withdrawal_without_its_hold", &LedgerAudit::held,
         [](const AuditWorld& w) { return "withdrawal " + w.pending + " (pending, 15000): 0 held"; },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // Both postings of the hold go and the move's row stays. Asha's balance gets its
             // 15000 back to match her remaining postings, so what is left is a pending withdrawal
             // with nothing held for it.
             tx.Exec("DELETE FROM ledger_postings WHERE move_key = $1",
                     {"withdrawal:" + w.pending + ":hold"});
             tx.Exec("UPDATE accounts SET balance = balance + 15000 WHERE id = $1",
                     {WinningsAccount(w.asha)});
         }},
        {"a_paid_withdrawal_pending_again", &LedgerAudit::held,
         [](const AuditWorld& w) { return "withdrawal " + w.paid + " (pending, 20000): 0 held"; },
         [](Tx& tx, const AuditWorld& w, const std::string&) {
             // Paying the withdrawal already emptied its hold, so once it is pending again 0 is
             // held where 20000 should be.
             tx.Exec("UPDATE withdrawals SET status = 'pending' WHERE id = $1", {w.paid});
         }},
    };
    return cases;
}

// What `ruvi-server admin check-ledger` says, in this process.
int RunCheckLedger(SqlStore& store, std::string* out, std::string* err) {
    std::ostringstream o, e;
    server::admin::AdminCall call{store, std::filesystem::temp_directory_path(), o, e};
    const int status = server::admin::RunAdmin({"check-ledger"}, call);
    *out = o.str();
    *err = e.str();
    return status;
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class LedgerAuditOnEveryDatabase : public testing::TestWithParam<StoreDatabase> {};

TEST_P(LedgerAuditOnEveryDatabase, ALedgerMadeByTheRealPathsIsCleanAndTheCommandExitsZero) {
    const auto store = GetParam().open();
    MakeAuditWorld(*store);
    const LedgerAudit audit = AuditLedger(store->Database());
    EXPECT_TRUE(audit.Clean()) << CheckLedger(store->Database());
    EXPECT_EQ(audit.postingsSum, 0);

    std::string out, err;
    EXPECT_EQ(RunCheckLedger(*store, &out, &err), 0) << out << err;
    // Each invariant must have its own line with a zero, so one that the command left out would
    // fail here.
    for (const LedgerInvariant* i : audit.All())
        EXPECT_TRUE(Holds(out, i->name + ": 0\n")) << i->name << " in\n" << out;
    EXPECT_TRUE(Holds(out, "ledger clean")) << out;
    EXPECT_EQ(err, "");
}

class LedgerAuditBreach : public testing::TestWithParam<std::tuple<StoreDatabase, AuditCase>> {};

TEST_P(LedgerAuditBreach, IsReportedOnItsOwnLineAndTheCommandExitsOne) {
    const auto& [database, c] = GetParam();
    const auto store = database.open();
    const AuditWorld world = MakeAuditWorld(*store);
    // Asserted before the plant, so that the breach counted afterwards can come from nothing else.
    ASSERT_TRUE(AuditLedger(store->Database()).Clean());
    const std::string dialect = store->Database().Dialect();
    store->Database().Transact([&](Tx& tx) { c.plant(tx, world, dialect); });

    const LedgerAudit audit = AuditLedger(store->Database());
    const LedgerInvariant& broken = audit.*c.invariant;
    EXPECT_EQ(broken.breaches, 1) << CheckLedger(store->Database());
    // Together with the line before: the one breach is on the invariant the case names, and no
    // other invariant reports any.
    EXPECT_EQ(audit.Breaches(), 1) << CheckLedger(store->Database());
    ASSERT_EQ(broken.examples.size(), 1u);
    const std::string example = c.example(world);
    EXPECT_TRUE(Holds(broken.examples[0], example)) << broken.examples[0] << " lacks " << example;

    std::string out, err;
    EXPECT_EQ(RunCheckLedger(*store, &out, &err), 1) << out;
    // The example must come directly under its count, indented by four spaces.
    EXPECT_TRUE(Holds(out, broken.name + ": 1\n    " + broken.examples[0] + "\n")) << out;
    EXPECT_FALSE(Holds(out, "ledger clean")) << out;
    EXPECT_TRUE(Holds(err, "ledger broken: 1 breaches")) << err;
}

std::string AuditCaseName(const testing::TestParamInfo<std::tuple<StoreDatabase, AuditCase>>& info) {
    // The database last: CTest starts PostgreSQL for the names that hold it.
    return std::string(std::get<1>(info.param).name) + "_" + std::get<0>(info.param).name;
}

// The command as the operator runs it: the program, with --store naming the database.
class LedgerAuditProgram : public testing::TestWithParam<StoreDatabase> {
protected:
    int Run(std::string* output) {
        const auto child = server::testing::Spawn({RUVI_SERVER_PATH, "admin", "check-ledger", "--store",
                                                   scratch->StoreArgument(), "--data-dir", dir.string()},
                                                  scratch->Environment());
        output->clear();
        char buf[4096];
        // The output is read to its end before the wait: a child that fills the pipe would block
        // on its write and never exit.
        for (ssize_t n; (n = ::read(child.out, buf, sizeof buf)) > 0;)
            output->append(buf, static_cast<size_t>(n));
        ::close(child.out);
        return server::testing::Wait(child.pid);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<ScratchDatabase> scratch = GetParam().scratch();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ruvi-audit-" + RandomHex(6));
};

TEST_P(LedgerAuditProgram, ExitsZeroOnACleanLedgerAndOneOnABrokenOne) {
    AuditWorld world;
    {
        // The block closes this store before the program opens the same database from its own
        // process.
        const auto store = scratch->Open();
        world = MakeAuditWorld(*store);
    }
    std::string output;
    EXPECT_EQ(Run(&output), 0) << output;
    EXPECT_TRUE(Holds(output, "ledger clean")) << output;
    {
        const auto store = scratch->Open();
        store->Database().Transact([&](Tx& tx) {
            // The status changes but the hold does not: 15000 is still held while no withdrawal is
            // pending.
            tx.Exec("UPDATE withdrawals SET status = 'rejected' WHERE id = $1", {world.pending});
        });
    }
    EXPECT_EQ(Run(&output), 1) << output;
    EXPECT_TRUE(Holds(output, "held withdrawals equal the pending ones: 1\n")) << output;
}

INSTANTIATE_TEST_SUITE_P(Databases, LedgerAuditOnEveryDatabase, testing::ValuesIn(StoreDatabases()),
                         StoreDatabaseName);
// Runs each case on each database, in a world made anew for every pair.
INSTANTIATE_TEST_SUITE_P(Databases, LedgerAuditBreach,
                         testing::Combine(testing::ValuesIn(StoreDatabases()),
                                          testing::ValuesIn(AuditCases())),
                         AuditCaseName);
INSTANTIATE_TEST_SUITE_P(Databases, LedgerAuditProgram, testing::ValuesIn(StoreDatabases()),
                         StoreDatabaseName);

} // namespace
