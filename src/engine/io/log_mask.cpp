// The masking step of the log. One linear pass over the line finds the places where a secret
// value follows a telling name, then the registered secrets are masked wherever they remain.
// Hand-written rather than std::regex: log lines can be megabytes of frame text, and regex
// backtracking on such input is slow and can exhaust the stack.
#include <algorithm>
#include <cctype>

#include "engine/io/log.h"

namespace engine {

namespace {

constexpr std::string_view ELLIPSIS = "\u2026";
constexpr size_t SHOWN_CHARS = 4;
constexpr size_t MIN_LENGTH_TO_SHOW = 12;

bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool IsKeyChar(char c) {
    return IsAlnum(c) || c == '_' || c == '-' || c == '.';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}
// Characters of a bearer credential (RFC 6750's b64token, which covers JWTs).
bool IsTokenChar(char c) {
    return IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
}
bool EndsBareValue(char c) {
    return IsSpace(c) || c == '&' || c == '"' || c == '\'' || c == '#' || c == ',' || c == ';' || c == '<' ||
           c == '>' || c == ')' || c == ']' || c == '}' || c == '\\' || c == '\r' || c == '\n';
}

std::string Lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s)
        if (c != '_' && c != '-' && c != '.')
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

bool StartsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
bool EndsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Names whose values are credentials. Flags about tokens ("isOneToken") are not.
bool IsSecretKey(std::string_view key) {
    const std::string k = Lower(key);
    if (StartsWith(k, "is") || StartsWith(k, "has")) return false;
    return EndsWith(k, "token") || k.find("password") != std::string::npos ||
           k.find("passwd") != std::string::npos || k.find("secret") != std::string::npos ||
           StartsWith(k, "otp") || EndsWith(k, "otp") || EndsWith(k, "apikey");
}

// true, false and null say nothing secret; leaving them keeps lines like "OneToken: False" intact.
bool IsMaskable(std::string_view value) {
    static constexpr std::string_view LITERALS[] = {"true", "false", "null", "True", "False", "Null", "NULL"};
    if (value.empty()) return false;
    return std::find(std::begin(LITERALS), std::end(LITERALS), value) == std::end(LITERALS);
}

std::string Masked(std::string_view value) {
    size_t chars = 0, cut = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) {
            if (chars == SHOWN_CHARS) cut = i;
            ++chars;
        }
    }
    if (chars < MIN_LENGTH_TO_SHOW) return std::string(ELLIPSIS);
    return std::string(value.substr(0, cut)) + std::string(ELLIPSIS);
}

bool WordStart(std::string_view t, size_t i) {
    return i == 0 || !(IsAlnum(t[i - 1]) || t[i - 1] == '_');
}

size_t SkipSpaces(std::string_view t, size_t i) {
    while (i < t.size() && IsSpace(t[i]))
        ++i;
    return i;
}

size_t BareValueEnd(std::string_view t, size_t i) {
    while (i < t.size() && !EndsBareValue(t[i]))
        ++i;
    return i;
}

struct Span {
    size_t begin = 0, end = 0; // of the value to mask
    size_t resume = 0;         // where scanning goes on
};

// "Bearer <credential>", any case.
bool MatchBearer(std::string_view t, size_t i, Span& out) {
    static constexpr std::string_view WORD = "bearer";
    if (!WordStart(t, i) || t.size() - i <= WORD.size()) return false;
    for (size_t k = 0; k < WORD.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(t[i + k])) != WORD[k]) return false;
    size_t j = i + WORD.size();
    if (!IsSpace(t[j])) return false;
    j = SkipSpaces(t, j);
    size_t k = j;
    while (k < t.size() && IsTokenChar(t[k]))
        ++k;
    if (k == j) return false;
    out = {j, k, k};
    return true;
}

// "key": value and \"key\": \"value\" (a JSON text quoted inside another one).
bool MatchQuotedKey(std::string_view t, size_t i, Span& out) {
    const bool escaped = t[i] == '\\';
    const size_t keyBegin = i + (escaped ? 2 : 1);
    size_t keyEnd = keyBegin;
    while (keyEnd < t.size() && IsKeyChar(t[keyEnd]))
        ++keyEnd;
    if (keyEnd == keyBegin) return false;
    size_t p = keyEnd;
    if (escaped) {
        if (t.substr(p, 2) != "\\\"") return false;
        p += 2;
    } else {
        if (p >= t.size() || t[p] != '"') return false;
        ++p;
    }
    if (!IsSecretKey(t.substr(keyBegin, keyEnd - keyBegin))) return false;
    p = SkipSpaces(t, p);
    if (p >= t.size() || t[p] != ':') return false;
    p = SkipSpaces(t, p + 1);
    size_t vb = p, ve = p, resume = p;
    if (t.substr(p, 2) == "\\\"") {
        vb = p + 2;
        ve = t.find("\\\"", vb);
        if (ve == std::string_view::npos) ve = t.size();
        resume = ve;
    } else if (p < t.size() && t[p] == '"') {
        vb = p + 1;
        ve = vb;
        while (ve < t.size() && t[ve] != '"')
            ve += t[ve] == '\\' && ve + 1 < t.size() ? 2 : 1;
        ve = std::min(ve, t.size());
        resume = ve;
    } else {
        ve = BareValueEnd(t, p);
        resume = ve;
    }
    if (!IsMaskable(t.substr(vb, ve - vb))) return false;
    out = {vb, ve, resume};
    return true;
}

