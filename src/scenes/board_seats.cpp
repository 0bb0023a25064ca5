// The seats: one card per seat (avatar, name, id, hearts, score, badges, turn ring) under
// "PlayerHolder", and the dice: one per seat for the online board and one shared die.
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match_screen/ui_manager.h"
#include "scenes/board_art.h"
#include "scenes/board_parts.h"
#include "scenes/board_widgets.h"
#include "scenes/widgets.h"

namespace scenes::board {

using namespace engine;

namespace {

// x within a card, mirrored on the right-hand seats.
float X(int seat, float x) {
    return RightSide(seat) ? -x : x;
}
// Text on a card reads toward the avatar (its near side) or toward the card's far end.
TextAnchor Near(int seat) {
    return RightSide(seat) ? TextAnchor::MiddleRight : TextAnchor::MiddleLeft;
}
TextAnchor Far(int seat) {
    return RightSide(seat) ? TextAnchor::MiddleLeft : TextAnchor::MiddleRight;
}

// The smallest text on the board: a phone held at arm's length still reads it.
constexpr float SMALLEST_TEXT = 24;

// A one-line label that shrinks a little for a long text and cuts what still does not fit.
Text* Label(SceneObject* parent, const std::string& name, const std::string& text, float size, Color color,
            TextAnchor align, Vec2 at, Vec2 box, bool bold = false) {
    Text* t = MakeText(parent, name, text, size, color, align, bold);
    t->wrap = false;
    t->bestFit = true;
    t->minFontSize = std::max(SMALLEST_TEXT, size * 0.82f);
    t->ellipsis = true;
    t->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, at, box);
    return t;
}

SceneObject* Badge(SceneObject* parent, const std::string& name, const std::string& text, Color fill, Vec2 at,
                   Vec2 size) {
    Image* pill = MakeImage(parent, name, art::Card(fill, Color(1, 1, 1, 0.8f), 0.5f), Color::White());
    pill->raycastTarget = false;
    pill->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, at, size);
    Text* t = MakeText(&pill->gameObject(), "Text", text, SMALLEST_TEXT, Color::White(),
                       TextAnchor::MiddleCenter, true);
    t->gameObject().rectTransform()->Stretch(8, 0, 8, 0);
    t->wrap = false;
    pill->gameObject().SetActive(false);
    return &pill->gameObject();
}

