// The screen around the board: the top bar (leave button, prize pool, clock, turns left, sound
// and vibration switches), the question before leaving, the toast, the Mania queue panel, the
// dice picker, the confetti, the end-of-match panels and the loading panel.
#include "engine/io/prefs.h"
#include "match/rolling_dice.h"
#include "match_screen/ui_manager.h"
#include "scenes/board_art.h"
#include "scenes/board_parts.h"
#include "scenes/widgets.h"

#include <algorithm>
#include <cstdint>

namespace scenes::board {

using namespace engine;

namespace {

// The smallest text on the 1080-wide canvas.
constexpr float MIN_TEXT = 24;

Text* Label(SceneObject* parent, const std::string& name, const std::string& text, float size, Color color,
            Vec2 at, Vec2 box, bool bold = false, TextAnchor align = TextAnchor::MiddleCenter) {
    Text* t = MakeText(parent, name, text, size, color, align, bold);
    t->wrap = false;
    t->bestFit = true;
    // Fitting may shrink a long text, never below what a phone held at arm's length shows.
    t->minFontSize = std::max(MIN_TEXT, size * 0.5f);
    t->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, at, box);
    return t;
}

Image* Box(SceneObject* parent, const std::string& name, SpritePtr sprite, Vec2 at, Vec2 size,
           bool raycast = false) {
    Image* img = MakeImage(parent, name, std::move(sprite), Color::White());
    img->raycastTarget = raycast;
    img->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, at, size);
    return img;
}

// A full-screen panel: a dim backdrop that takes the taps, and a card in the middle.
SceneObject* Panel(SceneObject* parent, const std::string& name, Vec2 cardSize, SceneObject** cardOut) {
    Image* back = MakeImage(parent, name, nullptr, Color(0.02f, 0.05f, 0.1f, 0.78f));
    back->gameObject().rectTransform()->Stretch();
    Image* card = Box(&back->gameObject(), "Card", art::Card(art::CARD, art::GOLD.WithAlpha(0.8f), 0.08f),
                      {0, 0}, cardSize, true);
    if (cardOut) *cardOut = &card->gameObject();
    back->gameObject().SetActive(false);
    return &back->gameObject();
}

// A result row: avatar, name, score and prize.
SceneObject* ResultRow(SceneObject* parent, int index, float y) {
    Image* row = Box(parent, "Row" + std::to_string(index),
                     art::Card(art::CARD_EDGE.WithAlpha(0.45f), Color::Clear(), 0.3f), {0, y}, {760, 96});
    SceneObject* o = &row->gameObject();
    Box(o, "Avatar", art::AvatarDisc(art::MUTED), {-320, 0}, {76, 76});
    Label(o, "Name", "", 32, Color::White(), {-110, 0}, {320, 50}, true, TextAnchor::MiddleLeft);
    Label(o, "Score", "0", 30, art::MUTED, {130, 0}, {120, 50});
    Label(o, "Prize", "", 32, art::GOLD, {290, 0}, {140, 50}, true);
    return o;
}

