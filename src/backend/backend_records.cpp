/*
 * Maps the backend's records to and from JSON through one compile-time table of keys and member
 * pointers per record. ReadJson and WriteJson, generated for each record by a macro near the end,
 * walk that table and let overload resolution on the member's C++ type choose the matching
 * ReadMember or WriteMember. Nested records and lists come back to the same functions, so a whole
 * reply is converted recursively. A separate comparison at the end tells whether two slot lists
 * differ in a chosen set of fields.
 */
#include "backend/backend_records.h"

#include <tuple>
#include <type_traits>

namespace {

// One table per record lists its keys in order; reading and writing both walk that table,
// so the two can never disagree on a name or on the order.
template <class T, class M>
struct Field {
    // The key is a bare pointer, so it must outlive the table; the string literals used below last
    // for the whole run.
    const char* key;
    M T::*member;
};

// Exists so that T and M are deduced from the member pointer; a table entry then needs no
// spelled-out types, and a changed member type picks its new overload by itself.
template <class T, class M>
constexpr Field<T, M> F(const char* key, M T::*member) {
    return {key, member};
}

// Declared without a body on purpose: mapping a record that has no specialisation below fails to
// compile instead of giving an empty object.
template <class T>
struct Fields;

template <>
struct Fields<MaintenanceInfo> {
    // The tuple's type carries every member's own type, which is what lets ReadFields and
    // WriteFields resolve each overload at compile time. A plain array could not hold entries of
    // differing types.
    static constexpr auto list =
        std::tuple{F("enabled", &MaintenanceInfo::enabled), F("message", &MaintenanceInfo::message)};
};
template <>
struct Fields<UpdateInfo> {
    static constexpr auto list =
        std::tuple{F("enabled", &UpdateInfo::enabled), F("minVersion", &UpdateInfo::minVersion),
                   F("updateUrl", &UpdateInfo::updateUrl)};
};
template <>
struct Fields<AppConfig> {
    // Nested records such as these two need a table and a mapping line of their own, because they
    // are converted through their own ReadJson and WriteJson.
    static constexpr auto list =
        std::tuple{F("appUrl", &AppConfig::appUrl),           F("supportEmail", &AppConfig::supportEmail),
                   F("appName", &AppConfig::appName),         F("appSubtitle", &AppConfig::appSubtitle),
                   F("maintenance", &AppConfig::maintenance), F("forceUpdate", &AppConfig::forceUpdate)};
};
template <>
struct Fields<AppConfigResponse> {
    static constexpr auto list =
        std::tuple{F("success", &AppConfigResponse::success), F("config", &AppConfigResponse::config)};
};
template <>
struct Fields<AppStats> {
    static constexpr auto list = std::tuple{
        F("onlinePlayers", &AppStats::onlinePlayers), F("activeGames", &AppStats::activeGames),
        F("totalDownloads", &AppStats::totalDownloads), F("winnersToday", &AppStats::winnersToday)};
};
template <>
struct Fields<AppStatsResponse> {
    static constexpr auto list =
        std::tuple{F("success", &AppStatsResponse::success), F("stats", &AppStatsResponse::stats)};
};
template <>
struct Fields<Banner> {
    // Keys are matched as literal text, so the underscore in "_id" is part of the name in the
    // JSON.
    static constexpr auto list =
        std::tuple{F("_id", &Banner::_id),   F("title", &Banner::title), F("imageUrl", &Banner::imageUrl),
                   F("link", &Banner::link), F("type", &Banner::type),   F("isActive", &Banner::isActive)};
};
template <>
struct Fields<BannerListResponse> {
    static constexpr auto list =
        std::tuple{F("success", &BannerListResponse::success), F("banners", &BannerListResponse::banners)};
};
template <>
struct Fields<Slot> {
    // The order here is the order in which the keys are written. A field added to this table is
    // not thereby compared by SlotListsDiffer, which names its fields itself.
    static constexpr auto list = std::tuple{F("_id", &Slot::_id),
                                            F("poolPrice", &Slot::poolPrice),
                                            F("entryFee", &Slot::entryFee),
                                            F("player", &Slot::player),
                                            F("currentPlayers", &Slot::currentPlayers),
                                            F("text", &Slot::text),
                                            F("waitTime", &Slot::waitTime),
                                            F("gameTime", &Slot::gameTime),
                                            F("gameId", &Slot::gameId),
                                            F("gameMode", &Slot::gameMode),
                                            F("nextStartTime", &Slot::nextStartTime)};
};
template <>
struct Fields<SlotListResponse> {
    // "slotes" is the key as it is looked up and written; correcting the spelling here would make
    // the list be sought under another name.
    static constexpr auto list =
        std::tuple{F("message", &SlotListResponse::message), F("slotes", &SlotListResponse::slotes)};
};
template <>
struct Fields<LoginResponse> {
    static constexpr auto list =
        std::tuple{F("message", &LoginResponse::message), F("token", &LoginResponse::token)};
};
template <>
struct Fields<PersonalInfo> {
    static constexpr auto list =
        std::tuple{F("firstName", &PersonalInfo::firstName), F("lastName", &PersonalInfo::lastName),
                   F("gender", &PersonalInfo::gender)};
};
template <>
struct Fields<User> {
    // A member added to User but not listed here still compiles, yet it is neither read nor
    // written. The same holds for every table in this group.
    static constexpr auto list = std::tuple{F("_id", &User::_id),
                                            F("userName", &User::userName),
                                            F("phoneNumber", &User::phoneNumber),
                                            F("email", &User::email),
                                            F("dob", &User::dob),
                                            F("location", &User::location),
                                            F("profile", &User::profile),
                                            F("about", &User::about),
                                            F("amount", &User::amount),
                                            F("depositAmount", &User::depositAmount),
                                            F("coins", &User::coins),
                                            F("totalPlayGame", &User::totalPlayGame),
                                            F("totalWinGame", &User::totalWinGame),
                                            F("refferCode", &User::refferCode),
                                            F("refferBy", &User::refferBy),
                                            F("refCount", &User::refCount),
                                            F("kycStatus", &User::kycStatus),
                                            F("isKyc", &User::isKyc),
                                            F("isVerified", &User::isVerified),
                                            F("googleLinked", &User::googleLinked),
                                            F("mobileLinked", &User::mobileLinked),
                                            F("followersCount", &User::followersCount),
                                            F("followingCount", &User::followingCount),
                                            F("friendsCount", &User::friendsCount),
                                            F("isSocialMode", &User::isSocialMode),
                                            F("isAdvancedDice", &User::isAdvancedDice),
                                            F("message", &User::message),
                                            F("personalInfo", &User::personalInfo)};
};
template <>
struct Fields<Transaction> {
    // "_id" and "id" are two independent entries: each is filled from its own key, and neither
    // stands in for the other.
    static constexpr auto list = std::tuple{F("_id", &Transaction::_id),
                                            F("id", &Transaction::id),
                                            F("type", &Transaction::type),
                                            F("amount", &Transaction::amount),
                                            F("status", &Transaction::status),
                                            F("date", &Transaction::date),
                                            F("description", &Transaction::description)};
};
template <>
struct Fields<Wallet> {
    static constexpr auto list =
        std::tuple{F("balance", &Wallet::balance), F("demoBalance", &Wallet::demoBalance),
                   F("currency", &Wallet::currency), F("transactions", &Wallet::transactions)};
};
template <>
struct Fields<TransactionHistoryResponse> {
    static constexpr auto list = std::tuple{F("success", &TransactionHistoryResponse::success),
                                            F("deposits", &TransactionHistoryResponse::deposits),
                                            F("withdrawals", &TransactionHistoryResponse::withdrawals)};
};
template <>
struct Fields<JoinGameRequest> {
    // Though this is a request, it gets both directions like the other records, since the macro
    // always generates the pair.
    static constexpr auto list =
        std::tuple{F("slotId", &JoinGameRequest::slotId), F("gameType", &JoinGameRequest::gameType)};
};
template <>
struct Fields<JoinGameResponse> {
    static constexpr auto list = std::tuple{F("message", &JoinGameResponse::message),
                                            F("roomId", &JoinGameResponse::roomId),
                                            F("gameId", &JoinGameResponse::gameId),
                                            F("matchFound", &JoinGameResponse::matchFound),
                                            F("opponentName", &JoinGameResponse::opponentName),
                                            F("opponentId", &JoinGameResponse::opponentId)};
};

// ---- reading one member by its type

void ReadMember(const engine::JsonRecord& r, const char* key, std::string& v) {
    // The plain overloads assign unconditionally, so whatever JsonRecord returns for a missing or
    // mistyped key replaces the member's earlier value, including a default given in the struct.
    v = r.String(key);
}
void ReadMember(const engine::JsonRecord& r, const char* key, std::optional<std::string>& v) {
    // An absent key leaves the optional untouched. The check also comes before Member because the
    // pointer it returns is dereferenced without a test. This non-template overload is preferred
    // to the optional<R> one below, which would look for a ReadJson taking a string and fail to
    // compile.
    if (!r.Has(key)) return;
    const engine::Json* m = r.Member(key);
    if (m->is_string()) {
        v = m->get<std::string>();
    } else {
        (void)r.String(key); // warns about the type; the member stays absent
    }
}
void ReadMember(const engine::JsonRecord& r, const char* key, int32_t& v) {
    v = r.Int(key);
}
void ReadMember(const engine::JsonRecord& r, const char* key, float& v) {
    v = r.Float(key);
}
void ReadMember(const engine::JsonRecord& r, const char* key, bool& v) {
    v = r.Bool(key);
}
template <class R>
void ReadMember(const engine::JsonRecord& r, const char* key, std::optional<R>& v) {
    // For a nested record. Without an object under the key the optional keeps its state, so a
    // caller wanting "absent" must start with an empty one. An object with none of the known keys
    // still yields a present record.
    const engine::JsonRecord sub = r.Object(key);
    if (!sub.IsObject()) return;
    // Filled separately and moved in afterwards, so nothing from a record the optional held before
    // is mixed with the new one.
    R record{};
    ReadJson(sub, record);
    v = std::move(record);
}
template <class R>
void ReadMember(const engine::JsonRecord& r, const char* key, std::vector<R>& v) {
    // Replaces the whole list rather than appending to it. With the overload above, this is the
    // way to nest: a bare R member matches no overload and does not compile.
    v = r.Records<R>(key);
}

// ---- writing one member by its type

void WriteMember(engine::OrderedJson& j, const char* key, const std::string& v) {
    j[key] = v;
}
void WriteMember(engine::OrderedJson& j, const char* key, const std::optional<std::string>& v) {
    // An empty optional writes no key at all, not a null, so absent and empty text stay distinct:
    // no value gives no key, "" gives an empty string.
    if (v) j[key] = *v;
}
void WriteMember(engine::OrderedJson& j, const char* key, int32_t v) {
    j[key] = v;
}
void WriteMember(engine::OrderedJson& j, const char* key, float v) {
    // Floats pass through a helper instead of being assigned as they are, since a float stored
    // directly in a JSON value is widened to double, where 0.1f becomes 0.10000000149011612.
    j[key] = engine::JsonFloat<engine::OrderedJson>(v);
}
void WriteMember(engine::OrderedJson& j, const char* key, bool v) {
    // Needed beside the int32_t overload: without it a bool would be promoted to int and written
    // as 1 or 0 instead of true or false.
    j[key] = v;
}
template <class R>
void WriteMember(engine::OrderedJson& j, const char* key, const std::optional<R>& v) {
    // WriteJson is found through the record type, so this can call the functions that the macro
    // defines further down.
    if (v) j[key] = WriteJson(*v);
}
template <class R>
void WriteMember(engine::OrderedJson& j, const char* key, const std::vector<R>& v) {
    // Made an array explicitly because a default-constructed JSON value is null; an empty vector
    // is thus written as [] and its key is kept.
    engine::OrderedJson list = engine::OrderedJson::array();
    for (const R& item : v)
        list.push_back(WriteJson(item));
    j[key] = std::move(list);
}

template <class T>
void ReadFields(const engine::JsonRecord& from, T& out) {
    // The fold over the comma operator runs the entries from left to right. For MaintenanceInfo it
    // becomes ReadMember(from, "enabled", out.enabled), then ReadMember(from, "message",
    // out.message). A new overload must be declared above this template, or the call here may not
    // find it.
    std::apply([&](const auto&... f) { (ReadMember(from, f.key, out.*(f.member)), ...); }, Fields<T>::list);
}

template <class T>
engine::OrderedJson WriteFields(const T& in) {
    // Starts as an object, not null, so that a record whose optionals are all empty is still
    // written as {}.
    engine::OrderedJson j = engine::OrderedJson::object();
    // The entries are added in table order and the ordered JSON type keeps that order, so the
    // output is the same from run to run.
    std::apply([&](const auto&... f) { (WriteMember(j, f.key, in.*(f.member)), ...); }, Fields<T>::list);
    return j;
}

} // namespace

