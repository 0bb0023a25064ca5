/*
 * Parses and writes JSON through nlohmann/json and reads object members that may be missing or of
 * the wrong kind. Both parse functions share one template, which checks nesting first, parses
 * without exceptions and parses again only on failure, to get the message. The typed readers of a
 * record go through Typed, which warns about a wrong kind, and Member, which finds the value. A
 * record holds only a pointer into the parsed tree and a dotted path for warnings.
 */
#include "engine/io/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/io/log.h"

namespace engine {

namespace {

// Writing and comparing trees recurses, so a hostile "[[[[..." must stop at the parser.
constexpr int MAX_DEPTH = 256;

// Counts open brackets in one pass without recursion: 256 levels pass and the 257th opening
// bracket returns true. It does not match bracket kinds; a stray closer only lowers the count, and
// the parser rejects the text at that point anyway.
bool TooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        // Brackets inside strings are text and must not count. The escaped flag covers the one
        // character after a backslash, so the quote in "a\"[" does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_DEPTH) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

template <class J>
Result<J> ParseAny(std::string_view text) {
    // Must run before either parse, since it is the only limit on depth here.
    if (TooDeep(text)) return Fail("JSON nested more than " + std::to_string(MAX_DEPTH) + " levels");
    // The non-throwing overload; a discarded value marks a syntax error.
    J node = J::parse(text.begin(), text.end(), nullptr, false);
    if (node.is_discarded()) {
        // Find where it broke for the log, without letting the exception out.
        try {
            [[maybe_unused]] J thrown = J::parse(text.begin(), text.end());
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
        // Reached only if the second parse does not throw; the caller still gets a failure.
        return Fail("invalid JSON");
    }
    return node;
}

// Gives the wording for the warnings, article included, so that it fits after "is" and "holds".
const char* TypeName(const Json& node) {
    switch (node.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::binary:
        return "binary";
    case Json::value_t::discarded:
        return "discarded";
    // Signed, unsigned and real numbers are three kinds in the library but one to the reader of a
    // warning.
    default:
        return "a number";
    }
}

// These checks are free functions because Typed takes a plain function pointer, which a member
// function of Json cannot be.
bool IsStringNode(const Json& n) {
    return n.is_string();
}
// Accepts reals too, so Int and Long can take 5.0; ToInteger then decides whether the number fits.
bool IsNumberNode(const Json& n) {
    return n.is_number();
}
bool IsBoolNode(const Json& n) {
    return n.is_boolean();
}
bool IsObjectNode(const Json& n) {
    return n.is_object();
}
bool IsArrayNode(const Json& n) {
    return n.is_array();
}

// The node must be a number and Int a signed type. On false, out is left untouched. Each storage
// kind gets its own range check before the cast: 3000000000 read into int32_t exceeds 2147483647
// and is refused.
template <class Int>
bool ToInteger(const Json& n, Int& out) {
    // The library reports unsigned numbers as integers too, so they are excluded here and compared
    // as uint64_t below; otherwise a value above the int64_t range would wrap to a negative one.
    if (n.is_number_integer() && !n.is_number_unsigned()) {
        const int64_t v = n.get<int64_t>();
        if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) return false;
        out = static_cast<Int>(v);
        return true;
    }
    if (n.is_number_unsigned()) {
        const uint64_t v = n.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return false;
        out = static_cast<Int>(v);
        return true;
    }
    // 5.0 is a whole number written as a real; 5.5 is not an integer.
    const double d = n.get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) return false;
    // The upper bound is minus the minimum, a power of two that a double holds exactly. The
    // maximum of int64_t would round up to 2^63 and let that value through to an overflowing cast.
    // For int32_t, 2147483647.0 passes and 2147483648.0 does not.
    if (d < static_cast<double>(std::numeric_limits<Int>::min()) ||
        d >= -static_cast<double>(std::numeric_limits<Int>::min()))
        return false;
    out = static_cast<Int>(d);
    return true;
}

} // namespace

Result<Json> ParseJson(std::string_view text) {
    return ParseAny<Json>(text);
}
// Keeps members in the order of the text, where Json sorts them by key.
Result<OrderedJson> ParseOrderedJson(std::string_view text) {
    return ParseAny<OrderedJson>(text);
}

