// A ruvi-server process killed (SIGKILL) in the middle of a run of deposit approvals, on each
// database: after it, every approval it reported is kept, none is applied twice, the ledger
// adds up, and running the same approvals again credits only those it had not reached.
#include "child_process.h"
#include "store_databases.h"
#include "wallet_ledger_check.h"

#include "store/wallet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace server::store;

using server::testing::Child;
using server::testing::Spawn;

// The whole lines the child has written, read until `enough` says stop or the output ends.
std::vector<std::string> ReadLines(int fd,
                                   const std::function<bool(const std::vector<std::string>&)>& enough) {
    std::vector<std::string> lines;
    std::string partial;
    char buf[4096];
    while (!enough(lines)) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        partial.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
            lines.push_back(partial.substr(0, end));
    }
    return lines;
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The deposit id of an "approved" report line, or empty.
std::string ApprovedId(const std::string& line) {
    const std::string prefix = "deposit ";
    const size_t end = line.find(" approved: ");
    if (line.rfind(prefix, 0) != 0 || end == std::string::npos) return "";
    return line.substr(prefix.size(), end - prefix.size());
}

class WalletCrash : public testing::TestWithParam<StoreDatabase> {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir);
        const auto store = database->Open();
        Wallet wallet(store->Database());
        for (int i = 0; i < DEPOSITS; ++i) {
            const std::string user = store->AddUser("player" + std::to_string(i), 0, false).user.id;
            ASSERT_EQ(PlayLimits(store->Database()).ConfirmAdult(user), PlayLimitResult::Done);
            Deposit d;
            ASSERT_EQ(wallet.CreateDeposit({user, "upi", 1000 + 37 * i, "utr" + std::to_string(i), ""}, &d),
                      WalletResult::Done);
            deposits.push_back(d);
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Approves every deposit in a fresh order in a child process and kills it with SIGKILL once
    // it has reported `killAfter` new approvals (never when 0). Returns the ids it reported.
    std::set<std::string> RunApprovals(std::mt19937& random, int killAfter, int* exitStatus) {
        std::vector<std::string> args = {RUVI_SERVER_PATH, "admin", "deposit", "approve"};
        std::vector<Deposit> order = deposits;
        std::shuffle(order.begin(), order.end(), random);
        for (const Deposit& d : order)
            args.push_back(d.id);
        args.insert(args.end(), {"--store", database->StoreArgument(), "--data-dir", dir.string()});
        const Child child = Spawn(args, database->Environment());
        std::set<std::string> reported;
        const auto lines = ReadLines(child.out, [&](const std::vector<std::string>& seen) {
            reported.clear();
            for (const std::string& line : seen)
                if (const std::string id = ApprovedId(line); !id.empty()) reported.insert(id);
            return killAfter > 0 && static_cast<int>(reported.size()) >= killAfter;
        });
        if (killAfter > 0) ::kill(child.pid, SIGKILL);
        *exitStatus = Wait(child.pid);
        ::close(child.out);
        return reported;
    }

    // What the store says after a restart: which deposits are approved, and checks that money
    // and statuses agree.
    std::set<std::string> CheckAfterRestart() {
        const auto store = database->Open();
        Wallet wallet(store->Database());
        const LedgerCheck ledger = CheckLedger(store->Database());
        EXPECT_EQ(ledger.sum, 0);
        EXPECT_EQ(ledger.accountsOff, 0);
        EXPECT_EQ(ledger.negativeUsers, 0);
        EXPECT_EQ(ledger.breaches, 0) << ledger;
        std::set<std::string> approved;
        for (const Deposit& d : deposits) {
            const auto now = wallet.DepositById(d.id);
            const bool credited = store->Posted("deposit:" + d.id + ":approve");
            EXPECT_EQ(now->status == "approved", credited) << d.id;
            EXPECT_EQ(store->BalancesOf(d.userId)->deposit, credited ? d.amount : 0) << d.id;
            if (credited) approved.insert(d.id);
        }
        return approved;
    }

    static constexpr int DEPOSITS = 120;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ruvi-crash-" + RandomHex(6));
    std::unique_ptr<ScratchDatabase> database = GetParam().scratch();
    std::vector<Deposit> deposits;
};

TEST_P(WalletCrash, AKilledApprovalRunKeepsWhatItReportedAndARerunCreditsOnlyTheRest) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::set<std::string> approvedSoFar;
    // Each run is killed after reporting a random number of approvals it had not done before.
    for (int round = 0; round < 3; ++round) {
        const int fresh = std::uniform_int_distribution<int>(1, DEPOSITS / 6)(random);
        int status = 0;
        const auto reported = RunApprovals(random, fresh, &status);
        EXPECT_EQ(status, 128 + SIGKILL) << "round " << round;
        ASSERT_GE(static_cast<int>(reported.size()), fresh) << "round " << round;
        const auto approved = CheckAfterRestart();
        for (const std::string& id : reported)
            EXPECT_TRUE(approved.count(id)) << "reported but lost: " << id;
        for (const std::string& id : approvedSoFar)
            EXPECT_TRUE(approved.count(id)) << "approved earlier, lost now: " << id;
        EXPECT_LT(approved.size(), deposits.size()) << "the kill came after the last approval";
        std::cout << "round " << round << ": killed after " << reported.size() << " reported, "
                  << approved.size() - approvedSoFar.size() << " committed\n";
        approvedSoFar = approved;
    }

    // A run to the end: it credits the others and says of the earlier ones that nothing changed.
    int status = -1;
    const auto reported = RunApprovals(random, 0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reported.size(), deposits.size() - approvedSoFar.size());
    for (const std::string& id : reported)
        EXPECT_FALSE(approvedSoFar.count(id)) << "approved twice: " << id;
    EXPECT_EQ(CheckAfterRestart().size(), deposits.size());
}

INSTANTIATE_TEST_SUITE_P(Databases, WalletCrash, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

} // namespace