// A pseudo-random sequence of the builder's own, so that building a scene never draws from
// the game's random source (a seeded run rolls the same dice whatever the layout does).
struct LayoutNoise {
    uint32_t state = 0x9e3779b9u;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

// The Mania queue and the dice picker share the strip under the board. When a seat that
// picks its number plays Mania both are up: then they stand one above the other, smaller.
class BottomPanels : public Component {
public:
    const char* TypeName() const override { return "BottomPanels"; }
    Ref<SceneObject> mania, picker;
    // The queue's moves caption and count, kept readable when the panel shrinks.
    Ref<Text> caption, count;
    void Update() override {
        if (!mania || !picker) return;
        const bool both = mania->activeSelf() && picker->activeSelf();
        if (both == stacked_ && laidOut_) return;
        stacked_ = both;
        laidOut_ = true;
        mania->SetLocalScale(both ? STACKED_SCALE : 1.0f);
        picker->SetLocalScale(both ? STACKED_SCALE : 1.0f);
        mania->rectTransform()->anchoredPosition = {0, both ? -902.0f : -860.0f};
        picker->rectTransform()->anchoredPosition = {0, both ? -796.0f : -860.0f};
        const float least = both ? MIN_TEXT / STACKED_SCALE : MIN_TEXT;
        if (caption) {
            caption->fontSize = caption->minFontSize = least;
            caption->gameObject().rectTransform()->sizeDelta = both ? Vec2{170, 50} : Vec2{130, 32};
        }
        if (count) count->minFontSize = least;
    }

private:
    static constexpr float STACKED_SCALE = 0.6f;
    bool stacked_ = false;
    bool laidOut_ = false;
};

// The result card's action row: EXIT stands beside COLLECT, or in the middle without it.
class EndButtonRow : public Component {
public:
    const char* TypeName() const override { return "EndButtonRow"; }
    Ref<SceneObject> collect, exit;
    // Laid out as the card shows, so its first frame is already right, and kept so after.
    void OnEnable() override { Update(); }
    void Update() override {
        if (!collect || !exit) return;
        const float x = collect->activeSelf() ? 200.0f : 0.0f;
        if (exit->rectTransform()->anchoredPosition.x != x)
            exit->rectTransform()->anchoredPosition = {x, -430};
    }
};

// A door with an arrow leaving it: the way out of a match.
SpritePtr LeaveIcon() {
    return Sprite::FromShapes(
        {Shape::RoundedRectangle({0.46f, 0.16f, 0.36f, 0.68f}, 0.12f, Color::White(), 0.08f),
         Shape::Line({0.64f, 0.5f}, {0.26f, 0.5f}, 0.09f, Color::White()),
         Shape::Polygon({{0.1f, 0.5f}, {0.32f, 0.68f}, {0.32f, 0.32f}}, Color::White())},
        {100, 100}, "leave");
}

// A gold crown with three jewels: the winner's mark over the result.
SpritePtr CrownIcon() {
    const Color gold = art::GOLD, deep = Color::Rgb(0xd99a16);
    return Sprite::FromShapes(
        {Shape::Polygon({{0.1f, 0.22f},
                         {0.05f, 0.78f},
                         {0.3f, 0.5f},
                         {0.5f, 0.92f},
                         {0.7f, 0.5f},
                         {0.95f, 0.78f},
                         {0.9f, 0.22f}},
                        gold),
         Shape::RoundedRectangle({0.1f, 0.08f, 0.8f, 0.16f}, 0.3f, deep),
         Shape::Circle({0.05f, 0.8f}, 0.05f, gold), Shape::Circle({0.5f, 0.93f}, 0.06f, gold),
         Shape::Circle({0.95f, 0.8f}, 0.05f, gold), Shape::Circle({0.3f, 0.36f}, 0.06f, Color::Rgb(0xe53935)),
         Shape::Circle({0.5f, 0.4f}, 0.07f, Color::Rgb(0x1f7ae0)),
         Shape::Circle({0.7f, 0.36f}, 0.06f, Color::Rgb(0x2faa4f))},
        {160, 120}, "crown");
}

} // namespace

