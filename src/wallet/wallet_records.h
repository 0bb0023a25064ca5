// The wallet's money as the app holds it: balances and history entries read once from the
// backend's replies into whole paise, and the look of an entry (sign, colour, status word),
// shared by the wallet's recent rows and the full history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/result.h"
#include "engine/ui/ui.h"

namespace Ruvi::UI {

struct WalletBalances {
    int64_t depositPaise = 0;
    int64_t winningsPaise = 0; // what can be withdrawn
    int64_t coins = 0;         // play coins, not money: shown apart, never added in

    int64_t TotalPaise() const { return depositPaise + winningsPaise; }
};

// The profile reply ("amount" = winnings, "depositAmount", "coins" at its top level). A missing
// or wrong-typed number reads as 0; a reply that is not a JSON object is an error.
engine::Result<WalletBalances> ReadBalances(const std::string& reply);

enum class EntryKind { Deposit, Withdrawal };
enum class EntryTone { Pending, Success, Rejected };

struct WalletEntry {
    EntryKind kind = EntryKind::Deposit;
    int64_t paise = 0;
    std::string status;    // lower case; "pending" when the reply had none
    std::string reference; // the method and the payment's reference, as the backend describes it
    std::string id;
    std::string date;                   // as received
    std::optional<int64_t> unixSeconds; // when the date parses
};

// The history reply's deposits and withdrawals in one list, newest first by date (entries
// whose date does not parse go last, in the order received). A reply with neither array falls
// back to its "data" list, typed by each entry's "type". Not JSON, or "success" false: an error.
engine::Result<std::vector<WalletEntry>> ReadHistory(const std::string& reply);

EntryTone ToneOf(const std::string& status);
// "+₹250.50" for a credited deposit, "-₹250.50" for a withdrawal that holds or took the money,
// "₹250.50" for a deposit still waiting and for anything rejected (no money moved).
std::string SignedAmount(const WalletEntry& entry);
// "Approved", "Pending", ...: the status with its first letter in upper case.
std::string StatusWord(const WalletEntry& entry);
const char* KindWord(EntryKind kind);
// The local date and time, or the text as received when it does not parse.
std::string EntryDate(const WalletEntry& entry);
engine::Color ToneColor(EntryTone tone);

// "Updated just now", "Updated 2 min ago", "Updated 3 h ago".
std::string UpdatedAgo(double seconds);

inline constexpr engine::Color PENDING_GREY = engine::Color::Rgb(0xa7a9b4);
inline constexpr engine::Color SUCCESS_GREEN = engine::Color::Rgb(0x4cd964);
inline constexpr engine::Color REJECTED_RED = engine::Color::Rgb(0xff5a5a);

} // namespace Ruvi::UI
