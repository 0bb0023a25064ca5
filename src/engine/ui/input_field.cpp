/*
 * Keeps the text of input fields and decides which field has the keyboard. Typed text and keys go
 * through the free functions to the focused field, where Filter drops characters that the content
 * type refuses and Change stores the result, updates the labels and notifies listeners. Focus is
 * one reference shared by the whole process, so activating a field first ends the edit in the
 * previous one.
 */
#include "engine/ui/input_field.h"

#include "engine/core/engine.h"
#include "engine/render/font.h"

namespace engine {

namespace {

// One focused field per process: there is one keyboard.
Ref<InputField>& Focused() {
    static Ref<InputField> focused;
    return focused;
}

size_t CountCodePoints(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        NextCodePoint(s, i);
        ++n;
    }
    return n;
}

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string InputField::Filter(std::string_view current, std::string_view typed) const {
    std::string out(current);
    // The limit counts code points, not bytes, and includes the text already there: with a limit
    // of 5, "abc" takes two more characters.
    size_t count = CountCodePoints(out);
    for (size_t i = 0; i < typed.size();) {
        const size_t start = i;
        const char32_t c = NextCodePoint(typed, i);
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        bool ok = true;
        switch (contentType) {
        case ContentType::Standard:
        case ContentType::Password:
            ok = c >= 0x20 || c == '\t' || (c == '\n' && multiLine);
            break;
        case ContentType::IntegerNumber:
            // Testing the accumulated text, not the typed piece, allows a minus only in first
            // place: typing "-" after "12" adds nothing.
            ok = IsDigit(c) || (c == '-' && out.empty());
            break;
        case ContentType::DecimalNumber:
            ok = IsDigit(c) || (c == '-' && out.empty()) || (c == '.' && out.find('.') == std::string::npos);
            break;
        case ContentType::PhoneNumber:
        case ContentType::Pin:
            ok = IsDigit(c);
            break;
        case ContentType::Alphanumeric:
            ok = IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            break;
        }
        if (c == 0x7F) ok = false;
        if (!ok) continue;
        // Copies the character's original bytes, since NextCodePoint has moved i just past it.
        out.append(typed, start, i - start);
        ++count;
    }
    return out;
}

void InputField::Change(std::string value, bool notify) {
    // An unchanged value ends here, so setting the same text again raises no event.
    if (value == text_) return;
    text_ = std::move(value);
    Refresh();
    // Runs after the text and labels are up to date, so a listener sees the new state.
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string_view value) {
    Change(Filter("", value), true);
}
void InputField::SetTextWithoutNotify(std::string_view value) {
    Change(Filter("", value), false);
}

void InputField::Refresh() {
    if (auto* t = textComponent.get()) {
        t->richText = false; // what the player typed is shown as typed
        if (contentType == ContentType::Password || contentType == ContentType::Pin)
            t->text.assign(CountCodePoints(text_), '*');
        else
            t->text = text_;
    }
    if (auto* p = placeholder.get()) p->SetEnabled(text_.empty());
}

bool InputField::isFocused() const {
    return Focused() == this;
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || isFocused()) return;
    // The other field's onEndEdit runs before this field takes the focus.
    if (InputField* other = Focused().get()) other->DeactivateInputField();
    Focused() = this;
}

void InputField::DeactivateInputField() {
    if (!isFocused()) return;
    // Focus is released before the event, so a listener sees the field as unfocused, and a nested
    // call to this method returns at once.
    Focused().reset();
    onEndEdit.Invoke(text_);
}

void InputField::Insert(std::string_view utf8) {
    if (readOnly) return;
    Change(Filter(text_, utf8), true);
}

void InputField::Backspace() {
    if (readOnly || text_.empty()) return;
    size_t last = text_.size() - 1;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to remove a whole character: for the
    // bytes C3 A9 it skips A9 and cuts at C3. The check on last keeps the index from going below
    // 0.
    while (last > 0 && (static_cast<unsigned char>(text_[last]) & 0xC0) == 0x80)
        --last;
    Change(text_.substr(0, last), true);
}

void InputField::Submit() {
    if (multiLine && !readOnly) {
        Insert("\n");
        return;
    }
    DeactivateInputField();
}

void InputField::Awake() {
    Selectable::Awake();
    // References that are already set are kept; the lookup by child name only fills gaps.
    if (!textComponent)
        if (SceneObject* o = gameObject().Find("Text")) textComponent = o->GetComponent<Text>();
    if (!placeholder)
        if (SceneObject* o = gameObject().Find("Placeholder")) placeholder = o->GetComponent<Graphic>();
    // The field's own background is the tinted graphic, never its label.
    if (targetGraphic && textComponent && targetGraphic.get() == textComponent.get()) targetGraphic.reset();
    Refresh();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Disabling a focused field ends its edit, so onEndEdit still delivers the text typed so far.
    DeactivateInputField();
}

void InputField::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) ActivateInputField();
}

void TypeText(Engine& engine, std::string_view utf8) {
    if (InputField* f = FocusedInputField(engine)) f->Insert(utf8);
}

void PressEditKey(Engine& engine, EditKey key) {
    InputField* f = FocusedInputField(engine);
    if (!f) return;
    if (key == EditKey::Backspace)
        f->Backspace();
    else
        f->Submit();
}

InputField* FocusedInputField(const Engine& engine) {
    InputField* f = Focused().get();
    // The focus is shared across engines, so a field belonging to another engine, or one that is
    // inactive, counts as none here.
    if (!f || &f->gameObject().engine() != &engine || !f->isActiveAndEnabled()) return nullptr;
    return f;
}

} // namespace engine