void BuildTopBar(Parts& p) {
    Image* bar = Box(p.canvas, "TopBar", art::Card(art::CARD.WithAlpha(0.92f), art::CARD_EDGE, 0.3f),
                     {0, 868}, {1020, 112});
    SceneObject* o = &bar->gameObject();
    // The bar keeps to the top edge, also on a canvas that a tall phone makes taller.
    if (RectTransform* rt = o->rectTransform()) {
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        rt->anchoredPosition = {0, 868 - 960};
    }
    // The way out of a match under way, at the bar's left end; it asks first.
    Image* leave = Box(o, "LeaveButton", art::Disc(art::CARD_EDGE), {-450, 0}, {84, 84}, true);
    Box(&leave->gameObject(), "Icon", LeaveIcon(), {0, 0}, {56, 56});
    {
        Ref<UIManager> ui(p.ui);
        leave->gameObject().AddComponent<Button>()->onClick.AddListener([ui] {
            if (ui) ui->AskToLeave();
        });
    }

    Label(o, "PrizePoolCaption", "PRIZE POOL", MIN_TEXT, art::MUTED, {-295, 24}, {190, 32})
        ->gameObject()
        .SetActive(GameManager::onlineMultiPlay);
    p.ui->prizePool = Label(o, "PrizePool",
                            "\u20B9"
                            "2",
                            40, art::GOLD, {-295, -14}, {190, 50}, true);
    p.ui->prizePool->gameObject().SetActive(GameManager::onlineMultiPlay);

    // What kind of match this is, and against whom on a second line; a clock or a count
    // takes that line's place (the seats' BOT marks still say who plays). Offline the label
    // has the bar's left side to itself.
    std::string mode = GameManager::isMania ? "MANIA" : GameManager::isOneToken ? "ONE PAWN" : "CLASSIC";
    if (GameManager::onlineMultiPlayTimer) mode += " \u00B7 TIMER";
    mode += " \u00B7 " + std::to_string(GameManager::GameType) + " PLAYERS";
    const bool secondRow =
        GameManager::onlineMultiPlay && (GameManager::onlineMultiPlayTimer || GameManager::isMania);
    if (!secondRow && GameManager::playingWithBots)
        mode += "\nVS COMPUTER";
    else if (!secondRow && !GameManager::onlineMultiPlay)
        mode += "\nPASS AND PLAY";
    Label(o, "ModeLabel", mode, MIN_TEXT, art::MUTED,
          {GameManager::onlineMultiPlay ? 40.0f : -85.0f, secondRow ? 30.0f : 0.0f},
          {GameManager::onlineMultiPlay ? 470.0f : 570.0f, secondRow ? 36.0f : 72.0f}, true);

    SceneObject* timer = MakeRectObject(o, "Timer", {260, 70});
    timer->rectTransform()->anchoredPosition = {40, -16};
    Box(timer, "Icon", art::ClockIcon(), {-70, 0}, {44, 44});
    p.gm->timerTxt = Label(timer, "TimerText", "05:00", 40, Color::White(), {30, 0}, {150, 56}, true);
    p.ui->timerObject = timer;
    // Only timer matches have a clock and only online matches a prize pool.
    timer->SetActive(GameManager::onlineMultiPlayTimer);

    SceneObject* counts = MakeRectObject(o, "TurnsLeft", {280, 56});
    counts->rectTransform()->anchoredPosition = {40, -16};
    Label(counts, "Text", "Turns Left: 0", 32, Color::White(), {0, 0}, {280, 50}, true);
    counts->SetActive(false);
    p.ui->countsObject = counts;

    // Switches: element 0 shows while the feature is on, element 1 while it is off.
    struct Switch {
        const char* name;
        float x;
        const char* pref;
        bool sound;
    };
    for (const Switch& s :
         {Switch{"SoundButton", 430, "sound", true}, Switch{"VibrationButton", 320, "vibration", false}}) {
        Image* face = Box(o, s.name, art::Disc(art::CARD_EDGE), {s.x, 0}, {84, 84}, true);
        auto* button = face->gameObject().AddComponent<Button>();
        const int stored = Prefs::GetInt(s.pref, 0);
        Image* on = Box(&face->gameObject(), "On", s.sound ? art::SpeakerIcon(true) : art::PhoneIcon(true),
                        {0, 0}, {56, 56});
        Image* off = Box(&face->gameObject(), "Off",
                         s.sound ? art::SpeakerIcon(false) : art::PhoneIcon(false), {0, 0}, {56, 56});
        on->gameObject().SetActive(stored == 0);
        off->gameObject().SetActive(stored != 0);
        auto& pair = s.sound ? p.ui->soundOnOff : p.ui->vibrationOnOff;
        pair = {&on->gameObject(), &off->gameObject()};
        Ref<UIManager> ui(p.ui);
        const bool sound = s.sound;
        button->onClick.AddListener([ui, sound] {
            if (!ui) return;
            if (sound)
                ui->soundTurnOnOff();
            else
                ui->vibrationTurnOnOff();
        });
    }
}

