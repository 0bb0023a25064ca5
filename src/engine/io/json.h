// JSON on nlohmann/json, without exceptions reaching the caller: parsing gives a Result, writing
// never throws, and records are read by member name the way the backend's replies are meant to
// be read: an absent member is empty text, 0 or false (or the default the caller names), and a
// member of the wrong type counts as absent, with a warning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/result.h"

namespace engine {

using Json = nlohmann::json;
// Members go out in the order they were added: frames whose member order is fixed.
using OrderedJson = nlohmann::ordered_json;

Result<Json> ParseJson(std::string_view text);
Result<OrderedJson> ParseOrderedJson(std::string_view text);

// Compact text; broken UTF-8 in strings is written as U+FFFD instead of throwing.
std::string DumpJson(const Json& node);
std::string DumpJson(const OrderedJson& node);

// A 32-bit real as a JSON number that is written as the float's shortest text: 0.1f -> 0.1
// (not 0.10000000149011612), 10.0f -> 10.
template <class J = Json>
J JsonFloat(float value);
// The double whose shortest text equals the float's shortest text.
double FloatAsShortestDouble(float value);

// Reads the members of one JSON object. Cheap to copy; refers to the node it was made from,
// which must outlive it.
class JsonRecord {
public:
    JsonRecord() = default;
    // `context` names the record in warnings ("SlotData").
    explicit JsonRecord(const Json& node, std::string context = "");

    bool IsObject() const { return node != nullptr && node->is_object(); }
    // Present and not null.
    bool Has(std::string_view key) const;
    const Json* Member(std::string_view key) const;

    std::string String(std::string_view key, std::string_view fallback = "") const;
    int32_t Int(std::string_view key, int32_t fallback = 0) const;
    int64_t Long(std::string_view key, int64_t fallback = 0) const;
    float Float(std::string_view key, float fallback = 0.0f) const;
    double Double(std::string_view key, double fallback = 0.0) const;
    bool Bool(std::string_view key, bool fallback = false) const;
    // An absent or wrong-typed member gives a record that reads every member as absent.
    JsonRecord Object(std::string_view key) const;
    // The elements of an array member; an absent or wrong-typed member gives none.
    std::vector<JsonRecord> Array(std::string_view key) const;
    std::vector<std::string> Strings(std::string_view key) const;

    // Elements of an array member mapped onto records with ReadJson(const JsonRecord&, T&).
    // An element that is not an object is skipped with a warning, as Strings skips non-texts:
    // it would otherwise read as an empty record that was never sent.
    template <class T>
    std::vector<T> Records(std::string_view key) const {
        std::vector<T> out;
        for (const JsonRecord& element : Array(key)) {
            if (!element.IsObject()) {
                WarnSkipped(key, element);
                continue;
            }
            T item{};
            ReadJson(element, item);
            out.push_back(std::move(item));
        }
        return out;
    }

    const std::string& Context() const { return context; }

private:
    void WarnSkipped(std::string_view key, const JsonRecord& element) const;
    const Json* Typed(std::string_view key, const char* expected, bool (*matches)(const Json&)) const;

    const Json* node = nullptr;
    std::string context;
};

// Maps JSON text onto a record type T that has ReadJson(const JsonRecord&, T&) (found by ADL).
// Fails only when the text is not JSON or not an object.
template <class T>
Result<T> ReadRecord(std::string_view text, std::string context = "") {
    auto parsed = ParseJson(text);
    if (!parsed) return Fail(parsed.error());
    if (!parsed->is_object()) return Fail("expected a JSON object");
    T record{};
    ReadJson(JsonRecord(*parsed, std::move(context)), record);
    return record;
}

template <class J>
J JsonFloat(float value) {
    // Whole values go out as integers ("10", not "10.0"), as the float's shortest text reads.
    if (value == static_cast<float>(static_cast<int64_t>(value)) && value > -9.0e15f && value < 9.0e15f)
        return J(static_cast<int64_t>(value));
    return J(FloatAsShortestDouble(value));
}

} // namespace engine
