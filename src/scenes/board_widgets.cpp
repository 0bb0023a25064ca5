/*
 * Keeps two labels on a seat's card in step with the rest of the card by checking again on every
 * Update. For the avatar, the name is decoded code point by code point, the character tests pick
 * at most two word starts, and these are written back as UTF-8. The name last shown is remembered,
 * so the initials are rebuilt after a change and not on every frame. The id label follows the bot
 * badge by switching its drawing, which leaves its text intact.
 */
#include "scenes/board_widgets.h"

#include "engine/render/font.h"

namespace scenes {

using namespace engine;

namespace {

// Signs that sit on the letter before them (accents, vowel signs, the virama) and joiners:
// they never start a word's initial.
bool IsMark(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0900 && cp <= 0x0903) ||
           (cp >= 0x093A && cp <= 0x094F) || (cp >= 0x0951 && cp <= 0x0957) ||
           (cp >= 0x0962 && cp <= 0x0963) || (cp >= 0x200B && cp <= 0x200D) || (cp >= 0xFE00 && cp <= 0xFE0F);
}

bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xA0 || cp == 0x3000;
}

// Letters and digits: ASCII ones, and beyond ASCII anything but marks, punctuation and
// symbols (general punctuation up to the arrows and shapes, and pictographs).
bool StartsInitial(char32_t cp) {
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7 || IsMark(cp)) return false;
    if (cp >= 0x0964 && cp <= 0x0965) return false; // danda
    if (cp >= 0x2000 && cp <= 0x2BFF) return false;
    if (cp >= 0x1F000 || cp == 0xFFFD) return false;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string AvatarInitials::InitialsOf(const std::string& name) {
    if (name.empty() || name == "Waiting...") return "?";
    std::string out;
    int count = 0;
    bool atWordStart = true;
    // There is no increment because NextCodePoint moves i past the bytes it reads. "ana maria
    // lopez" stops at two and gives "AM".
    for (size_t i = 0; i < name.size() && count < 2;) {
        const char32_t cp = NextCodePoint(name, i);
        if (IsSpace(cp)) {
            atWordStart = true;
            continue;
        }
        if (atWordStart && StartsInitial(cp)) {
            AppendUtf8(out, cp >= 'a' && cp <= 'z' ? cp - 'a' + 'A' : cp);
            ++count;
        }
        // Whatever is not a space ends the word start, even a rejected sign: "(bob) smith" gives
        // "S", since the b follows a bracket.
        atWordStart = false;
    }
    return out.empty() ? "?" : out;
}

void AvatarInitials::Update() {
    auto* label = gameObject().GetComponent<Text>();
    if (!label || !avatar) return;
    const bool show = !disc || avatar->sprite == disc;
    if (show != shown_) {
        shown_ = show;
        label->SetEnabled(show);
    }
    // Without a name label this refers to shownFor_ itself, so the test below fails and the text
    // stays. A name changed while a picture shows is picked up once the initials return.
    const std::string& current = name ? name->text : shownFor_;
    if (show && current != shownFor_) {
        shownFor_ = current;
        label->text = InitialsOf(current);
    }
}

void SeatIdLabel::Update() {
    auto* label = gameObject().GetComponent<Text>();
    if (!label) return;
    const bool show = !botBadge || !botBadge->activeSelf();
    if (label->enabled() != show) label->SetEnabled(show);
}

} // namespace scenes
