/*
 * Serves the members' money calls over the SQL wallet: payment methods, deposits, withdrawals,
 * their history and identity proofs, and the wallet's part of a profile. AddWalletRoutes opens one
 * Wallet that its handlers share. A deposit or withdrawal passes the operator's closures first,
 * then the checks of its body, then the store, whose WalletResult is turned into an HTTP answer.
 * Amounts are whole paise inside and become rupees only in JSON and messages. A picture is written
 * before the database row that names it, and removed again unless the store accepts that row.
 */
#include "backend/wallet_routes.h"

#include "backend/multipart.h"
#include "backend/routes.h"
#include "store/proof_files.h"
#include "store/sql_store.h"
#include "store/wallet.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <regex>
#include <string_view>

namespace server::backend {

namespace {

using store::Minor;
using store::WalletResult;

// The most one deposit or withdrawal may be for: one crore rupees.
constexpr Minor MAX_AMOUNT = 10'000'000'00;

// "₹5,000" the way the app writes its own limits.
std::string RupeesText(Minor paise) {
    // Commas go in from the right, so the positions still to come do not shift: 123456705 paise
    // gives "1234567", then "1234,567", then "1,234,567", and the remaining 5 paise make it
    // "₹1,234,567.05". Whole rupees get no decimals. Expects an amount that is not negative.
    std::string digits = std::to_string(paise / 100);
    // A signed index, because it has to fall to zero or below to end the loop; an unsigned one
    // would wrap around.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    if (paise % 100 != 0) {
        const Minor p = paise % 100;
        digits += (p < 10 ? ".0" : ".") + std::to_string(p);
    }
    return "₹" + digits;
}

// Takes seconds, not milliseconds: 0 gives "1970-01-01T00:00:00Z". gmtime_r fills the local tm
// instead of a buffer shared between threads.
std::string IsoUtc(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string Trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    // A text of blanks only must leave here, since substr would throw when started at npos. Past
    // this line there is a character to keep, so the search from the end finds one too.
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// Rupees as a JSON number's text ("250", "99.5", "1.25e2") to paise, digit by digit: no double
// stands between the client's digits and the ledger, so "99.999999" is refused, never ₹100.00.
// Zeros after the last paisa are no decimals ("10.500" is ₹10.50).
enum class AmountProblem { None, NotAboveZero, TooPrecise, TooLarge };
// paise is 0 whenever problem is not None, so look at problem before using the amount.
struct AmountRead {
    Minor paise = 0;
    AmountProblem problem = AmountProblem::None;
};

// Collects the digits without their point and keeps the point's position apart, so an exponent
// only moves that position. "1.25e2" becomes digits "125" with the point after 1, then after 3,
// which is 12500 paise.
AmountRead RupeesFromText(std::string_view text) {
    const auto fail = [](AmountProblem p) { return AmountRead{0, p}; };
    size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    std::string digits;
    // Appends to the same digits for the whole part and for the decimals. The count it returns is
    // what tells a missing part, as in "5.", from one that is there.
    auto readDigits = [&] {
        const size_t from = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            digits += text[at++];
        return at - from;
    };
    // A malformed text is reported as NotAboveZero, since the message for that problem also says
    // what a proper amount looks like.
    if (readDigits() == 0) return fail(AmountProblem::NotAboveZero);
    // `point`: how many of `digits` stand before the decimal point.
    long point = static_cast<long>(digits.size());
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (readDigits() == 0) return fail(AmountProblem::NotAboveZero);
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool down = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        // Capped after every digit, so that even a very long exponent cannot overflow; the largest
        // value in between is 10,000,009.
        long exponent = 0;
        const size_t from = at;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
            exponent = std::min(exponent * 10 + (text[at] - '0'), 1'000'000L); // far past any amount
        if (at == from) return fail(AmountProblem::NotAboveZero);
        point += down ? -exponent : exponent;
    }
    // Anything left over after the number makes the whole text invalid.
    if (at != text.size()) return fail(AmountProblem::NotAboveZero);
    // For zeros only, the search returns npos and min turns it into the full length, so that all
    // of them go. Each zero removed also moves the point: "0.05" is "005" with the point at 1,
    // then "5" with the point at -1, which is 5 paise.
    const size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, lead);
    point -= static_cast<long>(lead);
    // Zeros at the end go without moving the point, so they no longer count as decimals below:
    // "10.500" becomes "105" with the point at 2, which has one decimal.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    // No digits left means the amount was zero. This has to follow the stripping, so that "0.00"
    // is caught like "0".
    if (digits.empty() || negative) return fail(AmountProblem::NotAboveZero);
    if (static_cast<long>(digits.size()) - point > 2) return fail(AmountProblem::TooPrecise);
    // Now digits × 10^(point + 2 - size) paise, a whole number of point + 2 digits.
    if (point + 2 > 12) return fail(AmountProblem::TooLarge);
    // The two checks above leave at most 12 digits, so the loops stay below 10^12 and the exact
    // limit can be compared afterwards.
    Minor paise = 0;
    for (const char c : digits)
        paise = paise * 10 + (c - '0');
    // Puts back the zeros stripped above and those the exponent or the step to paise adds: "250"
    // is "25" with the point at 3, so three more zeros make 25000.
    for (long k = static_cast<long>(digits.size()); k < point + 2; ++k)
        paise *= 10;
    if (paise > MAX_AMOUNT) return fail(AmountProblem::TooLarge);
    return {paise, AmountProblem::None};
}

