// Text fields: a tap focuses one; typed text then arrives through TypeText and PressEditKey,
// which the window (from its keyboard events) and the automation driver both call. Text is
// filtered by the field's content type and character limit, and shown through its label,
// with the placeholder label shown while the field is empty.
#pragma once

#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <string>
#include <string_view>

namespace engine {

class Engine;

class InputField : public Cloneable<InputField, Selectable> {
public:
    const char* TypeName() const override { return "InputField"; }
    void Describe(nlohmann::json& out) const override;

    enum class ContentType {
        Standard,
        IntegerNumber, // digits, a leading minus
        DecimalNumber, // digits, one point, a leading minus
        PhoneNumber,   // digits only
        Alphanumeric,  // ASCII letters and digits
        Password,      // anything, shown as asterisks
        Pin            // digits, shown as asterisks
    };

    Ref<Text> textComponent;  // child "Text" unless set
    Ref<Graphic> placeholder; // child "Placeholder" unless set
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0; // in characters; 0: none
    bool multiLine = false; // Enter adds a line instead of ending the edit
    bool readOnly = false;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit; // focus left: Enter, another widget pressed, hidden

    const std::string& text() const { return text_; }
    // Filtered and limited like typed text.
    void SetText(std::string_view value);
    void SetTextWithoutNotify(std::string_view value);

    bool isFocused() const;
    void ActivateInputField();
    void DeactivateInputField();

    // Editing as a keyboard does it, at the end of the text.
    void Insert(std::string_view utf8);
    void Backspace();
    void Submit();

    void Awake() override;
    void OnDisable() override;
    void OnPointerClick(const PointerEvent& e) override;

protected:
    bool IsSelected() const override { return isFocused(); }

private:
    std::string Filter(std::string_view current, std::string_view typed) const;
    void Change(std::string value, bool notify);
    void Refresh();
    std::string text_;
};

enum class EditKey { Backspace, Enter };

// The engine's text-input entry points: typed text and editing keys go to the focused field
// of `engine`; without one they are dropped.
void TypeText(Engine& engine, std::string_view utf8);
void PressEditKey(Engine& engine, EditKey key);
InputField* FocusedInputField(const Engine& engine);

} // namespace engine