void BuildBoardOverlays(Parts& p) {
    // The toast, between the top bar and the seats, so that it never hides a pawn.
    Image* pill = Box(p.canvas, "DialogueMaker", art::Card(Color(0.05f, 0.09f, 0.16f, 0.9f), art::GOLD, 0.4f),
                      {0, 734}, {840, 92});
    Text* toast = pill->gameObject().AddComponent<Text>();
    toast->fontSize = 38;
    toast->bold = true;
    toast->alignment = TextAnchor::MiddleCenter;
    toast->wrap = false;
    toast->bestFit = true;
    toast->minFontSize = MIN_TEXT;
    pill->gameObject().SetActive(false);
    p.ui->dialogueMaker = toast;

    // The Mania queue: moves left, the next numbers, the numbers taken, and NEXT.
    Image* mania = Box(p.canvas, "ManiaUI", art::Card(art::CARD.WithAlpha(0.95f), art::CARD_EDGE, 0.2f),
                       {0, -860}, {1020, 170}, true);
    SceneObject* m = &mania->gameObject();
    Text* movesCaption = Label(m, "MovesCaption", "MOVES", MIN_TEXT, art::MUTED, {-430, 36}, {130, 32});
    p.gm->maniaMovesTxt = Label(m, "MovesLeft", std::to_string(RollingDice::TOTAL_MANIA_MOVES), 48, art::GOLD,
                                {-430, -16}, {120, 60}, true);
    SceneObject* next = MakeRectObject(m, "NextDice", {480, 80});
    next->rectTransform()->anchoredPosition = {-90, 40};
    SceneObject* used = MakeRectObject(m, "UsedDice", {480, 60});
    used->rectTransform()->anchoredPosition = {-90, -48};
    for (int i = 0; i < 6; ++i) {
        Image* a = Box(next, "Next" + std::to_string(i), art::DieFace(1), {-200.0f + 80 * i, 0}, {66, 66});
        a->gameObject().SetActive(false); // shown as the queue fills
        p.gm->nextDiceImages.emplace_back(a);
        Image* b = Box(used, "Used" + std::to_string(i), art::DieFace(1), {-200.0f + 80 * i, 0}, {48, 48});
        b->color = Color(1, 1, 1, 0.7f);
        b->gameObject().SetActive(false);
        p.gm->usedDiceImages.emplace_back(b);
    }
    Button* nextButton = MakeButton(m, "NextButton", "NEXT", art::GOLD, art::INK);
    nextButton->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {380, 0}, {200, 110});
    m->SetActive(false);
    p.gm->maniaUI = m;

    // The dice picker: six faces to choose from.
    Image* picker = Box(p.canvas, "DicePicker", art::Card(art::CARD.WithAlpha(0.95f), art::CARD_EDGE, 0.2f),
                        {0, -860}, {1020, 170}, true);
    SceneObject* content = MakeRectObject(&picker->gameObject(), "Content", {960, 130});
    for (int n = 1; n <= 6; ++n)
        Box(content, "Face" + std::to_string(n), art::DieFace(n), {-400.0f + 160 * (n - 1), 0}, {110, 110},
            true);
    picker->gameObject().SetActive(false);
    p.gm->advancedDicePanel = &picker->gameObject();
    auto* bottom = p.canvas->AddComponent<BottomPanels>();
    bottom->mania = m;
    bottom->picker = &picker->gameObject();
    bottom->caption = movesCaption;
    bottom->count = p.gm->maniaMovesTxt.get();

    // Confetti that falls over the screen on a win.
    SceneObject* confetti = MakeRectObject(p.canvas, "Confetti", {1080, 1920});
    LayoutNoise noise;
    static const Color COLOURS[] = {art::GOLD, Color::Rgb(0xe53935), Color::Rgb(0x1f7ae0),
                                    Color::Rgb(0x2faa4f), Color::White()};
    for (int i = 0; i < 70; ++i) {
        Image* bit = Box(confetti, "Bit" + std::to_string(i), nullptr,
                         {noise.Next() * 1080 - 540, noise.Next() * 1920 - 960},
                         {14 + noise.Next() * 12, 8 + noise.Next() * 8});
        bit->color = COLOURS[i % 5];
        bit->gameObject().SetLocalRotation(noise.Next() * 180);
    }
    auto* fall = confetti->AddComponent<Animator>();
    AnimatorState f = Tween("confetti", 3.0f, AnimatorState::Loop::Once, Ease::Linear);
    f.fromPosition = Vec2{0, 1920};
    f.toPosition = Vec2{0, -400};
    f.fromAlpha = 1.0f;
    f.toAlpha = 0.6f;
    fall->AddState(f);
    confetti->SetActive(false);
    p.gm->confettiAtWin = fall;
}