SceneObject* SeatPanel(Parts& p, int seat) {
    const PawnColour colour = p.seatColours[static_cast<size_t>(seat)];
    const art::Palette& pal = art::Of(colour);
    SceneObject* holder = p.engine->Find("Canvas/PlayerHolder", true);

    // The panel's own picture and animation mark the seat on turn.
    Image* glow = MakeImage(holder, "Player" + std::to_string(seat), art::Glow(art::GOLD), Color::White());
    glow->raycastTarget = false;
    SceneObject* panel = &glow->gameObject();
    panel->rectTransform()->SetAnchor({0.5f, 0.5f}, CardPosition(seat), {CARD_W + 22, CARD_H + 22});
    glow->SetEnabled(false);
    AddScalePulse(*panel, "Turn", 0.6f, 1, 1.025f)->SetEnabled(false);

    // Group 0: avatar, name, id, hearts, then the look (initials, turn ring, badges).
    Image* card = MakeImage(panel, "Info", art::Card(art::CARD, pal.base.WithAlpha(0.9f)), Color::White());
    card->raycastTarget = false;
    SceneObject* info = &card->gameObject();
    info->rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {CARD_W, CARD_H});

    // The card from its outer end: the die (over the card's end), the avatar, then the name
    // over the id and the hearts; the score column closes the far end of the lower rows.
    const float avatarX = X(seat, -60);
    SpritePtr disc = art::AvatarDisc(pal.base);
    Image* avatar = MakeImage(info, "Avatar", disc, Color::White());
    avatar->raycastTarget = false;
    avatar->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {avatarX, 2}, {92, 92});
    Text* name = Label(info, "Name", "Waiting...", 34, Color::White(), Near(seat), {X(seat, 117), 32},
                       {250, 44}, true);
    Text* id = Label(info, "Id", "", SMALLEST_TEXT, art::MUTED, Near(seat), {X(seat, 67), -4}, {150, 30});
    SceneObject* hearts = MakeRectObject(info, "Hearts", {94, 30});
    hearts->rectTransform()->anchoredPosition = {X(seat, 39), -42};
    for (int i = 0; i < 3; ++i) {
        Image* h = MakeImage(hearts, "Heart" + std::to_string(i), art::Heart(), Color::White());
        h->raycastTarget = false;
        h->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {-32.0f + 32 * i, 0}, {28, 28});
    }
    Text* initials = MakeText(info, "Initials", "?", 40, Color::White(), TextAnchor::MiddleCenter, true);
    initials->wrap = false;
    initials->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {avatarX, 2}, {88, 88});
    auto* ini = initials->gameObject().AddComponent<AvatarInitials>();
    ini->avatar = avatar;
    ini->name = name;
    ini->disc = disc;
    Image* ring = MakeImage(info, "TimerRing", art::Ring(art::GOLD, 0.09f), Color::White());
    ring->raycastTarget = false;
    ring->type = Image::Type::Filled;
    ring->fillMethod = Image::FillMethod::Radial360;
    ring->fillOrigin = static_cast<int>(Image::Origin360::Top);
    ring->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {avatarX, 2}, {108, 108});
    ring->gameObject().SetActive(false);
    p.gm->timerImage[static_cast<size_t>(seat)] = ring;
    // The marks of a computer player and of a seat that picks its number come last, so that
    // nothing on the panel (the turn ring included) is ever drawn over them.
    SceneObject* bot = Badge(info, "BotBadge", "BOT", Color::Rgb(0x546e7a), {avatarX, -56}, {84, 34});
    // A tab on the card's top edge, clear of the die at the card's end.
    Badge(info, "ChoosesDiceBadge", "PICKS DICE", Color::Rgb(0x8e24aa), {X(seat, -20), 70}, {172, 34});
    // A computer player's made-up id tells the player nothing: its card shows the BOT mark.
    auto* idLabel = id->gameObject().AddComponent<SeatIdLabel>();
    idLabel->botBadge = bot;

    // Group 1: the score, its label at child 1; a column wide enough for 9999.
    SceneObject* score = MakeRectObject(panel, "Score", {98, 96});
    score->rectTransform()->anchoredPosition = {X(seat, 193), -20};
    Text* caption = MakeText(score, "Caption", "SCORE", SMALLEST_TEXT, art::MUTED, Far(seat));
    caption->wrap = false;
    caption->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 18}, {98, 30});
    Text* value = MakeText(score, "Value", "0", 32, art::GOLD, Far(seat), true);
    value->wrap = false;
    value->bestFit = true;
    value->minFontSize = SMALLEST_TEXT;
    value->ellipsis = true;
    value->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, -22}, {98, 44});
    // Only the online board keeps scores on its panels.
    score->SetActive(GameManager::onlineMultiPlay);
    return panel;
}

RollingDice* MakeDie(Parts& p, const std::string& name, int seat, Color colour, bool shared) {
    SceneObject* dice = p.engine->Find("Canvas/Dice", true);
    Image* slot = MakeImage(dice, name, art::DieSlot(colour, false), Color::White());
    SceneObject* o = &slot->gameObject();
    o->rectTransform()->SetAnchor({0.5f, 0.5f}, DiePosition(seat), {126, 126});
    // Dice take taps only while their seat may roll.
    auto* button = o->AddComponent<Button>();
    button->interactable = false;
    button->colors.disabledColor = Color(1, 1, 1, 0.75f);
    auto* die = o->AddComponent<RollingDice>();
    die->defaultImage = art::DieSlot(colour, false);
    die->OriginalSprite = art::DieSlot(colour, true);
    die->defaultDiceSprite = art::DieBlankFace();
    for (int n = 1; n <= 6; ++n)
        die->numberedSprites[static_cast<size_t>(n - 1)] = art::DieFace(n);
    die->pathObjectsParent = p.gm->pathObjectsParent;

    // Child 0: the face, a button of its own, spinning while the die rolls.
    Image* face = MakeImage(o, "Number", die->defaultDiceSprite, Color::White());
    face->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {98, 98});
    auto* faceButton = face->gameObject().AddComponent<Button>();
    faceButton->interactable = false;
    faceButton->transition = Selectable::Transition::None;
    auto* roll = face->gameObject().AddComponent<Animator>();
    AnimatorState spin = Tween("Roll", 0.3f, AnimatorState::Loop::Repeat, Ease::Linear);
    spin.fromRotation = 0.0f;
    spin.toRotation = -360.0f;
    spin.fromScale = Vec2{0.86f, 0.86f};
    spin.toScale = Vec2{1.0f, 1.0f};
    for (int n : {3, 6, 2, 5, 1, 4})
        spin.frames.push_back(die->numberedSprites[static_cast<size_t>(n - 1)]);
    roll->AddState(spin);
    roll->defaultState = "Roll";
    roll->SetEnabled(false);
    die->animator = roll;
    die->numberedSpriteHolder = face;

    // Child 1: the marker of the seat that is to roll.
    Image* marker = MakeImage(o, "TurnMarker", art::DieTurnRing(colour), Color::White());
    marker->raycastTarget = false;
    marker->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {146, 146});
    AddScalePulse(marker->gameObject(), "Beat", 0.45f, 0.96f, 1.08f);
    marker->gameObject().SetActive(false);
    // An online die is an empty slot until its seat is to roll.
    face->gameObject().SetActive(shared);

    for (Button* b : {button, faceButton}) {
        Ref<RollingDice> self(die);
        b->onClick.AddListener([self] {
            if (self) self->RollDice();
        });
    }
    return die;
}

} // namespace

