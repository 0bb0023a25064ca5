/*
 * Turns the backend's JSON replies into balances and history entries, and derives the text and
 * colour an entry is shown with. Reading is strict about the reply as a whole and lenient about
 * its fields: a body that is not a JSON object fails, while a missing amount becomes 0 and a
 * missing status "pending". Amounts become whole paise on the way in and are formatted only for
 * display. An entry's sign follows from its kind and from the tone ToneOf gives its status. No
 * state is kept between calls.
 */
#include "wallet/wallet_records.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/io/json.h"
#include "engine/io/text_format.h"

namespace Ruvi::UI {

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which the bytes of non-ASCII text can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A number member in paise; absent, wrong-typed or out of range reads as 0.
int64_t PaiseOf(const engine::JsonRecord& record, std::string_view key) {
    const engine::Json* member = record.Member(key);
    if (!member || !member->is_number()) return 0;
    // A member of 250.5 rupees becomes 25050 paise.
    return engine::PaiseFromRupees(member->get<double>()).value_or(0);
}

WalletEntry ReadEntry(const engine::JsonRecord& item, EntryKind kind) {
    WalletEntry e;
    e.kind = kind;
    e.paise = PaiseOf(item, "amount");
    e.status = Lower(item.String("status"));
    if (e.status.empty()) e.status = "pending";
    e.reference = item.String("description");
    e.id = item.String("_id", item.String("id"));
    e.date = item.String("date");
    // A date that does not parse leaves unixSeconds empty; the entry is still kept, sorts last and
    // shows its date text as received.
    if (auto at = engine::ParseIsoDateTime(e.date)) e.unixSeconds = at->unixSeconds;
    return e;
}

} // namespace

engine::Result<WalletBalances> ReadBalances(const std::string& reply) {
    auto tree = engine::ParseJson(reply);
    if (!tree) return engine::Fail(tree.error());
    if (!tree->is_object()) return engine::Fail("expected a JSON object");
    const engine::JsonRecord profile(*tree, "Profile");
    WalletBalances b;
    b.depositPaise = PaiseOf(profile, "depositAmount");
    b.winningsPaise = PaiseOf(profile, "amount");
    const engine::Json* coins = profile.Member("coins");
    // The clamp comes before the rounding because std::llround has no defined result for a value
    // that does not fit its return type; 1e15 fits easily.
    if (coins && coins->is_number()) b.coins = std::llround(std::clamp(coins->get<double>(), -1e15, 1e15));
    return b;
}

engine::Result<std::vector<WalletEntry>> ReadHistory(const std::string& reply) {
    auto tree = engine::ParseJson(reply);
    if (!tree) return engine::Fail(tree.error());
    if (!tree->is_object()) return engine::Fail("expected a JSON object");
    const engine::JsonRecord history(*tree, "History");
    // Only a "success" that is present and false is a failure; a reply without the member is read
    // on.
    if (history.Has("success") && !history.Bool("success")) return engine::Fail(history.String("message"));
    std::vector<WalletEntry> out;
    // One of the two arrays is enough to choose this form, and "data" is then not looked at.
    if (history.Has("deposits") || history.Has("withdrawals")) {
        for (const auto& item : history.Array("deposits"))
            if (item.IsObject()) out.push_back(ReadEntry(item, EntryKind::Deposit));
        for (const auto& item : history.Array("withdrawals"))
            if (item.IsObject()) out.push_back(ReadEntry(item, EntryKind::Withdrawal));
    } else {
        // Only the exact text "Deposit" gives a deposit; any other type, or none, is read as a
        // withdrawal.
        for (const auto& item : history.Array("data"))
            if (item.IsObject())
                out.push_back(ReadEntry(item, item.String("type") == "Deposit" ? EntryKind::Deposit
                                                                               : EntryKind::Withdrawal));
    }
    // One list by date, whichever array an entry came from.
    std::stable_sort(out.begin(), out.end(), [](const WalletEntry& a, const WalletEntry& b) {
        // Dated entries go before undated ones. Two undated entries compare as 0 > 0, so neither
        // comes first and the stable sort leaves them in reading order.
        if (a.unixSeconds.has_value() != b.unixSeconds.has_value()) return a.unixSeconds.has_value();
        return a.unixSeconds.value_or(0) > b.unixSeconds.value_or(0);
    });
    return out;
}

EntryTone ToneOf(const std::string& status) {
    static const char* const SUCCESS[] = {"approved", "credited", "completed", "success", "paid"};
    static const char* const REJECTED[] = {"rejected", "failed", "declined", "cancelled", "canceled"};
    // Lowered here too, so the words also match for a caller whose status did not come through
    // ReadEntry.
    const std::string s = Lower(status);
    for (const char* word : SUCCESS)
        if (s == word) return EntryTone::Success;
    for (const char* word : REJECTED)
        if (s == word) return EntryTone::Rejected;
    // "pending", "processing" and any word the app does not know yet: not settled.
    return EntryTone::Pending;
}

std::string SignedAmount(const WalletEntry& entry) {
    const std::string amount = engine::FormatRupees(entry.paise);
    const EntryTone tone = ToneOf(entry.status);
    // Tested before the kind, so that a rejected withdrawal gets no minus.
    if (tone == EntryTone::Rejected) return amount;
    if (entry.kind == EntryKind::Withdrawal) return "-" + amount;
    return tone == EntryTone::Success ? "+" + amount : amount;
}

std::string StatusWord(const WalletEntry& entry) {
    std::string word = entry.status.empty() ? "pending" : entry.status;
    // Indexing the first letter relies on the line above, which replaces an empty status, the
    // default of a WalletEntry.
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

const char* KindWord(EntryKind kind) {
    return kind == EntryKind::Deposit ? "Deposit" : "Withdrawal";
}

std::string EntryDate(const WalletEntry& entry) {
    return entry.unixSeconds ? engine::FormatLocalDateTime(*entry.unixSeconds) : entry.date;
}

engine::Color ToneColor(EntryTone tone) {
    switch (tone) {
    case EntryTone::Success:
        return SUCCESS_GREEN;
    case EntryTone::Rejected:
        return REJECTED_RED;
    case EntryTone::Pending:
        break;
    }
    return PENDING_GREY;
}

std::string UpdatedAgo(double seconds) {
    // Written as a negation so that NaN and negative ages also end here and never reach the casts
    // below.
    if (!(seconds >= 60)) return "Updated just now";
    // The casts drop the fraction: 3599 seconds gives 59 min, 7300 seconds gives 2 h.
    if (seconds < 3600) return "Updated " + std::to_string(static_cast<int>(seconds / 60)) + " min ago";
    return "Updated " + std::to_string(static_cast<int>(seconds / 3600)) + " h ago";
}

} // namespace Ruvi::UI