std::string DumpJson(const Json& node) {
    return node.dump(-1, ' ', false, Json::error_handler_t::replace);
}
std::string DumpJson(const OrderedJson& node) {
    return node.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Goes through text: 0.3f is written as "0.3" and read back as the double 0.3, while a plain cast
// would give 0.30000001192092896. Infinities and NaN skip the text step.
double FloatAsShortestDouble(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    double d = 0.0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

JsonRecord::JsonRecord(const Json& n, std::string ctx) : node(&n), context(std::move(ctx)) {}

// Returns null for a record without a node, a node that is not an object, a missing key and an
// explicit null, so callers test one condition. The pointer leads into the parsed tree and is not
// owned.
const Json* JsonRecord::Member(std::string_view key) const {
    if (!IsObject()) return nullptr;
    auto it = node->find(key);
    if (it == node->end() || it->is_null()) return nullptr;
    return &*it;
}

bool JsonRecord::Has(std::string_view key) const {
    return Member(key) != nullptr;
}

// Absence is silent, a wrong kind is logged. With context "SlotData", reading "id": "7" through
// Int logs "SlotData.id is a string, expected an integer; read as absent".
const Json* JsonRecord::Typed(std::string_view key, const char* expected,
                              bool (*matches)(const Json&)) const {
    const Json* m = Member(key);
    if (m == nullptr) return nullptr;
    if (matches(*m)) return m;
    Log::Warning("[Json] " + (context.empty() ? std::string() : context + ".") + std::string(key) + " is " +
                 TypeName(*m) + ", expected " + expected + "; read as absent");
    return nullptr;
}

// A present empty string is returned as it is and does not trigger the fallback.
std::string JsonRecord::String(std::string_view key, std::string_view fallback) const {
    const Json* m = Typed(key, "a string", IsStringNode);
    return m ? m->get_ref<const std::string&>() : std::string(fallback);
}

// The fallback is used in two cases: Typed finds no number, or the number is not whole or does not
// fit. So 5.0 reads as 5, while 5.5 warns and gives the fallback.
int32_t JsonRecord::Int(std::string_view key, int32_t fallback) const {
    const Json* m = Typed(key, "an integer", IsNumberNode);
    int32_t v = 0;
    if (m == nullptr) return fallback;
    if (ToInteger(*m, v)) return v;
    Log::Warning("[Json] " + (context.empty() ? std::string() : context + ".") + std::string(key) +
                 " is not a 32-bit integer; read as absent");
    return fallback;
}

// Integers do not pass through double, so 9007199254740993 keeps its last digit.
int64_t JsonRecord::Long(std::string_view key, int64_t fallback) const {
    const Json* m = Typed(key, "an integer", IsNumberNode);
    int64_t v = 0;
    if (m == nullptr) return fallback;
    if (ToInteger(*m, v)) return v;
    Log::Warning("[Json] " + (context.empty() ? std::string() : context + ".") + std::string(key) +
                 " is not a 64-bit integer; read as absent");
    return fallback;
}

float JsonRecord::Float(std::string_view key, float fallback) const {
    const Json* m = Typed(key, "a number", IsNumberNode);
    if (m == nullptr) return fallback;
    const double d = m->get<double>();
    // Checked before the cast, because converting a double outside the float range is undefined;
    // 1e300 ends here.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        Log::Warning("[Json] " + (context.empty() ? std::string() : context + ".") + std::string(key) +
                     " is out of range of a 32-bit real; read as absent");
        return fallback;
    }
    return static_cast<float>(d);
}

// Integers are accepted but rounded beyond 2^53: 9007199254740993 becomes 9007199254740992. Use
// Long for those.
double JsonRecord::Double(std::string_view key, double fallback) const {
    const Json* m = Typed(key, "a number", IsNumberNode);
    return m ? m->get<double>() : fallback;
}

// The numbers 0 and 1 and the text "true" are not booleans here; they warn and give the fallback.
bool JsonRecord::Bool(std::string_view key, bool fallback) const {
    const Json* m = Typed(key, "a boolean", IsBoolNode);
    return m ? m->get<bool>() : fallback;
}

// An absent member gives a record without a node, so chained reads fall through to their fallbacks
// with no null checks.
JsonRecord JsonRecord::Object(std::string_view key) const {
    const Json* m = Typed(key, "an object", IsObjectNode);
    const std::string child = context.empty() ? std::string(key) : context + "." + std::string(key);
    return m ? JsonRecord(*m, child) : JsonRecord();
}

// Elements of every kind are kept, in order, and Records filters them later. They share one path,
// such as "SlotData.items[]", so a warning does not tell which index it concerns.
std::vector<JsonRecord> JsonRecord::Array(std::string_view key) const {
    std::vector<JsonRecord> out;
    const Json* m = Typed(key, "an array", IsArrayNode);
    if (m == nullptr) return out;
    const std::string child = context.empty() ? std::string(key) : context + "." + std::string(key);
    out.reserve(m->size());
    for (const Json& element : *m)
        out.emplace_back(element, child + "[]");
    return out;
}

void JsonRecord::WarnSkipped(std::string_view key, const JsonRecord& element) const {
    const char* type = element.node ? TypeName(*element.node) : "nothing";
    Log::Warning("[Json] " + (context.empty() ? std::string() : context + ".") + std::string(key) +
                 " holds " + type + ", expected objects; element skipped");
}

// The result can be shorter than the array, so positions need not match: ["a", 1, "b"] gives "a"
// and "b". A null element is skipped with a warning too.
std::vector<std::string> JsonRecord::Strings(std::string_view key) const {
    std::vector<std::string> out;
    const Json* m = Typed(key, "an array", IsArrayNode);
    if (m == nullptr) return out;
    for (const Json& element : *m) {
        if (element.is_string()) {
            out.push_back(element.get<std::string>());
        } else {
            Log::Warning("[Json] " + (context.empty() ? std::string() : context + ".") + std::string(key) +
                         " holds " + TypeName(element) + ", expected strings; element skipped");
        }
    }
    return out;
}

} // namespace engine