// An amount of rupees in the body as paise: a JSON number above 0 with at most two decimals.
Minor AmountOf(const Call& call, const std::string& key) {
    const Json& body = call.Body();
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) throw HttpError(400, "\"" + key + "\" is missing");
    if (!it->is_number()) throw HttpError(400, "\"" + key + "\" must be a number of rupees");
    // Takes the number as the client wrote it, found by its JSON pointer ("/amount"), because the
    // parsed value of 99.5 would already be a double. When there is no such text, the amount is
    // refused like one that is not above zero.
    const auto text = call.NumberText("/" + key);
    const AmountRead read = text ? RupeesFromText(*text) : AmountRead{0, AmountProblem::NotAboveZero};
    switch (read.problem) {
    case AmountProblem::None:
        return read.paise;
    case AmountProblem::TooPrecise:
        throw HttpError(400, "Amounts have at most two decimals");
    case AmountProblem::TooLarge:
        throw HttpError(400, "\"" + key + "\" is too large");
    case AmountProblem::NotAboveZero:
        break;
    }
    // Reached only for NotAboveZero; the other cases have returned or thrown.
    throw HttpError(400, "\"" + key + "\" must be an amount of rupees above 0 with at most two decimals");
}

// Standard Base64 with padding and nothing else (no line breaks, no URL alphabet).
std::optional<std::string> DecodeBase64(const std::string& text) {
    // Every group has four characters, so any other length is refused at once, and the loop can
    // read four at a time.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    // "=" gets -1 like any other foreign character, so padding is accepted only where the count
    // below expects it.
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may be padded, and a "=" in third place counts only when the fourth
        // is one too. "ab=c" therefore has no padding, and its "=" is refused by the look-up.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        int v[4];
        for (int k = 0; k < 4 - pad; ++k)
            if ((v[k] = value(text[i + static_cast<size_t>(k)])) < 0) return std::nullopt;
        for (int k = 4 - pad; k < 4; ++k)
            v[k] = 0;
        // Four values of 6 bits make 24 bits, which are three bytes. "TWE=" is 19, 22 and 4, or
        // 0x4D6100; with one padding character the first two bytes are kept, "Ma".
        const uint32_t n =
            (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out += static_cast<char>(n >> 16);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

// A payment reference as banks and UPI apps print it: 6 to 40 letters and digits, maybe grouped
// by spaces or dashes, and not only zeros. What the player typed is kept for display; the wallet
// compares references in their canonical form (store::CanonicalReference).
std::string ReferenceOf(const Json& details) {
    // Expects an object, which CreateDeposit has checked before it calls this.
    const auto it = details.find("transactionId");
    if (it == details.end() || it->is_null())
        throw HttpError(400, "\"paymentDetails.transactionId\" is missing");
    if (!it->is_string()) throw HttpError(400, "\"paymentDetails.transactionId\" must be a text");
    const std::string ref = Trimmed(it->get<std::string>());
    // Counts digits as well as letters, but no separators: "1234-5678 9012" has 12. The limit of
    // 64 is on the whole text, so 40 letters leave room for at most 24 dashes and spaces.
    size_t letters = 0;
    bool plain = ref.size() <= 64;
    // Read as unsigned char because isalnum is undefined for negative values, which bytes above
    // 0x7F can have in a plain char.
    for (const unsigned char c : ref) {
        if (std::isalnum(c))
            ++letters;
        else if (c != '-' && c != ' ')
            plain = false;
    }
    if (!plain || letters < 6 || letters > 40 || store::CanonicalReference(ref).empty())
        throw HttpError(400,
                        "Enter the transaction ID (UTR) as your bank shows it: 6 to 40 letters or digits");
    return ref;
}

// What the operator has closed in the settings file (backend.json) is closed here, whatever the
// app shows: a maintenance refuses new deposits, and closed withdrawals refuse every request.
void RefuseDuringMaintenance(BackendContext& context) {
    // Without settings, or without the flag, deposits stay open.
    if (!context.settings || !context.settings->Flag({"maintenance", "enabled"}, false)) return;
    const std::string message = context.settings->Text({"maintenance", "message"});
    throw HttpError(503, message.empty() ? "Ruvi is down for maintenance. Please try again later." : message);
}

// Why withdrawals are closed now, or nothing when they are open.
std::optional<std::string> WithdrawalsClosed(BackendContext& context) {
    // The default is the reverse of the maintenance flag's: a missing flag means that withdrawals
    // are open. The reason is returned, not thrown, because the profile shows it as well. It is
    // never empty, which WalletProfileMembers relies on.
    if (!context.settings || context.settings->Flag({"withdrawals", "enabled"}, true)) return std::nullopt;
    const std::string warning = context.settings->Text({"withdrawals", "warning"});
    return warning.empty() ? "Withdrawals are closed right now. Please try again later." : warning;
}

void RefuseWhileWithdrawalsClosed(BackendContext& context) {
    if (const auto why = WithdrawalsClosed(context)) throw HttpError(403, *why);
}

// A suspended or banned player's refusal, in the words of the sign-in screen.
[[noreturn]] void RefuseClosedAccount(BackendContext& context, const std::string& userId) {
    // Called once the store has refused with AccountClosed. When no profile can be read, or it
    // says Active, the general refusal at the end is used. Every path throws, so the callers'
    // cases need no break after it.
    const auto profile =
        context.accounts ? context.accounts->ProfileOf(userId, context.NowSeconds()) : std::nullopt;
    if (profile && profile->status != store::AccountStatus::Active)
        throw HttpError(403, BanMessage(profile->status, profile->statusReason));
    throw HttpError(403, "This account cannot add or withdraw money. Contact support.");
}

// The payout detail the method asks for, checked by its kind; what is kept of the details.
Json PayoutDetails(const Json& body, const store::WithdrawMethod& method) {
    const auto it = body.find("details");
    if (it == body.end() || it->is_null()) throw HttpError(400, "\"details\" is missing");
    if (!it->is_object()) throw HttpError(400, "\"details\" must be an object");
    if (it->size() > 4) throw HttpError(400, "\"details\" has too many members");
    // Only the method's first detail is asked for and checked. The result holds that single
    // member, so anything else the client put into "details" is not kept.
    const std::string& name = method.details.at(0);
    const auto value = it->find(name);
    if (value == it->end() || !value->is_string())
        throw HttpError(400, "Enter your " + name + " for " + method.name);
    const std::string detail = Trimmed(value->get<std::string>());
    // A kind other than "upi" or "bank" is checked by this length alone.
    if (detail.empty() || detail.size() > 128)
        throw HttpError(400, "Enter your " + name + " for " + method.name);
    if (method.detailKind == "upi") {
        // The UPI ID must be the whole text, hence regex_match; the bank details below are
        // searched for inside a free text. The patterns are static so that they are built once and
        // not at every request.
        static const std::regex UPI_ID("[A-Za-z0-9._-]{2,64}@[A-Za-z][A-Za-z0-9]{1,31}");
        if (!std::regex_match(detail, UPI_ID))
            throw HttpError(400, "That is not a UPI ID: it looks like name@bank");
    } else if (method.detailKind == "bank") {
        // The parts around the digits stop a longer run from matching by a piece of itself: 20
        // digits in a row hold no account number. "123456789 SBIN0001234" passes both tests, and
        // the code's own 7 digits are too few to be taken for an account.
        static const std::regex ACCOUNT("(^|[^0-9])[0-9]{9,18}([^0-9]|$)");
        static const std::regex IFSC("(^|[^A-Za-z0-9])[A-Za-z]{4}0[A-Za-z0-9]{6}([^A-Za-z0-9]|$)");
        if (!std::regex_search(detail, ACCOUNT) || !std::regex_search(detail, IFSC))
            throw HttpError(
                400, "Enter the account number (9 to 18 digits) and the IFSC code (such as SBIN0001234)");
    }
    return Json{{name, detail}};
}

// Has the same members as WithdrawalJson, so that History can put both kinds into one list and the
// client can tell them apart by "type".
Json DepositJson(const store::Deposit& d) {
    return Json{{"_id", d.id},
                {"id", d.id},
                {"type", "Deposit"},
                {"amount", RupeesJson(d.amount)},
                {"status", d.status},
                {"date", IsoUtc(d.createdAt)},
                {"description", d.methodName + " " + d.reference}};
}

// Only "paid" is renamed; every other status goes out as it is stored.
Json WithdrawalJson(const store::Withdrawal& w) {
    // The app colours "completed" as a success; a paid withdrawal is one.
    return Json{{"_id", w.id},
                {"id", w.id},
                {"type", "Withdrawal"},
                {"amount", RupeesJson(w.amount)},
                {"status", w.status == "paid" ? "completed" : w.status},
                {"date", IsoUtc(w.createdAt)},
                {"description", w.methodName}};
}

Json LimitJson(Minor min, Minor max) {
    return Json{{"min", RupeesJson(min)}, {"max", RupeesJson(max)}};
}

// Payment details that are not set are left out and not sent empty. The bank details depend on the
// account number alone: without it, the bank's name and code are not sent either.
Json DepositMethodJson(const store::DepositMethod& m) {
    Json account{{"instructions", m.instructions}};
    if (!m.upiId.empty()) account["upiId"] = m.upiId;
    if (!m.qrCode.empty()) account["qrCode"] = m.qrCode;
    if (!m.accountNumber.empty())
        account["bankDetails"] = Json{{"bankName", m.bankName},
                                      {"accountNumber", m.accountNumber},
                                      {"ifscCode", m.ifscCode},
                                      {"accountName", m.accountName}};
    return Json{{"_id", m.id},
                {"methodName", m.name},
                {"charge", RupeesJson(m.chargeHundredths)},
                {"chargeType", m.chargeType},
                {"depositLimit", LimitJson(m.minAmount, m.maxAmount)},
                {"description", m.description},
                {"adminAccountDetails", account},
                {"isActive", true}};
}

// The first name listed here is the key under which PayoutDetails looks for the value in the
// withdrawal request.
Json WithdrawMethodJson(const store::WithdrawMethod& m) {
    Json userData = Json::array();
    for (const std::string& name : m.details)
        userData.push_back(Json{{"name", name}});
    return Json{{"_id", m.id},
                {"methodName", m.name},
                {"charge", RupeesJson(m.chargeHundredths)},
                {"withdrawalLimit", LimitJson(m.minAmount, m.maxAmount)},
                {"userData", userData},
                {"isActive", true}};
}

// A picture written before the row that names it: removed again when no row came to (a
// refusal, or the store failing), so that no file is left that nothing points to.
class StoredFile {
public:
    // Without bytes nothing is saved and the name stays empty. name is declared before files_ and
    // so is initialised first; that is why Save is called on the parameter and not on the member.
    StoredFile(store::ProofFiles& files, const std::string& bytes, store::ImageType type)
        : name(bytes.empty() ? "" : files.Save(bytes, type)), files_(files) {}
    // Also runs when a refusal is thrown after the file was written, which is how the routes below
    // clean up without a step of their own.
    ~StoredFile() {
        if (!kept_ && !name.empty()) files_.Remove(name);
    }
    // A copy would have its own kept_ flag and could remove a file that the other object has kept.
    StoredFile(const StoredFile&) = delete;
    StoredFile& operator=(const StoredFile&) = delete;
    // Call it only once the store has accepted the row. It is const, with kept_ mutable, because
    // the routes hold their StoredFile as a const object.
    void Keep() const { kept_ = true; }

    const std::string name; // empty when there was no picture

private:
    store::ProofFiles& files_;
    mutable bool kept_ = false;
};

// What the handlers share: the ledger and two separate stores for pictures. It owns all three, and
// they live as long as a handler holds the shared_ptr.
struct Wallet {
    std::unique_ptr<store::Wallet> store;
    std::unique_ptr<store::ProofFiles> identityProofs;
    std::unique_ptr<store::ProofFiles> paymentProofs;
};

std::shared_ptr<Wallet> OpenWallet(BackendContext& context) {
    auto* sql = dynamic_cast<store::SqlStore*>(context.store);
    // Both are needed, the database for the rows and the directory for the pictures. Null tells
    // AddWalletRoutes to register nothing.
    if (!sql || context.dataDir.empty()) return nullptr;
    auto w = std::make_shared<Wallet>();
    // The wallet gets the context's clock, cut down from milliseconds to seconds. The lambda keeps
    // a reference, so the context must outlive the wallet.
    w->store =
        std::make_unique<store::Wallet>(sql->Database(), [&context] { return context.NowMs() / 1000; });
    w->identityProofs = std::make_unique<store::ProofFiles>(store::IdentityProofFolder(context.dataDir));
    w->paymentProofs = std::make_unique<store::ProofFiles>(store::PaymentProofFolder(context.dataDir));
    return w;
}

Response Ok(Json body) {
    return Response::FromJson(body);
}

Response Methods(Json methods) {
    return Ok(Json{{"success", true}, {"message", "OK"}, {"methods", std::move(methods)}});
}

// All checks of the body come before the picture is written and the store is asked, so a request
// refused by them leaves neither a file nor a row. Done is the only result that reaches the
// success answer at the end.
Response CreateDeposit(Wallet& wallet, BackendContext& context, const Call& call) {
    RefuseDuringMaintenance(context);
    const Json& body = call.Body();
    const std::string methodId = call.String("depositMethodId", 64);
    const Minor amount = AmountOf(call, "amount");
    const auto details = body.find("paymentDetails");
    if (details == body.end() || details->is_null()) throw HttpError(400, "\"paymentDetails\" is missing");
    if (!details->is_object()) throw HttpError(400, "\"paymentDetails\" must be an object");
    const std::string reference = ReferenceOf(*details);
    std::string proof;
    store::ImageType proofType = store::ImageType::None;
    if (const auto image = details->find("proofImage"); image != details->end() && !image->is_null()) {
        if (!image->is_string()) throw HttpError(400, "\"paymentDetails.proofImage\" must be a text");
        const std::string& text = image->get_ref<const std::string&>();
        // The length of the largest picture in Base64, with its last group filled up: 10 bytes
        // would take (10 + 2) / 3 * 4 = 16 characters. It is checked before decoding, so that no
        // memory is spent on an oversized text.
        if (text.size() > (MAX_PROOF_BYTES + 2) / 3 * 4)
            throw HttpError(413,
                            "The screenshot is larger than " + std::to_string(MAX_PROOF_BYTES >> 20) + " MB");
        const auto bytes = DecodeBase64(text);
        if (!bytes) throw HttpError(400, "\"paymentDetails.proofImage\" must be Base64");
        proofType = store::SniffImage(*bytes);
        if (proofType == store::ImageType::None)
            throw HttpError(415, "The screenshot must be a PNG or JPEG picture");
        proof = *bytes;
    }
    // Looked up here for the name and the limits the messages quote; whether the amount fits them
    // is the store's answer. The list has to stay in scope, because method is an iterator into it.
    const auto methods = wallet.store->DepositMethods();
    const auto method =
        std::find_if(methods.begin(), methods.end(), [&](const auto& m) { return m.id == methodId; });
    if (method == methods.end()) throw HttpError(400, "Unknown deposit method");

    // From here on the picture is on disk, if there is one, and every way out except a Done result
    // removes it.
    const StoredFile proofFile(*wallet.paymentProofs, proof, proofType);
    store::Deposit made;
    store::DepositBar bar;
    const WalletResult result =
        wallet.store->CreateDeposit({call.userId, methodId, amount, reference, proofFile.name}, &made, &bar);
    // Directly after the row is made, so that nothing that fails later can remove a picture the
    // row already names.
    if (result == WalletResult::Done) proofFile.Keep();
    switch (result) {
    case WalletResult::Done:
        break;
    case WalletResult::BelowMinimum:
        throw HttpError(400, "Minimum deposit for " + method->name + " is " + RupeesText(method->minAmount));
    case WalletResult::AboveMaximum:
        throw HttpError(400, "Maximum deposit for " + method->name + " is " + RupeesText(method->maxAmount));
    case WalletResult::DuplicateReference:
        throw HttpError(409, "This payment reference was already used");
    case WalletResult::BadReference:
        throw HttpError(400,
                        "Enter the transaction ID (UTR) as your bank shows it: 6 to 40 letters or digits");
    case WalletResult::AccountClosed:
        RefuseClosedAccount(context, call.userId);
    case WalletResult::TooManyPending:
        throw HttpError(429, "You have " + std::to_string(store::MAX_PENDING_DEPOSITS) +
                                 " deposits waiting for approval; wait until they are checked");
    case WalletResult::UnknownMethod:
        throw HttpError(400, "Unknown deposit method");
    case WalletResult::PlayBarred:
        // The one refusal that is returned and not thrown, since PlayBarResponse builds the whole
        // answer from bar. The picture is removed here too, when the function is left.
        return PlayBarResponse(bar);
    default:
        throw HttpError(400, std::string("Deposit refused: ") + store::ToString(result));
    }
    context.Log("[Wallet] deposit " + made.id + " of " + RupeesText(amount) + " by " + call.userId + " via " +
                method->name + " waits for approval");
    return Ok(Json{{"success", true},
                   {"message", "Deposit submitted. It is credited once the payment is checked."},
                   {"transaction", DepositJson(made)}});
}

// The method is fetched before the details are read, because it decides which detail is asked for
// and how it is checked. Balance, limits and identity are left to the store, whose result is put
// into words here.
Response RequestWithdrawal(Wallet& wallet, BackendContext& context, const Call& call) {
    RefuseWhileWithdrawalsClosed(context);
    const Json& body = call.Body();
    const Minor amount = AmountOf(call, "amount");
    const std::string methodId = call.String("methodId", 64);
    const auto method = wallet.store->WithdrawMethodById(methodId);
    if (!method) throw HttpError(400, "Unknown withdrawal method");
    const Json details = PayoutDetails(body, *method);
    store::Withdrawal made;
    // What goes into the store is the JSON text of the one checked detail, not the client's own
    // object.
    const WalletResult result =
        wallet.store->RequestWithdrawal({call.userId, methodId, amount, details.dump()}, &made);
    switch (result) {
    case WalletResult::Done:
        break;
    case WalletResult::InsufficientWinnings: {
        // Read only for the message, after the store has refused; a player without balances is
        // told ₹0.
        const auto balances = context.store->BalancesOf(call.userId);
        throw HttpError(400, "Insufficient winning balance. Available: " +
                                 RupeesText(balances ? balances->winnings : 0));
    }
    case WalletResult::BelowMinimum:
        throw HttpError(400,
                        "Minimum withdrawal for " + method->name + " is " + RupeesText(method->minAmount));
    case WalletResult::AboveMaximum:
        throw HttpError(400,
                        "Maximum withdrawal for " + method->name + " is " + RupeesText(method->maxAmount));
    case WalletResult::TooManyPending:
        // The words come from WithdrawalStatusOf, which the profile uses too, so both give the
        // same reason.
        throw HttpError(409, wallet.store->WithdrawalStatusOf(call.userId).warning);
    case WalletResult::IdentityNotVerified:
        throw HttpError(403, "Verify your identity before your first withdrawal");
    case WalletResult::AccountClosed:
        RefuseClosedAccount(context, call.userId);
    default:
        throw HttpError(400, std::string("Withdrawal refused: ") + store::ToString(result));
    }
    context.Log("[Wallet] withdrawal " + made.id + " of " + RupeesText(amount) + " by " + call.userId +
                " via " + method->name + " held from the winnings");
    return Ok(Json{{"success", true},
                   {"message", "Withdrawal requested. It is paid out once it is checked."},
                   {"transaction", WithdrawalJson(made)}});
}

// Builds each entry once and copies it into the dated list, because the answer holds the two
// separate lists as well as the merged one.
Response History(Wallet& wallet, const Call& call) {
    Json deposits = Json::array(), withdrawals = Json::array(), all = Json::array();
    std::vector<std::pair<int64_t, Json>> dated;
    for (const auto& d : wallet.store->DepositsOf(call.userId)) {
        deposits.push_back(DepositJson(d));
        dated.emplace_back(d.createdAt, deposits.back());
    }
    for (const auto& w : wallet.store->WithdrawalsOf(call.userId)) {
        withdrawals.push_back(WithdrawalJson(w));
        dated.emplace_back(w.createdAt, withdrawals.back());
    }
    // Newest first, by the stored seconds and not by the date text. The sort is stable, so a
    // deposit and a withdrawal of the same second keep the order they were added in, the deposit
    // first.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The entries here are copies, so moving them out leaves the two separate lists whole.
    for (auto& [at, entry] : dated)
        all.push_back(std::move(entry));
    return Ok(Json{{"success", true},
                   {"message", "OK"},
                   {"deposits", std::move(deposits)},
                   {"withdrawals", std::move(withdrawals)},
                   {"data", std::move(all)}});
}

Response UploadIdentityProof(Wallet& wallet, BackendContext& context, const Call& call) {
    const FormParse form = ParseForm(call.request.Header("content-type"), call.request.body, {2, 1024});
    if (!form.error.empty()) throw HttpError(400, form.error);
    // The count is tested first, so that fields[0] is there when the other two tests read it.
    if (form.fields.size() != 1 || form.fields[0].name != "idProofImage" || !form.fields[0].isFile)
        throw HttpError(400, "The form must hold one file, \"idProofImage\"");
    const std::string& bytes = form.fields[0].data;
    if (bytes.empty()) throw HttpError(400, "The picture is empty");
    if (bytes.size() > MAX_PROOF_BYTES)
        throw HttpError(413, "The picture is larger than " + std::to_string(MAX_PROOF_BYTES >> 20) + " MB");
    // The bytes decide what the picture is, not the type or name the client gave.
    const store::ImageType type = store::SniffImage(bytes);
    if (type == store::ImageType::None)
        throw HttpError(415, "The identity proof must be a PNG or JPEG picture");
    // Asked before the file is written, so that a player who is waiting or already verified gets
    // the fitting message and no picture is stored for nothing.
    const std::string current = wallet.store->KycStatusOf(call.userId).status;
    if (current == "pending") throw HttpError(409, "Your identity proof is already being checked");
    if (current == "approved") throw HttpError(409, "Your identity is already verified");

    const StoredFile file(*wallet.identityProofs, bytes, type);
    // The content type kept with the proof is the one found in its bytes, not the one the form
    // claimed.
    const WalletResult result =
        wallet.store->SubmitIdentityProof(call.userId, file.name, store::ContentTypeOf(type));
    // The store has the last word, for example when a second upload came in after the status was
    // read above. The picture is then removed, since Keep is not reached.
    if (result != WalletResult::Done) throw HttpError(409, "Your identity proof is already being checked");
    file.Keep();
    context.Log("[Wallet] identity proof from " + call.userId + " waits for review");
    return Ok(
        Json{{"success", true}, {"message", "KYC Uploaded. Status: Pending"}, {"kycStatus", "pending"}});
}

} // namespace

// Whole rupees stay an integer in the JSON and others become a double: 25000 gives 250, 9950 gives
// 99.5. The double is for output only; amounts coming in are read by RupeesFromText.
Json RupeesJson(Minor paise) {
    if (paise % 100 == 0) return paise / 100;
    return static_cast<double>(paise) / 100.0;
}

// Needs only the SQL store, not the data directory, so a profile has these members even where the
// wallet routes are off. Without that store the result is an empty object, not null.
Json WalletProfileMembers(BackendContext& context, const std::string& userId) {
    auto* sql = dynamic_cast<store::SqlStore*>(context.store);
    if (!sql) return Json::object();
    store::Wallet wallet(sql->Database());
    const store::KycStatus kyc = wallet.KycStatusOf(userId);
    store::WithdrawalStatus withdrawal = wallet.WithdrawalStatusOf(userId);
    // Closed by the operator: the app shows the reason at once (it takes a closed status with
    // no warning for an open one), and the withdrawal route gives the same one.
    if (const auto why = WithdrawalsClosed(context)) withdrawal = {false, *why};
    // Read once and handed to the limits as a fixed clock, so that selfExcluded and
    // selfExcludedUntil speak of the same moment.
    const int64_t now = context.NowSeconds();
    const store::PlaySettings play =
        store::PlayLimits(sql->Database(), [now] { return now; }).SettingsOf(userId);
    // selfExcludedUntil is null unless the exclusion is running now, so a date that has passed is
    // not shown.
    return Json{
        {"kycStatus", kyc.status},
        {"isKyc", kyc.verified},
        {"withdrawalStatus", Json{{"canWithdraw", withdrawal.canWithdraw}, {"warning", withdrawal.warning}}},
        {"playLimits",
         Json{{"adultConfirmed", play.adultConfirmedAt > 0},
              {"selfExcluded", play.Excluded(now)},
              {"selfExcludedUntil", play.Excluded(now) ? Json(IsoUtc(play.excludedUntil)) : Json()}}}};
}

// Each handler holds its own copy of the shared_ptr, which keeps the wallet alive after this
// function returns. The context is held as a plain pointer and must outlive the router.
void AddWalletRoutes(Router& router, BackendContext& context) {
    const std::shared_ptr<Wallet> wallet = OpenWallet(context);
    // Logged and not thrown, so the server still starts without these routes.
    if (!wallet) {
        context.Log("[Wallet] no SQL store or no data directory: the wallet routes are off");
        return;
    }
    BackendContext* ctx = &context;
    router.Add(
        "GET", "/api/v1/deposit-management/methods/active",
        [wallet](const Call&) {
            Json methods = Json::array();
            for (const auto& m : wallet->store->DepositMethods())
                methods.push_back(DepositMethodJson(m));
            return Methods(std::move(methods));
        },
        Access::Member);
    router.Add(
        "POST", "/api/v1/deposit-management/transactions/create",
        [wallet, ctx](const Call& call) { return CreateDeposit(*wallet, *ctx, call); }, Access::Member);
    // Like the list of deposit methods, this ignores the call: the answer is the same for every
    // member.
    router.Add(
        "GET", "/api/v1/member/withdraw-methods",
        [wallet](const Call&) {
            Json methods = Json::array();
            for (const auto& m : wallet->store->WithdrawMethods())
                methods.push_back(WithdrawMethodJson(m));
            return Methods(std::move(methods));
        },
        Access::Member);
    router.Add(
        "POST", "/api/v1/member/withdraw",
        [wallet, ctx](const Call& call) { return RequestWithdrawal(*wallet, *ctx, call); }, Access::Member);
    router.Add(
        "GET", "/api/v1/member/getDepositHistory",
        [wallet](const Call& call) { return History(*wallet, call); }, Access::Member);
    router.Add(
        "POST", "/api/v1/kyc/upload",
        [wallet, ctx](const Call& call) { return UploadIdentityProof(*wallet, *ctx, call); }, Access::Member);
}

} // namespace server::backend
