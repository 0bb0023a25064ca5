/*
 * Reads header values of the form "type; name=value" and, on top of that, splits a whole form body
 * into its fields. ParseForm gets the boundary through FormBoundary, then walks the body with one
 * index: a part's headers, its data, and the delimiter after it, which tells whether another part
 * follows or the form ends. Content types and dispositions both go through ParseHeaderValue, so
 * quoting and letter case are treated alike in them. The first refusal ends the walk and leaves an
 * error text with no fields. Nothing is kept between calls, and the returned fields own copies of
 * their bytes.
 */
#include "backend/multipart.h"

#include <algorithm>
#include <cctype>

namespace server::backend {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The result is a view into the argument, good only as long as the text behind it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The parameter is unsigned because std::isalnum is undefined for negative values, which a plain
// char above 0x7f can be.
bool TokenChar(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The characters a boundary may hold (RFC 2046); a space may not end it.
bool BoundaryChar(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("'()+_,-./:=? ").find(static_cast<char>(c)) != std::string_view::npos;
}

// "type; a=b; c="d"" as the lower-case type and its parameters (names in lower case). Nothing
// when it does not read as that; a parameter named twice is refused too.
struct HeaderValue {
    std::string type;
    std::vector<std::pair<std::string, std::string>> params;
    const std::string* Param(const std::string& name) const {
        // The pointer reaches into params: it dies with this object and may dangle once another
        // parameter is appended.
        for (const auto& [n, v] : params)
            if (n == name) return &v;
        return nullptr;
    }
};

// One cursor, `at`, moves left to right and the lambdas advance it. The text form-data;
// name="a\"b" gives the type form-data and a parameter name with the value a"b.
std::optional<HeaderValue> ParseHeaderValue(std::string_view text) {
    HeaderValue out;
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    auto token = [&]() -> std::string {
        const size_t start = at;
        while (at < text.size() && TokenChar(static_cast<unsigned char>(text[at])))
            ++at;
        return std::string(text.substr(start, at - start));
    };
    skipSpace();
    out.type = Lower(token());
    if (at < text.size() && text[at] == '/') { // a media type's subtype
        ++at;
        const std::string sub = token();
        if (sub.empty()) return std::nullopt;
        out.type += "/" + Lower(sub);
    }
    if (out.type.empty()) return std::nullopt;
    for (;;) {
        skipSpace();
        if (at == text.size()) return out;
        // Only a ';' may follow the type or a parameter, and it must bring a parameter with it:
        // "text/plain;" is refused at the empty name below.
        if (text[at] != ';') return std::nullopt;
        ++at;
        skipSpace();
        const std::string name = Lower(token());
        if (name.empty() || at >= text.size() || text[at] != '=') return std::nullopt;
        ++at;
        std::string value;
        // A quoted value may hold spaces, ';' and '=' and may be empty; an unquoted one is a token
        // of at least one character.
        if (at < text.size() && text[at] == '"') {
            ++at;
            bool closed = false;
            while (at < text.size()) {
                const char c = text[at++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The character after a backslash is taken as it stands, so an escaped quote does
                // not end the value.
                if (c == '\\') {
                    if (at == text.size()) return std::nullopt;
                    value += text[at++];
                } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                    return std::nullopt;
                } else {
                    value += c;
                }
            }
            if (!closed) return std::nullopt;
        } else {
            value = token();
            if (value.empty()) return std::nullopt;
        }
        if (out.Param(name)) return std::nullopt;
        out.params.emplace_back(name, std::move(value));
    }
}

} // namespace

std::optional<std::string> FormBoundary(std::string_view contentType) {
    const auto value = ParseHeaderValue(contentType);
    if (!value || value->type != "multipart/form-data") return std::nullopt;
    const std::string* boundary = value->Param("boundary");
    // back() needs a non-empty string, so the test for emptiness has to stand before it.
    if (!boundary || boundary->empty() || boundary->size() > 70 || boundary->back() == ' ')
        return std::nullopt;
    for (unsigned char c : *boundary)
        if (!BoundaryChar(c)) return std::nullopt;
    return *boundary;
}

FormParse ParseForm(std::string_view contentType, std::string_view body, const FormLimits& limits) {
    FormParse out;
    // Drops the parts read so far, so that a caller never finds fields beside an error.
    auto fail = [&](std::string why) {
        out.fields.clear();
        out.error = std::move(why);
        return out;
    };
    const auto boundary = FormBoundary(contentType);
    if (!boundary) return fail("The request is not a multipart form with a boundary");
    // The opening boundary has no line break before it, the later ones do. For the boundary XY,
    // `first` is "--XY\r\n" (6 bytes, so the first part's headers start at 6) and `delimiter` is
    // "\r\n--XY".
    const std::string first = "--" + *boundary + "\r\n";
    const std::string delimiter = "\r\n--" + *boundary;
    if (body.substr(0, first.size()) != first) return fail("The form does not start with its boundary");
    size_t at = first.size();
    for (;;) {
        // Tested before a part is read: with maxParts at 4, a fifth part is refused before its
        // headers are looked at.
        if (out.fields.size() == limits.maxParts)
            return fail("The form has more than " + std::to_string(limits.maxParts) + " parts");
        // The part's headers, up to the empty line.
        const size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string_view::npos || headersEnd - at > limits.maxHeaderBytes)
            return fail("A form part's headers are missing or too long");
        FormField field;
        bool named = false, typed = false;
        // The bound takes in the line break that ends the last header. The search for a line's end
        // stops at headersEnd at the latest, so `end` is never npos, and `line` then becomes
        // headersEnd + 2, which ends the loop.
        for (size_t line = at; line < headersEnd + 2;) {
            const size_t end = body.find("\r\n", line);
            const std::string_view header = body.substr(line, end - line);
            line = end + 2;
            const size_t colon = header.find(':');
            if (colon == std::string_view::npos || colon == 0) return fail("A form part has a broken header");
            const std::string name = Lower(header.substr(0, colon));
            const std::string_view value = Trim(header.substr(colon + 1));
            // Once `named` is set, a second disposition falls through to the last branch and is
            // refused as unexpected; `typed` does the same for the content type.
            if (name == "content-disposition" && !named) {
                const auto disposition = ParseHeaderValue(value);
                const std::string* fieldName = disposition ? disposition->Param("name") : nullptr;
                if (!disposition || disposition->type != "form-data" || !fieldName || fieldName->empty())
                    return fail("A form part has no field name");
                for (const auto& [param, v] : disposition->params)
                    if (param != "name" && param != "filename")
                        return fail("A form part's disposition has an unexpected \"" + param + "\"");
                field.name = *fieldName;
                // The parameter's presence decides, not its value: filename="" still marks the
                // part as a file.
                field.isFile = disposition->Param("filename") != nullptr;
                named = true;
            } else if (name == "content-type" && !typed) {
                const auto type = ParseHeaderValue(value);
                if (!type || type->type.find('/') == std::string::npos)
                    return fail("A form part has a broken content type");
                field.contentType = type->type;
                typed = true;
            } else {
                return fail("A form part has an unexpected header \"" + name + "\"");
            }
        }
        if (!named) return fail("A form part has no field name");
        // The data runs to the next delimiter; the boundary cannot occur inside it.
        const size_t dataStart = headersEnd + 4;
        // The line break before the boundary belongs to the delimiter, so data that ends in a line
        // break of its own keeps it. Empty data works too: the delimiter may begin right at
        // dataStart.
        const size_t dataEnd = body.find(delimiter, dataStart);
        if (dataEnd == std::string_view::npos) return fail("The form ends before its closing boundary");
        field.data = std::string(body.substr(dataStart, dataEnd - dataStart));
        out.fields.push_back(std::move(field));
        at = dataEnd + delimiter.size();
        const std::string_view rest = body.substr(at);
        if (rest.substr(0, 2) == "\r\n") {
            at += 2;
            continue;
        }
        if (rest == "--" || rest == "--\r\n") return out;
        return fail("The form has something after a boundary that does not belong there");
    }
}

} // namespace server::backend
