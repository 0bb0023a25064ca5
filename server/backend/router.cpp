/*
 * Takes a request from its raw text to a response: picks the route, checks the sign-in, runs the
 * handler and turns what it throws into an error reply. Routes are added first and Handle then
 * only reads them. A handler gets a Call, which parses the JSON body on first use through ReadJson
 * and StrictReader and hands out its members checked for type and length. Handlers refuse by
 * throwing HttpError, whose text reaches the client; other exceptions are logged and answered with
 * an error id. The helpers for paths and queries split first and decode afterwards, so an encoded
 * separator never splits a value.
 */
#include "backend/router.h"

#include "backend/utf8.h"

#include <algorithm>
#include <cctype>
#include <openssl/rand.h>
#include <string_view>

namespace server::backend {

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Characters of a UTF-8 text; invalid bytes count one each (nlohmann has already refused
// invalid UTF-8 in the body, so this only measures).
size_t CodePoints(const std::string& text) {
    size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "₹5" is E2 82 B9 35: E2
    // and 35 count, so it has two characters in four bytes.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

const char* TypeName(const Json& value) {
    return value.is_string() ? "a text" : value.is_number() ? "a number" : value.type_name();
}

// Four random bytes become eight hex digits, high half first: 0x3f gives "3f". If the generator
// fails, the id is "0", so that the error reply still goes out.
std::string ErrorId() {
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return "0";
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += DIGITS[b >> 4];
        id += DIGITS[b & 15];
    }
    return id;
}

// Builds the tree from the parser's events, refusing an object that names a member twice, and
// keeps the text of the numbers that are not whole. Members are appended without the ordered
// map's linear search, and each object's names are checked once it is complete (sorted views of
// them): a body of many members costs no quadratic search and no second copy of its names.
class StrictReader : public nlohmann::json_sax<Json> {
public:
    explicit StrictReader(JsonRead& out) : out_(out) {}

    bool null() override { return Put(nullptr) != nullptr; }
    bool boolean(bool v) override { return Put(v) != nullptr; }
    bool number_integer(number_integer_t v) override { return Put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return Put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t& text) override {
        // Put has to run first: inside an array it sets the frame's token to this number's index,
        // and Pointer() reads that token. Called the other way round, the text would be filed
        // under the element before.
        Put(v);
        // A body of money has a few numbers; a body of a million would cost a million texts.
        if (out_.numberTexts.size() < MAX_NUMBER_TEXTS) out_.numberTexts.emplace(Pointer(), text);
        return true;
    }
    bool string(string_t& v) override { return Put(std::move(v)) != nullptr; }
    bool binary(binary_t&) override { return false; } // JSON text has none
    bool start_object(size_t) override {
        // Put runs while the parent is still the innermost frame, so the new object lands in the
        // parent. The address kept here stays good because only the innermost container grows: the
        // parent gets no further member, and so moves none, until this frame is popped.
        // start_array relies on the same.
        frames_.push_back({Put(Json::object()), {}});
        return true;
    }
    bool key(string_t& name) override {
        // Kept in the frame until the value arrives, and after that while a nested value is read,
        // as Pointer and Where build their paths from these names.
        frames_.back().token = std::move(name);
        return true;
    }
    bool end_object() override {
        // Sorting brings equal names together: b, a, b becomes a, b, b and the neighbours match.
        // The views point into the members' own strings, which do not move here. Where must be
        // called before the frame is popped, since it needs the path down to this object.
        const auto& members = Members(*frames_.back().container);
        std::vector<std::string_view> names;
        names.reserve(members.size());
        for (const auto& member : members)
            names.emplace_back(member.first);
        std::sort(names.begin(), names.end());
        const auto twice = std::adjacent_find(names.begin(), names.end());
        if (twice != names.end()) {
            out_.error = "\"" + Where(std::string(*twice)) + "\" appears twice in the request body";
            return false;
        }
        frames_.pop_back();
        return true;
    }
    bool start_array(size_t) override {
        frames_.push_back({Put(Json::array()), {}});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) override {
        out_.error = "The request body is not valid JSON";
        return false;
    }

private:
    // Beyond this many, the numbers are still parsed into the tree but their texts are not kept,
    // and Call::NumberText returns nothing for them.
    static constexpr size_t MAX_NUMBER_TEXTS = 256;

    // An open object or array, and the name or index of its member being read.
    struct Frame {
        Json* container;
        std::string token;
    };

    // The ordered map is built on a vector of pairs. Going through that base allows a plain
    // append, without the map's own search for an existing name; end_object makes up for the check
    // skipped here.
    static Json::object_t::Container& Members(Json& object) {
        return static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
    }
    // Stores a value where the parser stands: as the root, as the next array element or under the
    // name last read. Returns its address in the tree, never null, so the handlers that compare it
    // go on parsing.
    Json* Put(Json value) {
        if (frames_.empty()) {
            out_.value = std::move(value);
            return &out_.value;
        }
        Frame& f = frames_.back();
        if (f.container->is_array()) {
            // The size before the append is the new element's index: with two elements present the
            // token becomes "2".
            f.token = std::to_string(f.container->size());
            f.container->push_back(std::move(value));
            return &f.container->back();
        }
        auto& members = Members(*f.container);
        // The name is copied, not moved, because the frame still needs it for paths while a nested
        // value is read.
        members.emplace_back(f.token, std::move(value));
        return &members.back().second;
    }
    // Writes a JSON Pointer, in which '~' and '/' inside a name are escaped: the member "a/b"
    // gives "/a~1b". NumberText finds the stored texts by this exact spelling.
    std::string Pointer() const {
        std::string out;
        for (const Frame& f : frames_) {
            out += '/';
            for (const char c : f.token)
                out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        }
        return out;
    }
    // "paymentDetails.transactionId", "items[2].id": where a member of the innermost open object
    // stands, for a message.
    std::string Where(const std::string& name) const {
        std::string out;
        // Stops before the innermost frame, whose token is replaced by `name`. For a repeated "id"
        // in the third element of "items", the frames give "items", then "[2]", and the line after
        // the loop adds ".id".
        for (size_t i = 0; i + 1 < frames_.size(); ++i) {
            if (frames_[i].container->is_array())
                out += "[" + frames_[i].token + "]";
            else
                out += (out.empty() ? "" : ".") + frames_[i].token;
        }
        out += (out.empty() ? "" : ".") + name;
        // Keep the message short; cut on a character's first byte.
        if (out.size() > 80) {
            size_t cut = 80;
            while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
                --cut;
            out = out.substr(0, cut) + "...";
        }
        return out;
    }

    JsonRead& out_;
    std::vector<Frame> frames_;
};

} // namespace

JsonRead ReadJson(std::string_view text) {
    JsonRead out;
    StrictReader reader(out);
    // The reader's own message, such as the one for a repeated name, takes precedence; the general
    // text fills in when parsing stopped without one.
    if (!Json::sax_parse(text, &reader) && out.error.empty())
        out.error = "The request body is not valid JSON";
    if (!out.error.empty()) {
        // A refused text leaves no half-built tree behind: the value is null and the number texts
        // are gone.
        out.value = nullptr;
        out.numberTexts.clear();
    }
    return out;
}

// A missing header and one with an empty value look the same to the caller.
std::string Request::Header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

Response Response::FromJson(const Json& body, int status) {
    Response r;
    r.status = status;
    // Texts the client sent may hold anything; replacing broken UTF-8 keeps dump() from throwing.
    r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return r;
}

Response Response::Error(int status, const std::string& message) {
    return FromJson(Json{{"success", false}, {"message", message}}, status);
}

// Parsed on the first call and kept in the Call, so the reference is good as long as the Call is.
// An empty body is not valid JSON and gives a 400: a client with nothing to say has to send "{}".
const Json& Call::Body() const {
    if (!body_) {
        JsonRead read = ReadJson(request.body);
        if (!read.error.empty()) throw HttpError(400, read.error);
        if (!read.value.is_object()) throw HttpError(400, "The request body must be a JSON object");
        body_ = std::move(read);
    }
    return body_->value;
}

// Returns a number as digits, so that an amount need not pass through a double: 10.50 comes back
// as "10.50", where the parsed value would print as 10.5. Members that are not numbers give
// nothing.
std::optional<std::string> Call::NumberText(const std::string& pointer) const {
    const Json& body = Body();
    const Json* at = nullptr;
    try {
        at = &body.at(Json::json_pointer(pointer));
    } catch (const Json::exception&) {
        return std::nullopt; // no such member, or not a pointer
    }
    // Has to be asked before is_number, which is true for these as well and would return the
    // digits of the double.
    if (at->is_number_float()) {
        const auto text = body_->numberTexts.find(pointer);
        return text == body_->numberTexts.end() ? std::nullopt : std::optional<std::string>(text->second);
    }
    // A whole number's digits are its value's (JSON has no leading zeros or plus signs).
    if (at->is_number()) return at->dump();
    return std::nullopt;
}

std::optional<std::string> Call::OptionalString(const std::string& key, size_t maxLength) const {
    const Json& body = Body();
    const auto it = body.find(key);
    // A missing member and a null are both "not given"; an empty text is given and is returned as
    // such.
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw HttpError(400, "\"" + key + "\" must be a text, not " + TypeName(*it));
    std::string value = it->get<std::string>();
    if (CodePoints(value) > maxLength)
        throw HttpError(400, "\"" + key + "\" is longer than " + std::to_string(maxLength) + " characters");
    return value;
}

// Refuses only a missing member or a null. An empty text passes, so a handler that needs content
// has to test for it.
std::string Call::String(const std::string& key, size_t maxLength) const {
    auto value = OptionalString(key, maxLength);
    if (!value) throw HttpError(400, "\"" + key + "\" is missing");
    return std::move(*value);
}

std::vector<std::string> PathSegments(std::string_view path) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        // Empty segments are dropped, so "/api//v1/" and "/api/v1" both give "api", "v1" and reach
        // the same route.
        if (end > at) out.emplace_back(path.substr(at, end - at));
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must be there: "%4" at the end is refused. "%41" gives 4 * 16 + 1 = 65,
            // the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Works on one segment after the path was split, so "a%2Fb" stays a single parameter with the
// value "a/b". A zero byte or broken UTF-8 gives nothing, and Match then treats the route as not
// matching.
std::optional<std::string> DecodePathParameter(std::string_view segment) {
    auto decoded = PercentDecode(segment, false);
    if (!decoded || decoded->find('\0') != std::string::npos || !DecodeUtf8(*decoded)) return std::nullopt;
    return decoded;
}

std::map<std::string, std::string> ParseQuery(std::string_view query) {
    std::map<std::string, std::string> out;
    size_t at = 0;
    while (at < query.size()) {
        size_t amp = query.find('&', at);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view pair = query.substr(at, amp - at);
        const size_t eq = pair.find('=');
        // Without an '=' the whole pair is the name and the value is empty; with several, the
        // first one splits, so "a=b=c" gives "b=c".
        const auto key = PercentDecode(pair.substr(0, eq), true);
        const auto value =
            PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        // A pair that does not decode or has no name is skipped without failing the query. emplace
        // keeps the first of repeated names: "a=1&a=2" gives "1".
        if (key && value && !key->empty()) out.emplace(*key, *value);
        at = amp + 1;
    }
    return out;
}

void Router::Add(std::string method, std::string_view pattern, Handler handler, Access access) {
    Route r;
    r.method = Upper(std::move(method));
    r.segments = PathSegments(pattern);
    // Counts the fixed segments, by which Handle ranks routes that match the same path:
    // "/users/me" has 2 and wins over "/users/{id}" with 1.
    for (const std::string& s : r.segments)
        if (s.empty() || s.front() != '{') ++r.literals;
    r.handler = std::move(handler);
    r.access = access;
    routes_.push_back(std::move(r));
}

// Returns the parameters by name, an empty map for a match without any, or nothing when the route
// does not fit. Fixed segments are compared with the path as sent, undecoded and with letter case
// counting.
std::optional<std::map<std::string, std::string>> Router::Match(const Route& route,
                                                                const std::vector<std::string>& path) {
    if (route.segments.size() != path.size()) return std::nullopt;
    std::map<std::string, std::string> params;
    for (size_t i = 0; i < path.size(); ++i) {
        const std::string& s = route.segments[i];
        if (s.size() >= 2 && s.front() == '{' && s.back() == '}') {
            const auto decoded = DecodePathParameter(path[i]);
            if (!decoded) return std::nullopt;
            params[s.substr(1, s.size() - 2)] = *decoded;
        } else if (s != path[i]) {
            return std::nullopt;
        }
    }
    return params;
}

void Router::Write(const std::string& line) const {
    if (log_) log_(line);
}

Response Router::Handle(const Request& request) const {
    if (request.body.size() > limits_.maxBodyBytes)
        return Response::Error(413, "The request body is larger than " +
                                        std::to_string(limits_.maxBodyBytes / 1024) + " KiB");
    const std::vector<std::string> path = PathSegments(request.path);
    const std::string method = Upper(request.method);
    const Route* best = nullptr;
    std::map<std::string, std::string> bestParams;
    std::vector<std::string> allowed;
    // Goes through all routes, since a later one may match with more fixed segments. Between
    // equals the one added first stays, as the comparison is strict.
    for (const Route& r : routes_) {
        auto params = Match(r, path);
        if (!params) continue;
        // HEAD is not served: a client that asks it sees 405 with what is.
        if (r.method != method) {
            if (std::find(allowed.begin(), allowed.end(), r.method) == allowed.end())
                allowed.push_back(r.method);
            continue;
        }
        if (!best || r.literals > best->literals) {
            best = &r;
            bestParams = std::move(*params);
        }
    }
    if (!best) {
        // No route has this path, whatever the method, so it is a 404. Otherwise the path exists
        // and the answer is a 405 that lists its methods, such as "GET, PUT".
        if (allowed.empty()) return Response::Error(404, "Not found: " + request.path);
        Response r = Response::Error(405, request.method + " is not allowed here");
        std::string allow;
        for (const std::string& m : allowed)
            allow += (allow.empty() ? "" : ", ") + m;
        r.headers.emplace_back("Allow", allow);
        return r;
    }
    std::string userId;
    // The sign-in is checked only once a route is chosen, so an unknown path gives 404 even
    // without a token. On routes that do not ask for it, userId stays empty.
    if (best->access == Access::Member) {
        if (request.bearerToken.empty()) return Response::Error(401, "Sign in first: no token was sent");
        // With no authenticator set, nobody counts as signed in and the request gets a 401.
        const auto who = authenticate_ ? authenticate_(request.bearerToken) : std::nullopt;
        if (!who) return Response::Error(401, "Your session has expired. Please sign in again.");
        userId = *who;
    }
    try {
        // The Call is built inside the try and the body is parsed from within the handler, so a
        // malformed body ends as a 400 through the HttpError clause.
        const Call call(request, std::move(bestParams), std::move(userId));
        return best->handler(call);
    } catch (const HttpError& e) {
        return Response::Error(e.status, e.what());
    } catch (const std::exception& e) {
        // The detail stays in the log; the client learns only that it failed and the id to quote.
        const std::string id = ErrorId();
        Write("[Backend] " + request.method + " " + request.path + " failed (error " + id + "): " + e.what());
        return Response::Error(500, "Something went wrong on our side (error " + id + ")");
    }
}

} // namespace server::backend
