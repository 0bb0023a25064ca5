// "PelmoAuth", the sign-in scene: the emblem over one card at a time (phone number, one-time
// password, or why the player cannot go on: maintenance, an update, a suspended account), the
// status line under the card, and the sign-in screen that drives them.
#include "engine/ui/ui.h"
#include "scenes/board_art.h"
#include "scenes/loading_overlay.h"
#include "scenes/scenes.h"
#include "scenes/signin_art.h"
#include "scenes/widgets.h"
#include "shell/scene_initializer.h"
#include "signin/login_input.h"
#include "signin/login_screen.h"

namespace scenes {

using namespace engine;

namespace {

constexpr Color FIELD_INK = Color::Rgb(0x1f2933);
constexpr Color FIELD_HINT = Color::Rgb(0x8a9bb0);
constexpr Color GOOGLE_FACE = Color::Rgb(0xffffff);
constexpr Color DANGER = Color::Rgb(0xe5484d);
constexpr Color CALM = Color::Rgb(0x3d8bfd);
constexpr Color TEAL = Color::Rgb(0x22b8a7);
// The shared card width; the contents derive theirs from it, so headings are 860 wide and body
// texts, fields and main buttons 820.
constexpr float CARD_W = 940;

// Anchors to the middle of the parent, so positions are offsets from its centre with y growing
// upwards. Parts that must hold to a screen edge call SetAnchor themselves.
void Place(Component* c, Vec2 position, Vec2 size) {
    c->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, position, size);
}

// Every card gets the same position, 260 below the canvas centre, and differs only in height. The
// cards therefore lie over each other and are meant to be shown one at a time.
SceneObject* MakeCard(SceneObject* parent, const std::string& name, float height) {
    Image* card =
        MakeImage(parent, name, RoundedBox(art::CARD, 0.07f, art::CARD_EDGE, 0.006f), Color::White());
    Place(card, {0, -260}, {CARD_W, height});
    return &card->gameObject();
}

Text* Heading(SceneObject* card, const std::string& name, const std::string& text, float y) {
    Text* t = MakeText(card, name, text, 64, Color::White(), TextAnchor::MiddleCenter, true);
    Place(t, {0, y}, {CARD_W - 80, 90});
    return t;
}

// The default height suits a one-line hint; BlockCard passes 180 to leave room for a longer
// message.
Text* Body(SceneObject* card, const std::string& name, const std::string& text, float y, float height = 80) {
    Text* t = MakeText(card, name, text, 40, art::MUTED);
    Place(t, {0, y}, {CARD_W - 120, height});
    return t;
}

Image* Badge(SceneObject* card, SpritePtr picture, float y) {
    Image* b = MakeImage(card, "Badge", std::move(picture), Color::White());
    Place(b, {0, y}, {150, 150});
    return b;
}

// The face image is the field's own object, and the hint and the typed text are its children. The
// InputField is added last, when both children exist; nothing here passes them to it, so they are
// tied to it only by being its children under these names.
InputField* MakeField(SceneObject* parent, const std::string& name, const std::string& hint, Vec2 position,
                      Vec2 size, int limit) {
    Image* face = MakeImage(parent, name, art::FieldFace(), Color::White());
    Place(face, position, size);
    SceneObject* o = &face->gameObject();
    Text* hintText = MakeText(o, "Placeholder", hint, 44, FIELD_HINT, TextAnchor::MiddleLeft);
    hintText->gameObject().rectTransform()->Stretch(36, 0, 36, 0);
    Text* typed = MakeText(o, "Text", "", 48, FIELD_INK, TextAnchor::MiddleLeft, true);
    // The same insets as the hint, so typed characters begin exactly where the placeholder did.
    typed->gameObject().rectTransform()->Stretch(36, 0, 36, 0);
    auto* field = o->AddComponent<InputField>();
    field->characterLimit = limit;
    return field;
}

// A button without a face: a label that reads as a link.
Button* TextButton(SceneObject* parent, const std::string& name, const std::string& label, Vec2 position,
                   Vec2 size, Color color) {
    // A clear image with no sprite gives the button its full touch area, which can be larger than
    // the words drawn on it.
    Image* hit = MakeImage(parent, name, nullptr, Color::Clear());
    Place(hit, position, size);
    auto* b = hit->gameObject().AddComponent<Button>();
    Text* t = MakeText(&hit->gameObject(), "Text", label, 42, color, TextAnchor::MiddleCenter, true);
    t->gameObject().rectTransform()->Stretch();
    // The label stands in as the button's graphic because the image behind it is invisible.
    b->targetGraphic = t;
    return b;
}

Button* MainButton(SceneObject* parent, const std::string& name, const std::string& label, float y,
                   Color face = art::GOLD, Color ink = art::INK) {
    Button* b = MakeButton(parent, name, label, face, ink);
    Place(b, {0, y}, {CARD_W - 120, 140});
    return b;
}

// Creates the card and stores its inputs and buttons in the screen's fields; no click handlers are
// attached here. The panel itself is not stored: BuildAuth looks it up afterwards by the name
// "Loginscreenpanel", so the two places must keep the same name.
void BuildLoginCard(SceneObject* canvas, Ruvi::UI::LoginScreen& s) {
    SceneObject* card = MakeCard(canvas, "Loginscreenpanel", 900);
    Heading(card, "Title", "Sign in", 350);
    Body(card, "Hint", "We'll text you a one-time password.", 275);

    Text* label = MakeText(card, "PhoneLabel", "Mobile number", 38, art::MUTED, TextAnchor::MiddleLeft, true);
    Place(label, {0, 185}, {CARD_W - 120, 60});
    // The limit counts characters and lies four above PHONE_MAX_DIGITS, so the field alone does
    // not hold an entry to the digit maximum. The OTP field is built the same way.
    s.phoneInput = MakeField(card, "PhoneInput", "10-digit number", {0, 90}, {CARD_W - 120, 130},
                             static_cast<int>(Ruvi::UI::PHONE_MAX_DIGITS + 4));
    s.sendOtpButton = MainButton(card, "SendOtpButton", "Send OTP", -70);

    Image* divider = MakeImage(card, "Divider", art::Divider(art::CARD_EDGE), Color::White());
    Place(divider, {0, -190}, {CARD_W - 120, 40});
    // Sits at the same height as the divider and is created after it, so the word is centred on
    // the line.
    Text* orText = MakeText(card, "Or", "or", 38, art::MUTED);
    Place(orText, {0, -190}, {200, 60});

    Button* google =
        MainButton(card, "GoogleLoginButton", "Continue with Google", -310, GOOGLE_FACE, FIELD_INK);
    // Relies on MakeButton naming its label child "Text"; the result is used at once, without a
    // null check.
    auto* googleLabel = google->gameObject().Find("Text")->GetComponent<Text>();
    googleLabel->fontSize = 48;
    // The left inset of 150 keeps the words clear of the mark: centred 100 from the left edge and
    // 92 wide, the mark ends at 146.
    googleLabel->gameObject().rectTransform()->Stretch(150, 0, 40, 0);
    Image* mark = MakeImage(&google->gameObject(), "GoogleMark", art::GoogleMark(), Color::White());
    // Keeps the picture from taking touches, so a tap on the mark still reaches the button under
    // it.
    mark->raycastTarget = false;
    mark->gameObject().rectTransform()->SetAnchor({0, 0.5f}, {100, 0}, {92, 92});
    s.googleLoginButton = google;
}

// Unlike the login card, this one stores its own panel in the screen, together with both inputs
// and the three buttons.
void BuildOtpCard(SceneObject* canvas, Ruvi::UI::LoginScreen& s) {
    SceneObject* card = MakeCard(canvas, "Otpverifypanel", 980);
    Badge(card, art::LockBadge(TEAL, Color::White()), 380);
    Heading(card, "Title", "Verify OTP", 265);
    Body(card, "Hint", "Type the code from the text message.", 195);
    s.otpInput = MakeField(card, "OtpInput", "One-time password", {0, 85}, {CARD_W - 120, 130},
                           static_cast<int>(Ruvi::UI::OTP_MAX_DIGITS + 4));
    s.referCodeInput =
        MakeField(card, "ReferCodeInput", "Referral code (optional)", {0, -60}, {CARD_W - 120, 120}, 32);
    s.verifyOtpButton = MainButton(card, "VerifyOtpButton", "Verify", -215);
    // The two links share one row: each is 420 wide and centred 215 from the middle, which leaves
    // a gap of 10 between them and keeps the row's 850 inside the 940 card.
    s.backButton = TextButton(card, "BackButton", "Change number", {-215, -360}, {420, 100}, art::MUTED);
    s.resendOtpButton = TextButton(card, "ResendOtpButton", "Resend OTP", {215, -360}, {420, 100}, art::GOLD);
    s.otpPanel = card;
}

// Builds the common form of the cards that stop the player. `textField` is an output: it receives
// the message text, so the screen can replace the default wording passed in `text`. The caller
// adds the buttons, since their number and handling differ.
SceneObject* BlockCard(SceneObject* canvas, const std::string& name, SpritePtr badge,
                       const std::string& title, const std::string& text, Ref<Text>& textField) {
    SceneObject* card = MakeCard(canvas, name, 820);
    Badge(card, std::move(badge), 270);
    Heading(card, "Title", title, 140);
    textField = Body(card, "Message", text, 10, 180);
    return card;
}

void BuildBlockCards(SceneObject* canvas, Ruvi::UI::LoginScreen& s) {
    s.maintenancePanel =
        BlockCard(canvas, "MaintenancePanel", art::SpannerBadge(CALM, Color::White()), "Under maintenance",
                  "We're improving Ruvi. Please come back soon.", s.maintenanceText);
    s.maintenanceExitButton =
        MainButton(s.maintenancePanel, "ExitButton", "Exit", -270, art::CARD_EDGE, Color::White());

    s.updatePanel = BlockCard(canvas, "UpdatePanel", art::UpdateBadge(TEAL, Color::White()),
                              "Update available", "A newer version of Ruvi is available.", s.updateText);
    // Placed higher than the other cards' exit button to make room for the "Later" link. At 140
    // high it reaches down to -270, and the link, 100 high around -330, starts at -280.
    s.updateExitButton = MainButton(s.updatePanel, "UpdateButton", "Exit", -200);
    s.updateLaterButton =
        TextButton(s.updatePanel, "LaterButton", "Later", {0, -330}, {420, 100}, art::MUTED);

    s.banPanel = BlockCard(canvas, "BanPanel", art::StopBadge(DANGER, Color::White()), "Account on hold",
                           Ruvi::UI::LoginScreen::BAN_TEXT, s.banReasonText);
    Button* banExit = MainButton(s.banPanel, "ExitButton", "Exit", -270, art::CARD_EDGE, Color::White());
    // This button has no field in the screen, so its click is wired here. The lambda refers to the
    // LoginScreen component itself, not to a local of the builder, so it stays valid after
    // building ends but needs the component to outlive the button.
    banExit->onClick.AddListener([&s] { s.QuitApp(); });
}

void BuildAuth(Engine& e) {
    // The managers first: the screen looks for them when it starts.
    SceneObject* screenObject = e.CreateObject("LoginScreen");
    // The object is switched on once with only the SceneInitializer on it, its loading template
    // already set, and switched off again before LoginScreen is added. LoginScreen thus stays
    // inactive until the last step of this function, when the fields it works with are filled.
    screenObject->SetActive(false);
    screenObject->AddComponent<Ruvi::UI::SceneInitializer>()->loadingManagerTemplate = MakeLoadingTemplate(e);
    screenObject->SetActive(true);
    screenObject->SetActive(false);
    auto* screen = screenObject->AddComponent<Ruvi::UI::LoginScreen>();

    SceneObject* canvas = MakeCanvas(e, "PelmoAuth_Canvas");
    MakeImage(canvas, "Background", art::Backdrop(), Color::White())->gameObject().rectTransform()->Stretch();

    // The header: emblem and name, anchored to the top so a tall screen keeps them up there.
    SceneObject* header = MakeRectObject(canvas, "Header", {1080, 560});
    header->rectTransform()->SetAnchor({0.5f, 1}, {0, -330}, {1080, 560});
    // Halo and emblem share one centre; the halo is larger and created first, so it shows as a
    // ring of light behind the emblem.
    Image* halo = MakeImage(header, "Halo", art::Halo(art::GOLD), Color::White());
    Place(halo, {0, 60}, {520, 520});
    Image* emblem = MakeImage(header, "Emblem", art::Emblem(), Color::White());
    Place(emblem, {0, 60}, {270, 270});
    Text* title = MakeText(header, "Title", "Ruvi", 120, art::GOLD, TextAnchor::MiddleCenter, true);
    Place(title, {0, -150}, {800, 140});
    Text* tag = MakeText(header, "Tagline", "Roll. Race. Win.", 44, Color::White());
    Place(tag, {0, -240}, {800, 60});

    BuildLoginCard(canvas, *screen);
    BuildOtpCard(canvas, *screen);
    BuildBlockCards(canvas, *screen);
    // Must follow BuildLoginCard, which creates the object searched for here.
    screen->loginPanel = canvas->Find("Loginscreenpanel");

    // Over the loading overlay, which dims the screen and takes every other touch.
    SceneObject* above = MakeCanvas(e, "AutoLoginCanvas", 1001);
    Button* cancel =
        MakeButton(above, "CancelAutoLoginButton", "Cancel auto-login", art::CARD_EDGE, Color::White());
    cancel->gameObject().rectTransform()->SetAnchor({0.5f, 0}, {0, 165}, {640, 120});
    screen->cancelAutoLoginButton = cancel;

    // Belongs to the canvas rather than to a card, so one line serves all cards and stays when
    // they change. It starts empty and keeps to the bottom edge, above the footer.
    Text* status = MakeText(canvas, "StatusText", "", 42, Color::White());
    status->gameObject().rectTransform()->SetAnchor({0.5f, 0}, {0, 190}, {980, 140});
    screen->statusText = status;
    Text* footer = MakeText(canvas, "Footer", "18+ only. Play responsibly.", 34, art::MUTED);
    footer->gameObject().rectTransform()->SetAnchor({0.5f, 0}, {0, 52}, {900, 56});

    // Has to stay last: once active, the screen may use any panel, input, button or text assigned
    // above.
    screenObject->SetActive(true);
}

} // namespace

// BuildAuth is local to this file, so code elsewhere reaches it through the scene name registered
// here.
void RegisterAuth(Engine& engine) {
    engine.RegisterScene("PelmoAuth", BuildAuth);
}

} // namespace scenes
