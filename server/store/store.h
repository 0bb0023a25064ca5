// What the game server keeps across restarts: users and their tokens, balances with the ledger
// that moves money, the slots (tables) players pick, and the journal of running matches. One
// interface, so that another database can stand behind the same server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server::store {

// Money inside the server is integer minor units (paise); the wire shows rupees.
using Minor = int64_t;

struct User {
    std::string id;
    std::string name;
    bool advancedDice = false;
};

struct NewUser {
    User user;
    std::string token; // shown once: only its hash is kept
};

struct Slot {
    std::string id;
    std::string gameMode; // the mode text: classic, onetoken, mania, timer (they combine)
    int players = 2;
    Minor entryFee = 0;
    std::vector<Minor> prizes; // per finishing place, first place first
    int durationSeconds = 0;   // a timer match's clock; 0 when the mode has none
    Minor PrizePool() const {
        Minor sum = 0;
        for (Minor p : prizes)
            sum += p;
        return sum;
    }
};

// A fee, refund or prize: the key (room, user, kind) makes it happen at most once.
struct Transfer {
    std::string room;
    std::string userId;
    std::string kind; // "fee", "refund", "prize"
    Minor amount = 0; // added to the balance: a fee is negative
};

enum class TransferResult { Applied, AlreadyApplied, InsufficientBalance, UnknownUser };

struct JournalEntry {
    std::string roomId;
    std::string state; // the room's own serialisation
};

class Store {
public:
    virtual ~Store() = default;

    virtual NewUser AddUser(const std::string& name, Minor balance, bool advancedDice) = 0;
    virtual std::optional<User> UserByToken(const std::string& token) = 0;
    virtual std::optional<User> UserById(const std::string& id) = 0;
    virtual std::optional<Minor> Balance(const std::string& userId) = 0;
    // Balance and ledger change in one transaction; a key seen before changes nothing.
    virtual TransferResult Apply(const Transfer& transfer) = 0;
    virtual bool Applied(const std::string& room, const std::string& userId, const std::string& kind) = 0;

    virtual std::vector<Slot> Slots() = 0;
    virtual std::optional<Slot> SlotById(const std::string& id) = 0;

    virtual void Journal(const JournalEntry& entry) = 0;
    virtual void Forget(const std::string& roomId) = 0;
    virtual std::vector<JournalEntry> Journalled() = 0;
};

// SHA-256 of the token in lower-case hex: what the users table keeps.
std::string HashToken(const std::string& token);
// 32 random bytes from the system's strong generator as lower-case hex.
std::string RandomHex(size_t bytes);

} // namespace server::store