void BuildSeats(Parts& p) {
    SceneObject* holder = MakeRectObject(p.canvas, "PlayerHolder");
    holder->rectTransform()->Stretch();
    for (int seat = 0; seat < 4; ++seat)
        p.gm->allPlayers.emplace_back(SeatPanel(p, seat));
    p.ui->PlayerHolder = holder;
    for (int n = 0; n < 6; ++n)
        p.gm->_avatarSprites.push_back(art::AvatarPicture(n));
}

void BuildDice(Parts& p) {
    SceneObject* dice = MakeRectObject(p.canvas, "Dice");
    dice->rectTransform()->Stretch();
    GameManager* gm = p.gm;
    for (int seat = 0; seat < 4; ++seat) {
        const Color c = art::Of(p.seatColours[static_cast<size_t>(seat)]).base;
        gm->rollingDiceMultiPlay[static_cast<size_t>(seat)] =
            MakeDie(p, "Dice" + std::to_string(seat), seat, c, false);
        gm->playerBgSprites.push_back(art::DieSlot(c, true));
        gm->sharedDicePositions[static_cast<size_t>(seat)] = DiePosition(seat);
    }
    RollingDice* shared = MakeDie(p, "SharedDice", 0, art::GOLD, true);
    gm->rollingDice = shared;
    // The pointing hand of the offline board, on the shared die.
    Image* hand = MakeImage(&shared->gameObject(), "Hand", art::PointingHand(), Color::White());
    hand->raycastTarget = false;
    hand->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, -92}, {84, 84});
    auto* point = hand->gameObject().AddComponent<Animator>();
    AnimatorState s = Tween("Point", 0.4f, AnimatorState::Loop::PingPong);
    s.fromPosition = Vec2{0, -100};
    s.toPosition = Vec2{0, -80};
    point->AddState(s);
    point->defaultState = "Point";
    hand->gameObject().SetActive(false);
    gm->handyAnimation = &hand->gameObject();

    // Online every seat has its die; offline one die goes round.
    for (auto& d : gm->rollingDiceMultiPlay)
        d->gameObject().SetActive(GameManager::onlineMultiPlay);
    shared->gameObject().SetActive(!GameManager::onlineMultiPlay);

    // Each die knows every pawn by seat, and each pawn its seat's die.
    for (int seat = 0; seat < 4; ++seat) {
        const PieceArray* pieces = gm->GetPiecesForTurn(seat);
        for (int i = 0; i < 4; ++i) {
            PlayerPiece* piece = (*pieces)[static_cast<size_t>(i)].get();
            for (RollingDice* d :
                 {shared, gm->rollingDiceMultiPlay[0].get(), gm->rollingDiceMultiPlay[1].get(),
                  gm->rollingDiceMultiPlay[2].get(), gm->rollingDiceMultiPlay[3].get()})
                d->playerPieces[static_cast<size_t>(seat * 4 + i)] = piece;
            piece->rollingDice = GameManager::onlineMultiPlay
                                     ? gm->rollingDiceMultiPlay[static_cast<size_t>(seat)].get()
                                     : shared;
        }
    }
}

} // namespace scenes::board