// key=value (queries, forms) and key: value (prose, pair frames).
bool MatchBareKey(std::string_view t, size_t i, size_t keyEnd, Span& out) {
    if (keyEnd >= t.size() || (t[keyEnd] != '=' && t[keyEnd] != ':')) return false;
    if (!IsSecretKey(t.substr(i, keyEnd - i))) return false;
    const size_t vb = t[keyEnd] == ':' ? SkipSpaces(t, keyEnd + 1) : keyEnd + 1;
    const size_t ve = BareValueEnd(t, vb);
    if (!IsMaskable(t.substr(vb, ve - vb))) return false;
    out = {vb, ve, ve};
    return true;
}

bool EndsUrl(char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == '\'' || c == '<' || c == '>' ||
           c == '\\' || c == '`' || c == 0x7f;
}

// Whether the word before t[i] ("://" at i) is a network scheme: http, https, ws or wss.
// Other links (a launch URL's game id) keep their named-secret rule only.
bool FollowsNetworkScheme(std::string_view t, size_t i) {
    size_t b = i;
    while (b > 0 && (IsAlnum(t[b - 1]) || t[b - 1] == '+' || t[b - 1] == '-' || t[b - 1] == '.'))
        --b;
    std::string scheme(t.substr(b, i - b));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss";
}

// The rest of a network URL from its "://": a password in its user part and every query
// value are masked, whatever their names. A deployment may put its key under any name
// ("auth", "sig"), and reconnects log the address again and again. Returns where it ends.
size_t MaskUrlFrom(std::string_view t, size_t i, std::string& out) {
    size_t end = i + 3;
    while (end < t.size() && !EndsUrl(t[end]))
        ++end;
    // Punctuation after an address in prose ("...: ", "(see ...).") belongs to the sentence.
    while (end > i + 3 && std::string_view(".,:;!?)]}").find(t[end - 1]) != std::string_view::npos)
        --end;
    const std::string_view url = t.substr(i, end - i);
    const size_t authorityEnd = std::min(url.find_first_of("/?#", 3), url.size());
    const std::string_view authority = url.substr(3, authorityEnd - 3);
    out.append("://");
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        const size_t colon = user.find(':');
        out.append(user.substr(0, colon));
        if (colon != std::string_view::npos) out.append(":").append(ELLIPSIS);
        out.append(authority.substr(at));
    } else {
        out.append(authority);
    }
    const size_t mark = url.find('?', authorityEnd);
    const size_t hash = std::min(url.find('#', authorityEnd), url.size());
    if (mark == std::string_view::npos || mark > hash) {
        out.append(url.substr(authorityEnd));
        return end;
    }
    out.append(url.substr(authorityEnd, mark + 1 - authorityEnd));
    size_t p = mark + 1;
    while (p < hash) {
        const size_t amp = std::min(url.find('&', p), hash);
        const std::string_view pair = url.substr(p, amp - p);
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq + 1 == pair.size()) {
            out.append(pair);
        } else {
            out.append(pair.substr(0, eq + 1));
            out += Masked(pair.substr(eq + 1));
        }
        if (amp < hash) out.push_back('&');
        p = amp + 1;
    }
    out.append(url.substr(hash));
    return end;
}

std::string MaskPatterns(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == ':' && t.substr(i, 3) == "://" && FollowsNetworkScheme(t, i)) {
            i = MaskUrlFrom(t, i, out);
            continue;
        }
        Span span;
        bool found = false;
        size_t skipTo = i + 1;
        if (c == 'B' || c == 'b') found = MatchBearer(t, i, span);
        if (!found && (c == '"' || (c == '\\' && i + 1 < t.size() && t[i + 1] == '"')))
            found = MatchQuotedKey(t, i, span);
        if (!found && IsKeyChar(c) && WordStart(t, i)) {
            size_t keyEnd = i;
            while (keyEnd < t.size() && IsKeyChar(t[keyEnd]))
                ++keyEnd;
            found = MatchBareKey(t, i, keyEnd, span);
            // A whole word is passed over at once, so a name is never matched from its middle.
            if (!found) skipTo = keyEnd;
        }
        if (found) {
            out.append(t.substr(i, span.begin - i));
            out += Masked(t.substr(span.begin, span.end - span.begin));
            i = span.resume;
        } else {
            out.append(t.substr(i, skipTo - i));
            i = skipTo;
        }
    }
    return out;
}

} // namespace

std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets) {
    std::string out = MaskPatterns(text);
    for (const std::string& secret : secrets) {
        if (secret.size() < SHOWN_CHARS) continue;
        const std::string masked = Masked(secret);
        for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + masked.size()))
            out.replace(at, secret.size(), masked);
    }
    return out;
}

} // namespace engine