void BuildEndPanels(Parts& p) {
    UIManager* ui = p.ui;
    SceneObject* card = nullptr;
    SceneObject* over = Panel(p.canvas, "GameOverPanel", {940, 1300}, &card);
    ui->GameOverPanel = over;
    // The headline: a crown over "You won!", or the banner greyed with "You lost".
    Image* crown = Box(card, "Crown", CrownIcon(), {0, 545}, {170, 128});
    crown->gameObject().SetActive(false);
    ui->crown = &crown->gameObject();
    Image* banner = Box(card, "Banner", art::Card(art::GOLD, Color::White(), 0.5f), {0, 420}, {620, 110});
    ui->bannerTitle =
        Label(&banner->gameObject(), "Title", "MATCH OVER", 52, art::INK, {0, 0}, {580, 80}, true);
    ui->banner = banner;
    ui->loseBanner = art::Card(Color::Rgb(0x78909c), Color::White(), 0.5f);
    SceneObject* rank = MakeRectObject(card, "MyRank", {860, 200});
    rank->rectTransform()->anchoredPosition = {0, 255};
    Label(rank, "Rank", "", 44, Color::White(), {-190, 40}, {260, 60}, true);
    Label(rank, "Score", "", 30, art::MUTED, {-190, -20}, {260, 40});
    Box(rank, "Avatar", art::AvatarDisc(art::MUTED), {-380, 10}, {110, 110});
    Label(rank, "Result", "", 32, Color::White(), {160, 40}, {320, 50});
    // The amount shows once, beside its caption.
    ui->myWonAmount = Label(rank, "Amount", "", 50, art::GOLD, {160, -20}, {320, 70}, true);
    ui->myRank = rank;
    for (const char* name : {"TwoPlayerPanel", "FourPlayerPanel", "ContestantsPlayerHolder"}) {
        SceneObject* rows = MakeRectObject(card, name, {800, 460});
        // Offline there is no rank block: the rows stand right under the banner.
        const bool offlineRows = std::string(name) == "ContestantsPlayerHolder";
        rows->rectTransform()->anchoredPosition = {0, offlineRows ? 40.0f : -80.0f};
        const int count = std::string(name) == "TwoPlayerPanel" ? 2 : 4;
        for (int i = 0; i < count; ++i)
            ResultRow(rows, i, 165.0f - 110 * i);
        rows->SetActive(false);
        if (std::string(name) == "TwoPlayerPanel") ui->twoPlayerPanel = rows;
        if (std::string(name) == "FourPlayerPanel") ui->fourPlayerPanel = rows;
        if (std::string(name) == "ContestantsPlayerHolder") ui->contestantsPlayerHolder = rows;
    }
    ui->diceProofText = Label(card, "DiceProof", "", 28, art::MUTED, {0, -312}, {800, 36});
    ui->diceProofText->gameObject().SetActive(false);
    // One countdown line shows: the collect line with a prize, the continue line without.
    ui->gameOverTimerTxt.emplace_back(Label(card, "CollectTimer", "", 28, art::MUTED, {0, -350}, {800, 36}));
    ui->gameOverTimerTxt.emplace_back(Label(card, "ContinueTimer", "", 28, art::MUTED, {0, -350}, {800, 36}));
    Button* collect = MakeButton(card, "CollectRewardButton", "COLLECT", art::GOLD, art::INK);
    collect->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {-200, -430}, {340, 120});
    collect->interactable = false;
    Button* exit = MakeButton(card, "ExitButton", "EXIT", art::CARD_EDGE, Color::White());
    exit->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {200, -430}, {340, 120});
    exit->interactable = false;
    ui->gameOverButtons = {collect, exit};
    ui->collectButton = collect;
    auto* row = card->AddComponent<EndButtonRow>();
    row->collect = &collect->gameObject();
    row->exit = &exit->gameObject();
    Button* restart = MakeButton(card, "RestartButton", "PLAY AGAIN", art::CARD_EDGE, Color::White());
    // Inside the card with a margin, clear of its frame.
    restart->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, -550}, {420, 90});
    restart->interactable = false;
    {
        Ref<UIManager> self(ui);
        restart->onClick.AddListener([self] {
            if (self) self->RestartGame();
        });
    }
    ui->exitBtn = RoundedBox(Color::Rgb(0x78909c), 0.3f);

    struct Simple {
        const char* name;
        const char* text;
        Ref<SceneObject>* slot;
    };
    for (const Simple& s :
         {Simple{"SkipGameOverPanel", "You missed three turns.\nThe match is over for you.",
                 &ui->SkipGameOverPanel},
          Simple{"ComeBackOverPanel", "You were away too long.\nThe match has ended.",
                 &ui->ComeBackOverPanel},
          Simple{"WarningBackgroundPanel", "Stay in the game!\nThe clock runs while you are away.",
                 &ui->WarningBackgroundPanel}}) {
        SceneObject* c = nullptr;
        SceneObject* panel = Panel(p.canvas, s.name, {860, 420}, &c);
        // A panel that ends the match keeps room under its message for the way out.
        const bool endsMatch = s.slot != &ui->WarningBackgroundPanel;
        Text* t = MakeText(c, "Message", s.text, 40, Color::White(), TextAnchor::MiddleCenter, true);
        t->gameObject().rectTransform()->Stretch(40, endsMatch ? 150.0f : 40.0f, 40, 40);
        *s.slot = panel;
        if (!endsMatch) continue;
        // The way out, usable when the panel's countdown ends.
        Button* out = MakeButton(c, "ExitButton", "EXIT", art::GOLD, art::INK);
        out->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, -140}, {300, 100});
        out->interactable = false;
        Text* timer = Label(c, "Timer", "", 26, art::MUTED, {0, -60}, {700, 40});
        timer->gameObject().SetActive(false);
        ui->gameOverTimerTxt.emplace_back(timer);
    }

    // "Processing..." is a small note under the card: the result stays readable and usable.
    Image* processing = Box(p.templates, "ProcessingPanel",
                            art::Card(art::CARD.WithAlpha(0.95f), art::GOLD, 0.5f), {0, -790}, {520, 96});
    Label(&processing->gameObject(), "Text", "Processing...", 36, Color::White(), {0, 0}, {460, 60}, true);
    ui->processingLoadingPanel = &processing->gameObject();

    // The question before leaving a match under way; it stands over everything, the loading
    // panel included, since the back key can ask it at any time.
    SceneObject* ask = Panel(p.canvas, "LeaveMatchPanel", {880, 480}, &card);
    ask->AddComponent<Canvas>()->sortingOrder = 60;
    Text* question = MakeText(card, "Message", "Leave the match? You will lose this game.", 42,
                              Color::White(), TextAnchor::MiddleCenter, true);
    question->gameObject().rectTransform()->Stretch(60, 190, 60, 50);
    Button* stay = MakeButton(card, "StayButton", "STAY", art::GOLD, art::INK);
    stay->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {-200, -150}, {340, 120});
    Button* go = MakeButton(card, "LeaveButton", "LEAVE", Color::Rgb(0xc62828), Color::White());
    go->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {200, -150}, {340, 120});
    {
        Ref<UIManager> self(ui);
        stay->onClick.AddListener([self] {
            if (self) self->StayInMatch();
        });
        go->onClick.AddListener([self] {
            if (self) self->LeaveMatch();
        });
    }
    ui->leaveConfirmPanel = ask;
}

