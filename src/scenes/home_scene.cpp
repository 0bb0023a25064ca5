// "PelmoHome": the lobby's panels on one canvas, each a direct child of it, found by the
// navigator by name: the home screen, the slot list, the matchmaking wait and the match
// confirmation, plus the loading overlay on a canvas of its own.
#include "engine/core/canvas_group.h"
#include "engine/ui/ui.h"
#include "lobby/drag_scroll.h"
#include "lobby/home_screen.h"
#include "lobby/match_confirmation_screen.h"
#include "lobby/player_finding_screen.h"
#include "lobby/slot_item.h"
#include "lobby/slot_screen.h"
#include "match/game_manager.h"
#include "scenes/board_art.h"
#include "scenes/lobby_art.h"
#include "scenes/lobby_widgets.h"
#include "scenes/scenes.h"
#include "scenes/wallet_scene.h"
#include "scenes/widgets.h"
#include "shell/feel.h"
#include "shell/ui_manager.h"

namespace scenes {

using namespace engine;
namespace la = lobby_art;
using Ruvi::UI::UIManager;
using namespace lobby_widgets;

namespace {

const Color WHITE = Color::White();
// White at 72 percent opacity, for secondary text: captions, the online count, the loading line.
// Headings and values use full white or gold.
const Color SOFT{1, 1, 1, 0.72f};

// A full-size child of the canvas with the backdrop as its first child, so whatever the caller
// adds afterwards is drawn over it. The active state is set before the caller attaches its screen
// component, so the screens of hidden panels are attached to an inactive object. Of the panels
// built here, just the home panel starts active.
SceneObject* Panel(SceneObject* canvas, const std::string& name, bool active) {
    SceneObject* p = MakeRectObject(canvas, name);
    p->rectTransform()->Stretch();
    MakeImage(p, "Background", art::Backdrop(), WHITE)->gameObject().rectTransform()->Stretch();
    p->SetActive(active);
    return p;
}

// ---- home

struct Tile {
    // The object is the button's own, kept beside it so that a caller can hang more art on the
    // tile, as the PLAY badge does, without going through the button again.
    Button* button;
    SceneObject* object;
};

// The icon side is half the tile's height, capped at 120, and the text takes what is left after
// margins of 30 at both edges and between icon and text. For 980 by 300 the icon is 120 wide and
// spans 30 to 150, and the text is 770 wide, centred at 565, so it spans 180 to 950. For 480 by
// 210 the icon is 105 and the text spans 165 to 450. Positions are centres, hence the halves in
// the sums.
Tile MakeTile(SceneObject* parent, const std::string& name, const std::string& title,
              const std::string& caption, SpritePtr icon, Color base, Color light, Vec2 pos, Vec2 size,
              bool soon) {
    Button* b = MakeButton(parent, name, "", WHITE, WHITE);
    auto* img = b->gameObject().GetComponent<Image>();
    img->sprite = la::TileFace(base, light);
    Place(&b->gameObject(), {0.5f, 1}, pos, size);
    SceneObject* o = &b->gameObject();
    const float iconSide = std::min(size.y * 0.5f, 120.0f);
    Picture(o, "Icon", std::move(icon), {0, 0.5f}, {30 + iconSide / 2, 12}, {iconSide, iconSide});
    Label(o, "Title", title, 44, WHITE, {0, 0.5f}, {60 + iconSide + (size.x - 90 - iconSide) / 2, 26},
          {size.x - 90 - iconSide, 60}, TextAnchor::MiddleLeft, true);
    Label(o, "Caption", caption, 30, SOFT, {0, 0.5f}, {60 + iconSide + (size.x - 90 - iconSide) / 2, -26},
          {size.x - 90 - iconSide, 44});
    // The flag adds the ribbon and nothing else: the button stays enabled and is returned like any
    // other, so a tap on a "soon" tile still reaches its listeners.
    if (soon) {
        Image* ribbon = Picture(o, "Soon", la::Pill(art::GOLD), {1, 1}, {-78, -30}, {130, 40});
        Label(&ribbon->gameObject(), "Text", "SOON", 24, art::INK, {0.5f, 0.5f}, {0, 0}, {130, 40},
              TextAnchor::MiddleCenter, true);
    }
    return {b, o};
}

// Returns the button and passes the glow object back through the reference, because the screen
// needs both: one to listen to, one to switch on and off. The glow is made before the icon and the
// label so that it lies behind them.
Button* NavEntry(SceneObject* bar, const std::string& name, const std::string& label, SpritePtr icon, float x,
                 SceneObject*& indicator) {
    SceneObject* o = MakeRectObject(bar, name, {250, 160});
    Place(o, {0.5f, 0.5f}, {x, 0}, {250, 160});
    auto* hit = o->AddComponent<Image>();
    // Fully transparent: the image draws nothing but gives the entry a touch area of the whole 250
    // by 160, not just the icon and the letters.
    hit->color = Color(1, 1, 1, 0);
    auto* b = o->AddComponent<Button>();
    Image* glow =
        Picture(o, "ActiveIndicator", la::Pill(art::GOLD.WithAlpha(0.3f)), {0.5f, 0.5f}, {0, 4}, {200, 140});
    // The glow starts lit on the entry with this exact name, to match the home panel being the one
    // shown first. If the name passed by BuildHomePanel changes without this one, the bar starts
    // with no entry lit.
    glow->gameObject().SetActive(name == "HomeNavButton");
    indicator = &glow->gameObject();
    Picture(o, "Icon", std::move(icon), {0.5f, 0.5f}, {0, 24}, {72, 72});
    Label(o, "Label", label, 30, WHITE, {0.5f, 0.5f}, {0, -44}, {240, 40}, TextAnchor::MiddleCenter, true);
    return b;
}

// Builds the panel from top to bottom and stores in HomeScreen the texts, buttons and indicators
// it works with. Practice is the exception: its button is in no field and gets its action right
// here.
void BuildHomePanel(SceneObject* canvas) {
    SceneObject* panel = Panel(canvas, "HomePanel", true);
    auto* home = panel->AddComponent<Ruvi::UI::HomeScreen>();

    // Header: avatar, name, online count, balance chip.
    Image* header = Picture(panel, "Header", la::HeaderBand(), {0.5f, 1}, {0, -140}, {1080, 280});
    SceneObject* h = &header->gameObject();
    Button* avatar = MakeButton(h, "ProfileButton", "", WHITE, WHITE);
    avatar->gameObject().GetComponent<Image>()->sprite = art::AvatarPicture(1);
    Place(&avatar->gameObject(), {0, 0.5f}, {110, 20}, {140, 140});
    home->profileButton = avatar;
    home->userNameText = Label(h, "UserName", "Player", 50, WHITE, {0, 0.5f}, {430, 50}, {420, 64},
                               TextAnchor::MiddleLeft, true);
    Picture(h, "OnlineDot", la::Dot(Color::Rgb(0x4cff6a)), {0, 0.5f}, {236, -14}, {22, 22});
    home->onlinePlayersText =
        Label(h, "OnlinePlayers", "– online", 32, SOFT, {0, 0.5f}, {454, -14}, {400, 44});
    Button* chip = MakeButton(h, "BalanceButton", "", WHITE, WHITE);
    chip->gameObject().GetComponent<Image>()->sprite = la::Pill(Color(0, 0, 0, 0.3f));
    Place(&chip->gameObject(), {1, 0.5f}, {-210, 20}, {370, 96});
    Picture(&chip->gameObject(), "Coin", la::Coin(), {0, 0.5f}, {50, 0}, {68, 68});
    home->balanceText = Label(&chip->gameObject(), "Balance", "₹0.00", 38, art::GOLD, {0, 0.5f}, {220, 0},
                              {260, 60}, TextAnchor::MiddleLeft, true);
    home->balanceButton = chip;

    // Title and banner.
    home->appNameText = Label(panel, "AppName", "Ruvi", 72, art::GOLD, {0.5f, 1}, {0, -340}, {980, 90},
                              TextAnchor::MiddleCenter, true);
    home->appSubtitleText = Label(panel, "AppSubtitle", "Roll. Race. Win.", 36, SOFT, {0.5f, 1}, {0, -410},
                                  {980, 50}, TextAnchor::MiddleCenter);
    Image* banner = Picture(panel, "Banner", la::TileFace(Color::Rgb(0x1f6feb), Color::Rgb(0x7cc4ff)),
                            {0.5f, 1}, {0, -575}, {980, 250});
    Label(&banner->gameObject(), "BannerTitle", "Play & Win Every Day", 50, WHITE, {0, 0.5f}, {360, 30},
          {640, 70}, TextAnchor::MiddleLeft, true);
    Label(&banner->gameObject(), "BannerText", "Fair dice. Real players. Instant rooms.", 30, SOFT, {0, 0.5f},
          {360, -36}, {640, 44});
    Picture(&banner->gameObject(), "BannerDie", art::DieFace(6), {1, 0.5f}, {-130, 10}, {150, 150});
    home->bannerImage = banner;

    // Tiles.
    Tile classic =
        MakeTile(panel, "PlayNowButton", "Ruvi Classic", "2 players · real tables", la::ClassicArt(),
                 Color::Rgb(0x2e7d32), Color::Rgb(0x9be37d), {0, -870}, {980, 300}, false);
    Image* play =
        Picture(classic.object, "PlayBadge", la::Pill(art::GOLD), {1, 0.5f}, {-130, -70}, {200, 70});
    Label(&play->gameObject(), "Text", "PLAY", 34, art::INK, {0.5f, 0.5f}, {0, 0}, {200, 70},
          TextAnchor::MiddleCenter, true);
    home->playNowButton = classic.button;
    // The board against bots, kept one tap away.
    Tile practice = MakeTile(panel, "PracticeButton", "Practice", "vs computer", la::SinglePawn(),
                             Color::Rgb(0x00838f), Color::Rgb(0x80deea), {-250, -1150}, {480, 210}, false);
    // The settings are restored first because the choice of scene reads isTournament; the other
    // way round, the tile would choose by whatever value was there before. The lambda captures
    // nothing, so it holds no pointer into this panel.
    practice.button->onClick.AddListener([] {
        GameManager::RestoreSettings();
        engine::LoadScene(GameManager::isTournament ? "League" : "OnlineGameScene");
    });
    // The small tiles stand in two columns, 480 wide and centred at -250 and 250, which gives the
    // 980 of the wide tiles with a gap of 20. Rows are placed by hand from the top: this one
    // covers 1045 to 1255 and the next starts at 1275, so a taller tile means moving all those
    // below it.
    home->ludoTurboButton =
        MakeTile(panel, "TurboButton", "Turbo", "quick matches", la::Bolt(), Color::Rgb(0xc62828),
                 Color::Rgb(0xff8a80), {250, -1150}, {480, 210}, true)
            .button;
    home->oneTokenButton =
        MakeTile(panel, "OneTokenButton", "One Token", "one pawn race", la::SinglePawn(),
                 Color::Rgb(0x6a1b9a), Color::Rgb(0xce93d8), {-250, -1380}, {480, 210}, true)
            .button;
    home->ludoTournamentButton =
        MakeTile(panel, "TournamentButton", "Tournament", "climb the ladder", la::Trophy(),
                 Color::Rgb(0xef6c00), Color::Rgb(0xffcc80), {250, -1380}, {480, 210}, true)
            .button;
    home->snakeLadderButton =
        MakeTile(panel, "SnakeLadderButton", "Snakes & Ladders", "a classic, reborn", la::Ladder(),
                 Color::Rgb(0x283593), Color::Rgb(0x9fa8da), {0, -1600}, {980, 170}, true)
            .button;

    // Bottom navigation.
    Image* bar = Picture(panel, "BottomNav", nullptr, {0.5f, 0}, {0, 90}, {1080, 180}, la::NAV);
    // The entries are 250 wide and 270 apart, so strips of 20 lie between them. With the bar
    // itself taking touches, a tap in such a strip stops here and does not fall through to what is
    // behind the bar.
    bar->raycastTarget = true;
    // NavEntry writes its glow through a plain pointer reference, so the four are collected here
    // and then stored in the screen's fields in the same order: home, refer, wallet, account.
    SceneObject* ind[4] = {};
    home->homeNavButton = NavEntry(&bar->gameObject(), "HomeNavButton", "Home", la::HomeIcon(), -405, ind[0]);
    home->referNavButton =
        NavEntry(&bar->gameObject(), "ReferNavButton", "Refer", la::ReferIcon(), -135, ind[1]);
    home->walletNavButton =
        NavEntry(&bar->gameObject(), "WalletNavButton", "Wallet", la::WalletIcon(), 135, ind[2]);
    home->accountNavButton =
        NavEntry(&bar->gameObject(), "AccountNavButton", "Account", la::AccountIcon(), 405, ind[3]);
    home->homeActiveIndicator = ind[0];
    home->referActiveIndicator = ind[1];
    home->walletActiveIndicator = ind[2];
    home->accountActiveIndicator = ind[3];

    // Coming-soon popup.
    SceneObject* popup = MakeRectObject(panel, "UpcomingSoonPopup");
    // Stretched over the whole panel and added after the tiles and the navigation bar, so the
    // dimming and the card are drawn over both.
    popup->rectTransform()->Stretch();
    auto* dim = popup->AddComponent<Image>();
    dim->color = Color(0, 0, 0, 0.55f);
    // Taps go through to the tiles: each one keeps the popup up for another two seconds.
    dim->raycastTarget = false;
    Image* card = Picture(popup, "Card", art::Card(art::CARD, art::GOLD), {0.5f, 0.5f}, {0, 0}, {760, 360});
    home->upcomingSoonText = Label(&card->gameObject(), "Text", "", 52, WHITE, {0.5f, 0.5f}, {0, 0},
                                   {700, 300}, TextAnchor::MiddleCenter, true);
    popup->SetActive(false);
    home->upcomingSoonPanel = popup;
}

// ---- slot list

SceneObject* TitleBar(SceneObject* panel, const std::string& title, Button*& back, Text*& titleText) {
    Image* bar = Picture(panel, "TitleBar", la::HeaderBand(), {0.5f, 1}, {0, -110}, {1080, 220});
    // The button and the title go back through the references, and both are always set. The title
    // is shifted 60 to the right and left-aligned to clear the arrow, so a caller that hides the
    // arrow has to centre the title itself.
    back = FaceButton(&bar->gameObject(), "BackButton", "", Color(0, 0, 0, 0.25f), WHITE, {0, 0.5f}, {90, 20},
                      {110, 110});
    Picture(&back->gameObject(), "Arrow", la::BackArrow(), {0.5f, 0.5f}, {0, 0}, {70, 70});
    titleText = Label(&bar->gameObject(), "GameTitle", title, 50, WHITE, {0.5f, 0.5f}, {60, 20}, {760, 80},
                      TextAnchor::MiddleLeft, true);
    return &bar->gameObject();
}

// Builds a single row with empty texts, which BuildSlotPanel keeps as the template. The parts that
// differ from table to table are stored in the SlotItem; the captions and the people mark are the
// same on each row and are not.
SceneObject* BuildSlotRow(SceneObject* parent) {
    SceneObject* row = MakeRectObject(parent, "SlotItem", {980, 210});
    auto* face = row->AddComponent<Image>();
    face->sprite = art::Card(art::CARD, art::CARD_EDGE, 0.16f);
    // Touches pass through the card to the viewport behind the list. If the card took them, a drag
    // that starts on a row would never reach the scroller.
    face->raycastTarget = false;
    auto* layout = row->AddComponent<LayoutElement>();
    // The list's layout group controls the height of its children and takes it from here, so
    // inside the list this value counts and not the 210 of the rectangle above. Change both
    // together.
    layout->preferredHeight = 210;
    auto* item = row->AddComponent<Ruvi::UI::SlotItem>();
    // The backend's titles run long ("Timer - 2 Players - 10 min - Free"): the title has the
    // width up to the button.
    item->titleText =
        Label(row, "Title", "", 40, WHITE, {0, 1}, {360, -44}, {660, 56}, TextAnchor::MiddleLeft, true);
    // The lower line is packed tightly. From the row's left edge the entry fee spans 20 to 180,
    // the prize 195 to 385, the people mark 428 to 472 and the count 480 to 690, with the button
    // starting at 710. A wider box runs into its neighbour.
    Label(row, "EntryCaption", "ENTRY", 24, art::MUTED, {0, 0}, {100, 100}, {160, 30}, TextAnchor::MiddleLeft,
          true);
    item->entryFeeText =
        Label(row, "EntryFee", "", 46, WHITE, {0, 0}, {100, 58}, {160, 56}, TextAnchor::MiddleLeft, true);
    Label(row, "PrizeCaption", "PRIZE", 24, art::MUTED, {0, 0}, {290, 100}, {180, 30}, TextAnchor::MiddleLeft,
          true);
    item->poolPrizeText = Label(row, "PoolPrize", "", 46, art::GOLD, {0, 0}, {290, 58}, {190, 56},
                                TextAnchor::MiddleLeft, true);
    Picture(row, "People", la::People(), {0, 0}, {450, 70}, {44, 44});
    // The count ("Waiting... (1/2)" at its longest) keeps clear of the button.
    item->playerCountText = Label(row, "PlayerCount", "", 30, WHITE, {0, 0}, {585, 70}, {210, 44});
    // The colour comes from SlotItem, so the button as built and the item's own code share one
    // definition.
    Button* join = FaceButton(row, "JoinButton", "JOIN NOW", Ruvi::UI::SlotItem::JOIN_COLOR, WHITE, {1, 0.5f},
                              {-145, -10}, {250, 110}, 38);
    item->joinButton = join;
    // Above the button, clear of the title.
    Image* badge = Picture(row, "PicksDice", la::Pill(la::ORANGE), {1, 1}, {-145, -24}, {190, 32});
    Label(&badge->gameObject(), "Text", "PICKS DICE", 22, art::INK, {0.5f, 0.5f}, {0, 0}, {190, 32},
          TextAnchor::MiddleCenter, true);
    // Hidden in the template, so a copied row shows no badge until its item turns it on.
    badge->gameObject().SetActive(false);
    item->advancedDiceBadge = &badge->gameObject();
    return row;
}

// The order of creation is the drawing order: the viewport, the list over it, then the loading and
// error lines. The title bar is made first and has to be moved to the end once the rest exists.
void BuildSlotPanel(SceneObject* canvas) {
    SceneObject* panel = Panel(canvas, "SlotPanel", false);
    auto* screen = panel->AddComponent<Ruvi::UI::SlotScreen>();
    Button* back = nullptr;
    Text* title = nullptr;
    SceneObject* bar = TitleBar(panel, "Select Slot", back, title);
    screen->backButton = back;
    screen->gameTitleText = title;

    // The window the list scrolls in: it takes the drags that start between the buttons.
    SceneObject* window = MakeRectObject(panel, "SlotsViewport");
    // The 250 is the same distance as the list's offset from the top below, so the touch area
    // starts where the first row does. It is 30 more than the title bar's height of 220; move both
    // together.
    window->rectTransform()->Stretch(0, 0, 0, 250);
    auto* catcher = window->AddComponent<Image>();
    catcher->color = Color(1, 1, 1, 0);
    auto* scroll = window->AddComponent<Ruvi::UI::DragScroll>();

    // A child of the panel and not of the viewport: the viewport catches drags and does not hold
    // the rows. That is why rows scrolled upwards pass under the title bar.
    SceneObject* list = MakeRectObject(panel, "SlotsContainer");
    auto* rt = list->rectTransform();
    rt->anchorMin = {0.5f, 1};
    rt->anchorMax = {0.5f, 1};
    // With the pivot on the top edge the list grows downwards as rows arrive, and the first row
    // stays where it is. A centred pivot would push it up behind the title bar.
    rt->pivot = {0.5f, 1};
    rt->anchoredPosition = {0, -250};
    rt->sizeDelta = {980, 1640};
    // The fitter replaces the starting height of 1640 with what the rows need: three rows take 3 *
    // 210 + 2 * 26 = 682. The width is left alone and stays 980.
    list->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    group->spacing = 26;
    group->childControlWidth = true;
    group->childControlHeight = true;
    screen->slotsContainer = list;
    scroll->content = rt;

    // Kept beside the list and not in it, so it is never one of the list's own children next to
    // the real rows. It is inactive and serves only to be copied.
    SceneObject* templ = BuildSlotRow(panel);
    templ->SetActive(false);
    screen->slotItemTemplate = templ;

    Text* loading = Label(panel, "LoadingIndicator", "Loading tables…", 44, SOFT, {0.5f, 0.5f}, {0, 200},
                          {900, 80}, TextAnchor::MiddleCenter, true);
    loading->gameObject().SetActive(false);
    screen->loadingIndicator = &loading->gameObject();
    Text* error = Label(panel, "ErrorText", "", 40, art::GOLD, {0.5f, 0}, {0, 120}, {960, 120},
                        TextAnchor::MiddleCenter, true);
    error->gameObject().SetActive(false);
    screen->errorText = error;
    // Over the rows that scroll under it, and taking the taps that land on it.
    bar->SetAsLastSibling();
    bar->GetComponent<Image>()->raycastTarget = true;
}

// ---- matchmaking wait

void BuildPlayerFindingPanel(SceneObject* canvas) {
    SceneObject* panel = Panel(canvas, "PlayerFindingPanel", false);
    auto* screen = panel->AddComponent<Ruvi::UI::PlayerFindingScreen>();
    Button* back = nullptr;
    Text* title = nullptr;
    TitleBar(panel, "Finding a Player", back, title);
    // No way back but the cancel button: the title takes the middle.
    back->gameObject().SetActive(false);
    title->alignment = TextAnchor::MiddleCenter;
    // Takes back the shift of 60 that TitleBar gives the title to make room for the arrow.
    title->gameObject().rectTransform()->anchoredPosition = {0, 20};
    screen->gameInfoText = Label(panel, "GameInfo", "", 40, SOFT, {0.5f, 1}, {0, -330}, {980, 60},
                                 TextAnchor::MiddleCenter, true);
    Picture(panel, "TimerTrack", art::Ring(Color(1, 1, 1, 0.15f), 0.1f), {0.5f, 0.5f}, {0, 220}, {460, 460});
    // Same box and thickness as the pale track and drawn after it, so wherever the gold ring is
    // not filled the track shows through.
    Image* fill = Picture(panel, "TimerFill", art::Ring(art::GOLD, 0.1f), {0.5f, 0.5f}, {0, 220}, {460, 460});
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Radial360;
    // The origin is a plain integer whose meaning depends on the fill method, hence the cast. With
    // Radial360 it has to come from Origin360; here the fill starts at twelve o'clock.
    fill->fillOrigin = static_cast<int>(Image::Origin360::Top);
    screen->timerFillImage = fill;
    screen->timerText = Label(panel, "Timer", "1:00", 110, WHITE, {0.5f, 0.5f}, {0, 220}, {400, 140},
                              TextAnchor::MiddleCenter, true);
    Image* searching =
        Picture(panel, "SearchingAnimation", art::AvatarPicture(3), {0.5f, 0.5f}, {0, -150}, {170, 170});
    screen->searchingAnimation = &searching->gameObject();
    screen->statusText = Label(panel, "Status", "Finding Player...", 46, WHITE, {0.5f, 0.5f}, {0, -330},
                               {980, 140}, TextAnchor::MiddleCenter, true);
    screen->cancelButton =
        FaceButton(panel, "CancelButton", "CANCEL", la::RED, WHITE, {0.5f, 0}, {0, 220}, {520, 140});
}

// ---- match confirmation

void BuildConfirmationPanel(SceneObject* canvas) {
    SceneObject* panel = Panel(canvas, "MatchConfirmationPanel", false);
    auto* screen = panel->AddComponent<Ruvi::UI::MatchConfirmationScreen>();
    Label(panel, "Heading", "Match Found!", 80, art::GOLD, {0.5f, 1}, {0, -200}, {980, 110},
          TextAnchor::MiddleCenter, true);
    Image* card = Picture(panel, "Card", art::Card(art::CARD, art::CARD_EDGE, 0.08f), {0.5f, 0.5f}, {0, 200},
                          {980, 860});
    // Everything parented to this object is placed relative to the card, so moving the card moves
    // both players, the fee and the timer with it. The heading, the dice notice and the two
    // buttons belong to the panel and stay put.
    SceneObject* c = &card->gameObject();
    Picture(c, "YouAvatar", art::AvatarPicture(1), {0.5f, 1}, {-260, -190}, {220, 220});
    Label(c, "YouName", "You", 44, WHITE, {0.5f, 1}, {-260, -340}, {360, 60}, TextAnchor::MiddleCenter, true);
    Label(c, "Versus", "VS", 70, art::GOLD, {0.5f, 1}, {0, -190}, {160, 100}, TextAnchor::MiddleCenter, true);
    Picture(c, "OpponentAvatar", art::AvatarPicture(4), {0.5f, 1}, {260, -190}, {220, 220});
    screen->opponentNameText = Label(c, "OpponentName", "", 44, WHITE, {0.5f, 1}, {260, -340}, {380, 60},
                                     TextAnchor::MiddleCenter, true);
    Image* badge = Picture(c, "OpponentPicksDice", la::Pill(la::ORANGE), {0.5f, 1}, {260, -400}, {220, 46});
    Label(&badge->gameObject(), "Text", "PICKS DICE", 24, art::INK, {0.5f, 0.5f}, {0, 0}, {220, 46},
          TextAnchor::MiddleCenter, true);
    badge->gameObject().SetActive(false);
    screen->opponentDiceBadge = &badge->gameObject();
    screen->entryFeeText = Label(c, "EntryFee", "Entry: ₹0", 50, art::GOLD, {0.5f, 0.5f}, {0, -40}, {900, 70},
                                 TextAnchor::MiddleCenter, true);
    // A plain full ring, unlike the one of the matchmaking wait: it is no filled image and the
    // screen gets no reference to it, so the countdown shows in the number alone.
    Picture(c, "TimerRing", art::Ring(art::GOLD, 0.12f), {0.5f, 0.5f}, {0, -200}, {180, 180});
    screen->timerText = Label(c, "Timer", "15", 72, WHITE, {0.5f, 0.5f}, {0, -200}, {170, 120},
                              TextAnchor::MiddleCenter, true);
    Image* check = Picture(c, "ConfirmedCheckmark", la::Check(), {0.5f, 0.5f}, {150, -200}, {80, 80});
    check->gameObject().SetActive(false);
    screen->confirmedCheckmark = &check->gameObject();
    screen->statusText = Label(c, "Status", "Confirm Match?", 44, WHITE, {0.5f, 0}, {0, 90}, {900, 100},
                               TextAnchor::MiddleCenter, true);
    // The card's lower edge is at 200 - 430 = -230 from the panel's centre and this line spans
    // -270 to -330, so it sits just below the card. A taller card would cover that gap.
    Text* notice = Label(panel, "DiceNotice", "", 36, WHITE, {0.5f, 0.5f}, {0, -300}, {980, 60},
                         TextAnchor::MiddleCenter);
    notice->gameObject().SetActive(false);
    screen->diceNoticeText = notice;
    screen->acceptButton =
        FaceButton(panel, "AcceptButton", "ACCEPT", la::GREEN, WHITE, {0.5f, 0}, {-250, 330}, {440, 150});
    screen->cancelButton =
        FaceButton(panel, "CancelButton", "CANCEL", la::RED, WHITE, {0.5f, 0}, {250, 330}, {440, 150});
}

// ---- the loading overlay

SceneObject* BuildLoadingOverlay(Engine& e) {
    // Apart from the panels' canvas, so the overlay does not depend on which panel is active and
    // can stay up while the navigator changes them.
    SceneObject* canvas = MakeCanvas(e, "OverlayCanvas", 50);
    SceneObject* overlay = MakeRectObject(canvas, "HomeLoadingOverlay");
    overlay->rectTransform()->Stretch();
    auto* dim = overlay->AddComponent<Image>();
    // Unlike the coming-soon popup's, this dimming keeps the image's default of taking touches, so
    // the buttons underneath can't be tapped while it is up.
    dim->color = Color(0, 0, 0, 0.45f);
    Image* card =
        Picture(overlay, "Card", art::Card(art::CARD, art::CARD_EDGE), {0.5f, 0.5f}, {0, 0}, {600, 200});
    Label(&card->gameObject(), "Text", "Fetching Info...", 44, WHITE, {0.5f, 0.5f}, {0, 0}, {560, 160},
          TextAnchor::MiddleCenter, true);
    // The overlay is switched off and its canvas stays on, so activating the returned object is
    // enough to show it.
    overlay->SetActive(false);
    return overlay;
}

// Runs once for each opening of the scene. The navigator is made only when none exists, so coming
// back to the lobby does not add a second one. The panels share one canvas, and the wallet's are
// added to it by their own builder.
void BuildHome(Engine& e) {
    // The screens change through the navigator; the backend client and the game-server link
    // are the app's (its start-up makes them), and a screen without them only logs.
    if (!UIManager::Instance) e.CreateObject("UIManager")->AddComponent<UIManager>();
    SceneObject* canvas = MakeCanvas(e, "HomeCanvas");
    BuildHomePanel(canvas);
    BuildSlotPanel(canvas);
    BuildPlayerFindingPanel(canvas);
    BuildConfirmationPanel(canvas);
    BuildWalletPanels(canvas);
    SceneObject* overlay = BuildLoadingOverlay(e);
    // Set on every build, also for a navigator that was there before, so that it points to the
    // overlay of this scene and not to an earlier one.
    if (UIManager* ui = UIManager::Instance.get()) ui->loadingPanel = overlay;
}

} // namespace

void RegisterHomeScene(Engine& engine) {
    engine.RegisterScene("PelmoHome", BuildHome);
}

} // namespace scenes
