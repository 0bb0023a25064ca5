// A store that passes every call to the real one and counts the calls and the time they take,
// waits for the store's lock included: the load benchmark's view of what the store costs the
// server and how much of the run its one connection holds.
#pragma once

#include "store/store.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace load {

// Puts a decorator in front of a store it borrows: each override wraps the forwarded call in a
// lambda and hands it to one timing template, which adds to a call count and a nanosecond total
// picked by a Call value. Those two arrays of atomics are the only state that changes here, so
// calls from several threads can be counted at once. Of and Reset read and clear them by the same
// index. Several methods share a Call value, so a figure stands for a kind of work rather than for
// one method.
class TimedStore : public server::store::Store {
public:
    // The values index the counters and NAMES directly. CALLS has to stay last, because it is the
    // size of all three arrays.
    enum Call {
        ADD_USER,
        USER_BY_TOKEN,
        USER_BY_ID,
        BALANCE,
        APPLY,
        APPLIED,
        SLOTS,
        SLOT_BY_ID,
        JOURNAL,
        FORGET,
        JOURNALLED,
        ROUNDS,
        SETTLE,
        BARRED,
        SELF_EXCLUDED,
        CALLS
    };
    // Same order as Call. A value added there without a name here would leave a null pointer at
    // the end.
    static constexpr const char* NAMES[CALLS] = {
        "AddUser",    "UserByToken", "UserById", "Balance",     "Apply",
        "Applied",    "Slots",       "SlotById", "Journal",     "Forget",
        "Journalled", "Rounds",      "Settle",   "BarredSince", "SelfExcludedUntil"};

    explicit TimedStore(server::store::Store& inner) : inner_(inner) {}

    // Seconds are summed over threads and can exceed the time that passed: two threads that each
    // spend 3 s in the store at once give 6.
    struct Figure {
        uint64_t calls = 0;
        double seconds = 0;
    };
    // 1,500,000,000 ns reads as 1.5 s. The two loads are separate, so count and time surely belong
    // together only when no call is running.
    Figure Of(Call c) const { return {counts_[c].load(), static_cast<double>(nanos_[c].load()) / 1e9}; }
    // A call under way during the reset still adds its whole duration afterwards, the part before
    // the reset included.
    void Reset() {
        for (int c = 0; c < CALLS; ++c) {
            counts_[c] = 0;
            nanos_[c] = 0;
        }
    }

private:
    // The result is kept in a variable while the clock is read, so f must return a value, not
    // void.
    template <class F>
    auto Timed(Call c, F&& f) {
        const auto start = std::chrono::steady_clock::now();
        // An exception from the store leaves here, and that call is neither counted nor timed.
        auto result = f();
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // Relaxed order is enough: no addition is lost, and no other data is published through
        // these counters.
        counts_[c].fetch_add(1, std::memory_order_relaxed);
        nanos_[c].fetch_add(static_cast<uint64_t>(ns), std::memory_order_relaxed);
        return result;
    }

public:
    server::store::NewUser AddUser(const std::string& name, server::store::Minor balance,
                                   bool advancedDice) override {
        return Timed(ADD_USER, [&] { return inner_.AddUser(name, balance, advancedDice); });
    }
    std::optional<server::store::User> UserByToken(const std::string& token) override {
        return Timed(USER_BY_TOKEN, [&] { return inner_.UserByToken(token); });
    }
    // Revocations and the ended-sessions query count as USER_BY_TOKEN, so that figure is more than
    // token lookups.
    bool RevokeToken(const std::string& token) override {
        return Timed(USER_BY_TOKEN, [&] { return inner_.RevokeToken(token); });
    }
    int RevokeTokensOf(const std::string& userId) override {
        return Timed(USER_BY_TOKEN, [&] { return inner_.RevokeTokensOf(userId); });
    }
    server::store::EndedSessions SessionsEndedSince(int64_t sinceSeconds) override {
        return Timed(USER_BY_TOKEN, [&] { return inner_.SessionsEndedSince(sinceSeconds); });
    }
    std::optional<server::store::User> UserById(const std::string& id) override {
        return Timed(USER_BY_ID, [&] { return inner_.UserById(id); });
    }
    std::optional<server::store::Minor> Balance(const std::string& userId) override {
        return Timed(BALANCE, [&] { return inner_.Balance(userId); });
    }
    std::optional<server::store::Balances> BalancesOf(const std::string& userId) override {
        return Timed(BALANCE, [&] { return inner_.BalancesOf(userId); });
    }
    // Post, Apply and ChargeRoundFee share APPLY: one call of each makes 3. Calls the inner store
    // makes on itself do not pass through here and add nothing.
    server::store::MoveResult Post(const server::store::LedgerMove& move) override {
        return Timed(APPLY, [&] { return inner_.Post(move); });
    }
    bool Posted(const std::string& key) override {
        return Timed(APPLIED, [&] { return inner_.Posted(key); });
    }
    server::store::TransferResult Apply(const server::store::Transfer& transfer) override {
        return Timed(APPLY, [&] { return inner_.Apply(transfer); });
    }
    bool Applied(const std::string& room, const std::string& userId, const std::string& kind) override {
        return Timed(APPLIED, [&] { return inner_.Applied(room, userId, kind); });
    }
    std::vector<server::store::Slot> Slots() override {
        return Timed(SLOTS, [&] { return inner_.Slots(); });
    }
    std::optional<server::store::Slot> SlotById(const std::string& id) override {
        return Timed(SLOT_BY_ID, [&] { return inner_.SlotById(id); });
    }
    void Journal(const server::store::JournalEntry& entry) override {
        // The 0 is there only to give Timed a result to hold; it is dropped.
        Timed(JOURNAL, [&] {
            inner_.Journal(entry);
            return 0;
        });
    }
    void Forget(const std::string& roomId) override {
        Timed(FORGET, [&] {
            inner_.Forget(roomId);
            return 0;
        });
    }
    std::vector<server::store::JournalEntry> Journalled() override {
        return Timed(JOURNALLED, [&] { return inner_.Journalled(); });
    }
    server::store::TransferResult ChargeRoundFee(const server::store::Round& round, const std::string& userId,
                                                 server::store::Minor fee) override {
        return Timed(APPLY, [&] { return inner_.ChargeRoundFee(round, userId, fee); });
    }
    // Counted with the Journal writes, not under ROUNDS.
    bool StartRound(const server::store::JournalEntry& first) override {
        return Timed(JOURNAL, [&] { return inner_.StartRound(first); });
    }
    std::vector<std::string> RefundRound(const std::string& roomId, bool evenIfStarted) override {
        return Timed(ROUNDS, [&] { return inner_.RefundRound(roomId, evenIfStarted); });
    }
    std::vector<server::store::OpenRound> OpenRounds() override {
        return Timed(ROUNDS, [&] { return inner_.OpenRounds(); });
    }
    server::store::SettleResult Settle(const server::store::Settlement& settlement) override {
        return Timed(SETTLE, [&] { return inner_.Settle(settlement); });
    }
    std::vector<server::store::Barred> BarredSince(int64_t sinceSeconds) override {
        return Timed(BARRED, [&] { return inner_.BarredSince(sinceSeconds); });
    }
    std::optional<int64_t> SelfExcludedUntil(const std::string& userId) override {
        return Timed(SELF_EXCLUDED, [&] { return inner_.SelfExcludedUntil(userId); });
    }

    // Not owned: the wrapped store must outlive this object.
    server::store::Store& inner_;
    std::array<std::atomic<uint64_t>, CALLS> counts_{};
    std::array<std::atomic<uint64_t>, CALLS> nanos_{};
};

} // namespace load