void BuildLoadingPanel(Parts& p) {
    SceneObject* panel = MakeRectObject(p.canvas, "LoadingPanel");
    panel->rectTransform()->Stretch();
    panel->AddComponent<Canvas>()->sortingOrder = 50;
    Image* back = panel->AddComponent<Image>();
    back->sprite = art::Backdrop();
    Label(panel, "Logo", "Ruvi", 190, art::GOLD, {0, 300}, {900, 240}, true);
    Label(panel, "Tagline", "Roll. Race. Win.", 44, Color::White(), {0, 140}, {800, 70});
    for (int i = 0; i < 4; ++i) {
        Box(panel, "Pawn" + std::to_string(i), art::PawnBody(static_cast<PawnColour>(i)),
            {-150.0f + 100 * i, 0}, {80, 80});
    }
    Box(panel, "Die", art::DieFace(6), {0, -150}, {120, 120});
    Image* track = Box(panel, "FillBack", art::Card(Color(1, 1, 1, 0.12f), Color(1, 1, 1, 0.25f), 0.5f),
                       {0, -310}, {640, 34});
    Image* fill = MakeImage(&track->gameObject(), "Fill", RoundedBox(art::GOLD, 0.5f), Color::White());
    fill->raycastTarget = false;
    fill->gameObject().rectTransform()->Stretch(4, 4, 4, 4);
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->fillAmount = 0;
    p.ui->_loadingPanel = panel;
    p.ui->_fillImage = fill;
}

} // namespace scenes::board