// Defines two ordinary functions per record outside the unnamed namespace, so other sources can
// link to them while the tables and templates stay private here. They are complete definitions,
// which is why the uses below take no semicolon.
#define RUVI_RECORD_MAPPING(T)                                                                               \
    void ReadJson(const engine::JsonRecord& from, T& out) {                                                  \
        ReadFields(from, out);                                                                               \
    }                                                                                                        \
    engine::OrderedJson WriteJson(const T& record) {                                                         \
        return WriteFields(record);                                                                          \
    }

// A record needs both its table above and a line here; nested ones are listed too, since their
// parents call these functions.
RUVI_RECORD_MAPPING(MaintenanceInfo)
RUVI_RECORD_MAPPING(UpdateInfo)
RUVI_RECORD_MAPPING(AppConfig)
RUVI_RECORD_MAPPING(AppConfigResponse)
RUVI_RECORD_MAPPING(AppStats)
RUVI_RECORD_MAPPING(AppStatsResponse)
RUVI_RECORD_MAPPING(Banner)
RUVI_RECORD_MAPPING(BannerListResponse)
RUVI_RECORD_MAPPING(Slot)
RUVI_RECORD_MAPPING(SlotListResponse)
RUVI_RECORD_MAPPING(LoginResponse)
RUVI_RECORD_MAPPING(PersonalInfo)
RUVI_RECORD_MAPPING(User)
RUVI_RECORD_MAPPING(Transaction)
RUVI_RECORD_MAPPING(Wallet)
RUVI_RECORD_MAPPING(TransactionHistoryResponse)
RUVI_RECORD_MAPPING(JoinGameRequest)
RUVI_RECORD_MAPPING(JoinGameResponse)

#undef RUVI_RECORD_MAPPING

bool SlotListsDiffer(const std::vector<Slot>& a, const std::vector<Slot>& b) {
    // Checked first because the loop indexes b with a's size.
    if (a.size() != b.size()) return true;
    for (size_t i = 0; i < a.size(); ++i) {
        const Slot& x = a[i];
        const Slot& y = b[i];
        // Slots are compared by position, so the same slots in another order count as different.
        // The other fields are not looked at: a list in which only currentPlayers went from 1 to
        // 2, or only nextStartTime moved, is reported as unchanged.
        if (x._id != y._id || x.entryFee != y.entryFee || x.poolPrice != y.poolPrice ||
            x.player != y.player || x.text != y.text)
            return true;
    }
    // Two empty lists also end up here and count as equal.
    return false;
}
