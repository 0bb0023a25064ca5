// "WalletPanel" and "TransactionHistoryPanel" in the home scene's look: the purple title band,
// navy cards with gold figures, green and orange action buttons.
#include "scenes/wallet_scene.h"

#include "engine/ui/ui.h"
#include "lobby/drag_scroll.h"
#include "scenes/board_art.h"
#include "scenes/lobby_art.h"
#include "scenes/lobby_widgets.h"
#include "scenes/widgets.h"
#include "wallet/transaction_history_item.h"
#include "wallet/transaction_history_screen.h"
#include "wallet/wallet_screen.h"

namespace scenes {

using namespace engine;
namespace la = lobby_art;
using lobby_widgets::Label;
using lobby_widgets::Picture;
using lobby_widgets::Place;

namespace {

const Color WHITE = Color::White();
const Color SOFT{1, 1, 1, 0.72f};

// The wallet's buttons: the lobby's tinted face with a bold label.
Button* FaceButton(SceneObject* parent, const std::string& name, const std::string& label, Color face,
                   Color labelColor, Vec2 anchor, Vec2 pos, Vec2 size, float fontSize = 44) {
    // The qualified name matters: a bare FaceButton here would call this function again without
    // end. The next line relies on the label child being named "Text".
    Button* b = lobby_widgets::FaceButton(parent, name, label, face, labelColor, anchor, pos, size, fontSize);
    b->gameObject().Find("Text")->GetComponent<Text>()->bold = true;
    return b;
}

// Makes a full-screen page that is already hidden when it is returned. Callers add the screen
// component and fill its fields afterwards, so the wiring is complete before the panel is first
// switched on.
SceneObject* Panel(SceneObject* canvas, const std::string& name) {
    SceneObject* p = MakeRectObject(canvas, name);
    p->rectTransform()->Stretch();
    MakeImage(p, "Background", art::Backdrop(), WHITE)->gameObject().rectTransform()->Stretch();
    p->SetActive(false);
    return p;
}

// Returns the bar so that a caller can add to it or reorder it, and hands the back button out
// through `back`, which the caller must store in its screen.
SceneObject* TitleBar(SceneObject* panel, const std::string& title, Button*& back) {
    Image* bar = Picture(panel, "TitleBar", la::HeaderBand(), {0.5f, 1}, {0, -110}, {1080, 220});
    // Picture turns taps off, so the bar turns them on again: it must stop a tap from reaching a
    // row that has scrolled beneath it.
    bar->raycastTarget = true;
    back = FaceButton(&bar->gameObject(), "BackButton", "", Color(0, 0, 0, 0.25f), WHITE, {0, 0.5f}, {90, 20},
                      {110, 110});
    // The button's own label is empty and this picture stands in for it. It takes no taps, so a
    // press on the arrow still lands on the button.
    Picture(&back->gameObject(), "Arrow", la::BackArrow(), {0.5f, 0.5f}, {0, 0}, {70, 70});
    Label(&bar->gameObject(), "Title", title, 50, WHITE, {0.5f, 0.5f}, {60, 20}, {760, 80},
          TextAnchor::MiddleLeft, true);
    return &bar->gameObject();
}

// A list anchored at the top whose height follows its rows.
SceneObject* List(SceneObject* panel, const std::string& name, float top, float spacing) {
    SceneObject* list = MakeRectObject(panel, name);
    auto* rt = list->rectTransform();
    rt->anchorMin = {0.5f, 1};
    rt->anchorMax = {0.5f, 1};
    // With the pivot on the top edge, the list grows downwards as rows are added and its first row
    // stays at `top`.
    rt->pivot = {0.5f, 1};
    rt->anchoredPosition = {0, top};
    // Only the width of 980 lasts; the fitter replaces the height with what the rows need. Three
    // rows of 150 with a spacing of 12 give 3 × 150 + 2 × 12 = 474.
    rt->sizeDelta = {980, 200};
    list->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    group->spacing = spacing;
    group->childControlWidth = true;
    group->childControlHeight = true;
    return list;
}

// One transaction: the arrow (in for deposits, out for withdrawals), kind and date on the
// left, the signed amount and the status badge on the right, the reference beneath the kind.
SceneObject* BuildRow(SceneObject* parent) {
    SceneObject* row = MakeRectObject(parent, "HistoryItemTemplate", {980, 150});
    auto* face = row->AddComponent<Image>();
    face->sprite = art::Card(art::CARD, art::CARD_EDGE, 0.16f);
    // Rows take no taps, so a drag that begins on one can reach the transparent catcher behind the
    // history list.
    face->raycastTarget = false;
    // The list's layout group controls the height of its children, so the 150 given to the
    // rectangle is not enough: the row has to ask for it here as well.
    row->AddComponent<LayoutElement>()->preferredHeight = 150;
    auto* item = row->AddComponent<Ruvi::UI::TransactionHistoryItem>();
    Image* disc = Picture(row, "Icon", la::Dot(Color(1, 1, 1, 0.1f)), {0, 0.5f}, {75, 0}, {96, 96});
    item->iconImage = disc;
    // Points down (into the wallet) when the disc is upright.
    Image* arrow = Picture(&disc->gameObject(), "Arrow", la::BackArrow(), {0.5f, 0.5f}, {0, 0}, {58, 58});
    // The arrow is a child of the disc and turns with it, so half a turn of the disc makes it
    // point up.
    arrow->gameObject().SetLocalRotation(90);
    item->typeText =
        Label(row, "Type", "", 38, WHITE, {0, 0.5f}, {370, 40}, {420, 50}, TextAnchor::MiddleLeft, true);
    item->referenceText = Label(row, "Detail", "", 26, art::MUTED, {0, 0.5f}, {370, 0}, {420, 34});
    item->dateText = Label(row, "Date", "", 26, art::MUTED, {0, 0.5f}, {370, -38}, {420, 34});
    item->amountText =
        Label(row, "Amount", "", 42, WHITE, {1, 0.5f}, {-170, 24}, {300, 56}, TextAnchor::MiddleRight, true);
    Image* badge = Picture(row, "StatusBadge", la::Pill(WHITE), {1, 0.5f}, {-110, -34}, {180, 44});
    item->statusBadge = badge;
    item->statusText = Label(&badge->gameObject(), "Status", "", 26, WHITE, {0.5f, 0.5f}, {0, 0}, {170, 40},
                             TextAnchor::MiddleCenter, true);
    return row;
}

// A balance figure with its caption on a card of its own.
Text* Figure(SceneObject* parent, const std::string& name, const std::string& caption,
             const std::string& note, Vec2 pos) {
    // The two cards are 480 wide and centred at -250 and 250, so they span -490 to -10 and 10 to
    // 490: together the 980 of the total card, with a gap of 20.
    Image* card =
        Picture(parent, name, art::Card(art::CARD, art::CARD_EDGE, 0.16f), {0.5f, 1}, pos, {480, 200});
    SceneObject* c = &card->gameObject();
    Label(c, "Caption", caption, 30, art::MUTED, {0, 1}, {240, -40}, {420, 40}, TextAnchor::MiddleLeft, true);
    // The dash stands for a figure that is not known yet, which a zero would misstate. The caller
    // keeps the returned text to fill it in later.
    Text* value =
        Label(c, "Value", "₹ –", 54, WHITE, {0, 0.5f}, {240, 0}, {420, 70}, TextAnchor::MiddleLeft, true);
    Label(c, "Note", note, 24, SOFT, {0, 0}, {240, 38}, {420, 34});
    return value;
}

// Lays the page out from the top down at fixed offsets and stores each live piece in the screen
// component. Changing the height of one block means moving those below it: the total card ends at
// -585, the figure cards run from -610 to -810 and the buttons from -840 to -960.
void BuildWallet(SceneObject* canvas) {
    SceneObject* panel = Panel(canvas, "WalletPanel");
    auto* screen = panel->AddComponent<Ruvi::UI::WalletScreen>();
    Button* back = nullptr;
    TitleBar(panel, "Wallet", back);
    screen->backButton = back;

    // Total, with when it was fetched and the retry beside it.
    Image* total = Picture(panel, "TotalCard", la::TileFace(la::HEADER, Color::Rgb(0x9b6cf0)), {0.5f, 1},
                           {0, -420}, {980, 330});
    SceneObject* t = &total->gameObject();
    Picture(t, "Coin", la::Coin(), {0, 1}, {90, -80}, {80, 80});
    Label(t, "Caption", "Total balance", 34, SOFT, {0, 1}, {420, -80}, {500, 50}, TextAnchor::MiddleLeft,
          true);
    screen->balanceText = Label(t, "TotalBalance", "₹ –", 96, art::GOLD, {0, 0.5f}, {470, 0}, {880, 120},
                                TextAnchor::MiddleLeft, true);
    screen->updatedText = Label(t, "Updated", "", 28, SOFT, {0, 0}, {330, 50}, {600, 40});
    Button* retry =
        FaceButton(t, "RetryButton", "RETRY", art::GOLD, art::INK, {1, 0}, {-120, 52}, {180, 64}, 30);
    // Hidden until the screen has a reason to offer it. It shares the card's bottom line with the
    // update time, whose box ends at 630, while the button starts at 770.
    retry->gameObject().SetActive(false);
    screen->retryButton = retry;
    Image* coins = Picture(t, "CoinsPill", la::Pill(Color(0, 0, 0, 0.3f)), {1, 1}, {-150, -80}, {240, 60});
    screen->coinsText = Label(&coins->gameObject(), "Coins", "", 28, art::GOLD, {0.5f, 0.5f}, {0, 0},
                              {220, 50}, TextAnchor::MiddleCenter, true);
    coins->gameObject().SetActive(false);
    // The screen holds the pill rather than its text, so that switching it off hides both.
    screen->coinsBadge = &coins->gameObject();

    screen->depositText = Figure(panel, "DepositCard", "DEPOSIT", "for entry fees", {-250, -710});
    screen->winningText = Figure(panel, "WinningsCard", "WINNINGS", "can be withdrawn", {250, -710});

    screen->addMoneyButton = FaceButton(panel, "AddMoneyButton", "ADD MONEY", la::GREEN, WHITE, {0.5f, 1},
                                        {-250, -900}, {480, 120});
    screen->withdrawButton = FaceButton(panel, "WithdrawButton", "WITHDRAW", la::ORANGE, art::INK, {0.5f, 1},
                                        {250, -900}, {480, 120});

    Label(panel, "RecentCaption", "Recent transactions", 40, WHITE, {0.5f, 1}, {-170, -1020}, {640, 60},
          TextAnchor::MiddleLeft, true);
    Button* all = FaceButton(panel, "HistoryButton", "SEE ALL", Color(1, 1, 1, 0.12f), art::GOLD, {0.5f, 1},
                             {380, -1020}, {220, 70}, 30);
    screen->historyButton = all;

    // This list has no scrolling. Below -1070 the 1920 reference height leaves 850, enough for
    // five rows (5 × 150 + 4 × 12 = 798) but not for six (960).
    SceneObject* list = List(panel, "RecentList", -1070, 12);
    screen->historyContainer = list;
    // The template hangs on the panel, not in the list, so the list's children are real rows only.
    // It stays inactive, as a pattern to copy.
    SceneObject* templ = BuildRow(panel);
    templ->SetActive(false);
    screen->historyItemTemplate = templ;
    // Lies where the first row would be, between -1070 and -1220, so the message and the rows must
    // not be shown together.
    Text* empty = Label(panel, "EmptyHistory", "No transactions yet. Add money to play on paid tables.", 34,
                        SOFT, {0.5f, 1}, {0, -1160}, {940, 60}, TextAnchor::MiddleCenter);
    empty->gameObject().SetActive(false);
    screen->emptyHistoryText = &empty->gameObject();

    // The flows behind these buttons come in a later build; the card says so plainly.
    SceneObject* popup = MakeRectObject(panel, "ComingNextPanel");
    popup->rectTransform()->Stretch();
    // Covers the whole panel and is made after everything else on it, so it darkens the page and
    // takes the taps meant for the buttons beneath.
    auto* dim = popup->AddComponent<Image>();
    dim->color = Color(0, 0, 0, 0.6f);
    Image* card = Picture(popup, "Card", art::Card(art::CARD, art::GOLD), {0.5f, 0.5f}, {0, 0}, {820, 460});
    screen->comingNextText = Label(&card->gameObject(), "Text", "", 40, WHITE, {0.5f, 0.5f}, {0, 60},
                                   {760, 240}, TextAnchor::MiddleCenter, true);
    // Label switches wrapping off; a message of a sentence or more needs several lines in this 760
    // by 240 box.
    screen->comingNextText->wrap = true;
    screen->comingNextCloseButton = FaceButton(&card->gameObject(), "CloseButton", "OK", art::GOLD, art::INK,
                                               {0.5f, 0}, {0, 90}, {300, 100});
    popup->SetActive(false);
    screen->comingNextPanel = popup;
}

// Builds the scrolling page. The viewport, the list and the title bar are siblings, so the
// viewport does not clip the rows: they slide up behind the bar, which is why their order on the
// panel matters.
void BuildHistory(SceneObject* canvas) {
    SceneObject* panel = Panel(canvas, "TransactionHistoryPanel");
    auto* screen = panel->AddComponent<Ruvi::UI::TransactionHistoryScreen>();
    Button* back = nullptr;
    SceneObject* bar = TitleBar(panel, "Transaction History", back);
    screen->backButton = back;
    Button* refresh = FaceButton(bar, "RefreshButton", "⟳", Color(0, 0, 0, 0.25f), WHITE, {1, 0.5f},
                                 {-90, 20}, {110, 110}, 56);
    screen->refreshButton = refresh;

    SceneObject* window = MakeRectObject(panel, "HistoryViewport");
    window->rectTransform()->Stretch(0, 0, 0, 250);
    // An image with zero alpha draws nothing but gives the drag an area to land on. It is made
    // before the list, so the buttons in the list lie above it and still get their taps.
    auto* catcher = window->AddComponent<Image>();
    catcher->color = Color(1, 1, 1, 0);
    auto* scroll = window->AddComponent<Ruvi::UI::DragScroll>();

    // The top of -250 matches the 250 kept free above the viewport; change both together.
    SceneObject* list = List(panel, "HistoryList", -250, 14);
    screen->historyParent = list;
    scroll->content = list->rectTransform();
    SceneObject* templ = BuildRow(panel);
    templ->SetActive(false);
    screen->historyItemTemplate = templ;
    // Being a child of the list, the button scrolls with the rows and the layout group sets its
    // place and size. It is made before any row and so starts as the first child; it has to be
    // moved last to stand below them.
    Button* more = FaceButton(list, "LoadMoreButton", "LOAD MORE", Color(1, 1, 1, 0.12f), art::GOLD,
                              {0.5f, 1}, {0, 0}, {980, 110}, 34);
    more->gameObject().AddComponent<LayoutElement>()->preferredHeight = 110;
    more->gameObject().SetActive(false);
    screen->loadMoreButton = more;

    Text* empty =
        Label(panel, "EmptyHistory", "No transactions yet.\nYour deposits and withdrawals show here.", 38,
              SOFT, {0.5f, 0.5f}, {0, 100}, {940, 160}, TextAnchor::MiddleCenter, true);
    empty->wrap = true;
    empty->gameObject().SetActive(false);
    screen->emptyHistoryText = &empty->gameObject();
    // Fixed to the bottom of the panel, outside the list, so it stays in view while the rows
    // scroll.
    screen->statusText = Label(panel, "Status", "", 32, art::GOLD, {0.5f, 0}, {0, 80}, {960, 60},
                               TextAnchor::MiddleCenter, true);
    screen->statusText->gameObject().SetActive(false);
    // Over the rows that scroll under it.
    bar->SetAsLastSibling();
}

} // namespace

// Call once for each canvas: a second call would add two more panels with the same names, and they
// are looked up by name. Both start hidden, and the history, built last, lies over the wallet if
// both are shown.
void BuildWalletPanels(SceneObject* canvas) {
    BuildWallet(canvas);
    BuildHistory(canvas);
}

} // namespace scenes
