#include "engine/ui/input_field.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_image.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class InputFieldTest : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas = eng->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // A field as the scenes build one: a background image with a "Text" and a "Placeholder".
    InputField* MakeField(const std::string& name, Vec2 center) {
        SceneObject* o = eng->CreateObject(name, canvas);
        o->AddComponent<RectTransform>()->SetAnchor({0, 0}, center, {600, 100});
        o->AddComponent<Image>();
        SceneObject* text = eng->CreateObject("Text", o);
        text->AddComponent<RectTransform>()->Stretch(10, 0, 10, 0);
        text->AddComponent<Text>();
        SceneObject* hint = eng->CreateObject("Placeholder", o);
        hint->AddComponent<RectTransform>()->Stretch(10, 0, 10, 0);
        hint->AddComponent<Text>()->text = "Enter amount";
        return o->AddComponent<InputField>();
    }
    Text* Label(InputField* f) { return f->gameObject().Find("Text")->GetComponent<Text>(); }

    SceneObject* canvas = nullptr;
};

} // namespace

TEST_F(InputFieldTest, ATapFocusesAndTypedTextGoesIntoTheField) {
    InputField* f = MakeField("Amount", {540, 900});
    std::vector<std::string> changes, ends;
    f->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    f->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });

    TypeText(*eng, "lost"); // nothing focused yet
    EXPECT_EQ(f->text(), "");
    EXPECT_TRUE(f->placeholder->enabled());

    eng->Tap({540, 900});
    eng->StepFrames(1);
    ASSERT_TRUE(f->isFocused());
    EXPECT_EQ(FocusedInputField(*eng), f);
    TypeText(*eng, "5₹");
    TypeText(*eng, "<b>0");
    EXPECT_EQ(f->text(), "5₹<b>0");
    EXPECT_EQ(Label(f)->PlainText(), "5₹<b>0"); // typed tags are shown, not applied
    EXPECT_FALSE(f->placeholder->enabled());

    for (int i = 0; i < 5; ++i)
        PressEditKey(*eng, EditKey::Backspace);
    EXPECT_EQ(f->text(), "5"); // a whole character at a time
    PressEditKey(*eng, EditKey::Enter);
    EXPECT_FALSE(f->isFocused());
    TypeText(*eng, "x");
    EXPECT_EQ(f->text(), "5");
    EXPECT_EQ(changes, (std::vector<std::string>{"5₹", "5₹<b>0", "5₹<b>", "5₹<b", "5₹<", "5₹", "5"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"5"}));
}

TEST_F(InputFieldTest, ContentTypesAndTheLimitFilterWhatIsTyped) {
    struct Case {
        InputField::ContentType type;
        int limit;
        const char* typed;
        const char* text;
        const char* shown;
    };
    using CT = InputField::ContentType;
    const Case cases[] = {
        {CT::Standard, 0, "-12.5a b", "-12.5a b", "-12.5a b"},
        {CT::IntegerNumber, 0, "-12.5-3", "-1253", "-1253"},
        {CT::DecimalNumber, 0, "-12.5.3-", "-12.53", "-12.53"},
        {CT::PhoneNumber, 0, "+91 98765-43210", "919876543210", "919876543210"},
        {CT::Alphanumeric, 0, "ab_12 C!", "ab12C", "ab12C"},
        {CT::Password, 0, "pässword", "pässword", "********"},
        {CT::Pin, 4, "12a345", "1234", "****"},
        {CT::PhoneNumber, 10, "98765432109999", "9876543210", "9876543210"},
        {CT::Standard, 3, "₹₹₹₹", "₹₹₹", "₹₹₹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        InputField* f = MakeField("F", {540, 900});
        f->contentType = c.type;
        f->characterLimit = c.limit;
        f->ActivateInputField();
        TypeText(*eng, c.typed);
        EXPECT_EQ(f->text(), c.text);
        EXPECT_EQ(Label(f)->text, c.shown);
        f->SetText(c.typed); // code that sets the text gets the same filter
        EXPECT_EQ(f->text(), c.text);
        eng->Destroy(&f->gameObject());
        eng->StepFrames(1);
    }
}

TEST_F(InputFieldTest, FocusMovesBetweenFieldsAndEndsWhenHidden) {
    InputField* a = MakeField("A", {540, 900});
    InputField* b = MakeField("B", {540, 600});
    b->multiLine = true;
    std::vector<std::string> ended;
    a->onEndEdit.AddListener([&](const std::string& t) { ended.push_back("A:" + t); });
    b->onEndEdit.AddListener([&](const std::string& t) { ended.push_back("B:" + t); });

    eng->Tap({540, 900});
    eng->StepFrames(1);
    TypeText(*eng, "one");
    eng->Tap({540, 600});
    eng->StepFrames(1);
    EXPECT_TRUE(b->isFocused());
    TypeText(*eng, "two");
    PressEditKey(*eng, EditKey::Enter); // a new line in a multi-line field
    TypeText(*eng, "three");
    EXPECT_EQ(b->text(), "two\nthree");
    b->gameObject().SetActive(false);
    EXPECT_EQ(FocusedInputField(*eng), nullptr);

    // Pressing a button ends the edit too.
    SceneObject* ok = eng->CreateObject("Ok", canvas);
    ok->AddComponent<RectTransform>()->SetAnchor({0, 0}, {540, 300}, {300, 100});
    ok->AddComponent<Image>();
    ok->AddComponent<Button>();
    eng->Tap({540, 900});
    eng->StepFrames(1);
    TypeText(*eng, "!");
    eng->Tap({540, 300});
    eng->StepFrames(1);
    EXPECT_FALSE(a->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"A:one", "B:two\nthree", "A:one!"}));
}
