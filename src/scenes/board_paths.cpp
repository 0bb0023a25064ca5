// The board itself: its picture, the 52 ring squares, each colour's home column and win square,
// the routes through them, and the four homes with their pawns.
#include "match/path_point.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/board.h"
#include "scenes/board_art.h"
#include "scenes/board_parts.h"
#include "scenes/widgets.h"

namespace scenes::board {

using namespace engine;

namespace {

// 68 * 7.5 = 510, so the grid runs from -510 to 510 on both axes about its parent's centre. Paths
// and Homes are both made 15 cells wide to match; a different size or offset for either would part
// the pawns from the squares.
constexpr float HALF_GRID = CELL * 7.5f;

// The extra half cell moves from a cell's corner to its middle: column 0 gives -510 + 34 = -476
// and column 7 gives 0.
Vec2 CellCentre(BoardCell c) {
    return {-HALF_GRID + CELL * (c.col + 0.5f), -HALF_GRID + CELL * (c.row + 0.5f)};
}
// Takes a point in cell units, not a cell index, so no half cell is added: {7.5, 7.5} is the
// centre {0, 0}. Yard spots and win points come in this form.
Vec2 GridPoint(std::array<float, 2> p) {
    return {-HALF_GRID + CELL * p[0], -HALF_GRID + CELL * p[1]};
}

// A square: its tile, child 0 the mark on it (a star, an arrow, or nothing), child 1 the flash
// of a step on it.
PathPoint* MakeSquare(SceneObject* parent, const std::string& name, Vec2 at, SpritePtr tile, SpritePtr mark,
                      float markRotation) {
    Image* img = MakeImage(parent, name, std::move(tile), Color::White());
    img->raycastTarget = false;
    SceneObject& o = img->gameObject();
    // Two units short of a cell, which leaves a thin gap between neighbouring squares.
    o.rectTransform()->SetAnchor({0.5f, 0.5f}, at, {CELL - 2, CELL - 2});
    o.tag = "PathPoint";
    TriggerArea::AddCircle(o, 14);
    // The mark is copied here, not moved like the tile, because it is compared with nullptr a few
    // lines below.
    Image* markImg = MakeImage(&o, "Mark", mark, Color::White());
    markImg->raycastTarget = false;
    markImg->gameObject().rectTransform()->Stretch(6, 6, 6, 6);
    markImg->gameObject().SetLocalRotation(markRotation);
    // The Mark object is made even when there is nothing to show, and merely switched off, so that
    // the Highlight stays child 1 on every square.
    markImg->gameObject().SetActive(mark != nullptr);
    Image* flash = MakeImage(&o, "Highlight", art::SquareFlash(), Color::White());
    flash->raycastTarget = false;
    flash->gameObject().rectTransform()->Stretch();
    auto* anim = flash->gameObject().AddComponent<Animator>();
    AnimatorState s = Tween("Flash", 0.45f, AnimatorState::Loop::Once, Ease::OutQuad);
    s.fromAlpha = 0.85f;
    // Ends fully transparent, so a flash that has played out leaves nothing visible on the square.
    s.toAlpha = 0.0f;
    anim->AddState(s);
    flash->gameObject().SetActive(false);
    return o.AddComponent<PathPoint>();
}

// The arrow over an offered pawn bounces between these heights above the pawn's centre:
// clear of the pawn even when it is lifted.
constexpr float OFFER_ARROW_LOW = 72, OFFER_ARROW_HIGH = 90;

// A pawn: child 0 the selection marker, child 1 the body that lifts when offered and hops on
// each step.
PlayerPiece* MakePawn(SceneObject* home, PawnColour colour, int seat, int index, Vec2 at, SceneObject* ghost,
                      SceneObject* ghosts) {
    const std::string colourName = GameManager::ColourName(colour);
    SceneObject* o = MakeRectObject(home, colourName + "Pawn" + std::to_string(index), {60, 60});
    o->rectTransform()->anchoredPosition = at;
    o->tag = colourName;
    PlayerPiece* piece = nullptr;
    // Each colour has its own piece class. The code below uses the piece without a check, so a new
    // colour needs a case here.
    switch (colour) {
    case PawnColour::Yellow:
        piece = o->AddComponent<YellowPlayerPiece>();
        break;
    case PawnColour::Blue:
        piece = o->AddComponent<BluePlayerPiece>();
        break;
    case PawnColour::Red:
        piece = o->AddComponent<RedPlayerPiece>();
        break;
    case PawnColour::Green:
        piece = o->AddComponent<GreenPlayerPiece>();
        break;
    }
    TriggerArea::AddCircle(*o, 21);
    piece->myTurnIndex = seat;
    // The footstep is a template shared by the seat's four pawns; the second object is the layer
    // under the homes that is meant to hold the footsteps.
    piece->ghostSteps = ghost;
    piece->ghostParent = ghosts;

    // The selection marker: a pulsing ring on the square and an arrow bouncing over the
    // pawn, which reads at a glance on a small screen where a ring alone does not.
    SceneObject* marker = MakeRectObject(o, "Marker", {80, 80});
    Image* ring = MakeImage(marker, "Ring", art::PawnMarker(), Color::White());
    ring->raycastTarget = false;
    ring->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {80, 80});
    // The 80-wide ring swells from about 74 to 98 units, wider than the 60-unit pawn even at its
    // smallest.
    AddScalePulse(ring->gameObject(), "Pulse", 0.5f, 0.92f, 1.22f);
    Image* arrow = MakeImage(marker, "Arrow", art::OfferArrow(), Color::White());
    arrow->raycastTarget = false;
    arrow->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, OFFER_ARROW_LOW}, {40, 44});
    auto* bounce = arrow->gameObject().AddComponent<Animator>();
    // Starts at the top and speeds up towards the pawn; PingPong then plays it back up, which
    // gives the look of a bounce.
    AnimatorState b = Tween("Bounce", 0.32f, AnimatorState::Loop::PingPong, Ease::InQuad);
    b.fromPosition = Vec2{0, OFFER_ARROW_HIGH};
    b.toPosition = Vec2{0, OFFER_ARROW_LOW};
    bounce->AddState(b);
    bounce->defaultState = "Bounce";
    marker->SetActive(false);

    // Made after the marker, which keeps it child 1 and draws it over the ring.
    Image* body = MakeImage(o, "Body", art::PawnBody(colour), Color::White());
    body->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {60, 60});
    auto* motion = body->gameObject().AddComponent<Animator>();
    // At the top of the lift the body reaches 11 + 30 * 1.18, about 46 above the centre. The
    // arrow's lower edge at its lowest is 72 - 22 = 50, so a higher or larger lift needs a higher
    // arrow.
    AnimatorState lift = Tween("Lift", 0.42f, AnimatorState::Loop::PingPong);
    lift.fromPosition = Vec2{0, 2};
    lift.toPosition = Vec2{0, 11};
    lift.fromScale = Vec2{1.05f, 1.05f};
    lift.toScale = Vec2{1.18f, 1.18f};
    motion->AddState(lift);
    // Moves nothing: the body starts a quarter larger and settles to its normal size.
    AnimatorState hop = Tween("Hop", 0.09f, AnimatorState::Loop::Once, Ease::OutQuad);
    hop.fromScale = Vec2{1.25f, 1.25f};
    hop.toScale = Vec2{1, 1};
    motion->AddState(hop);
    // Starts disabled and without a default state, so a pawn rests still until something enables
    // the motion through liftMotion.
    motion->SetEnabled(false);
    piece->liftMotion = motion;
    return piece;
}

} // namespace

// Fills in the board's share of the GameManager: the paths, the homes and the four piece arrays.
// It needs the canvas, the templates object, the GameManager and the seat colours set beforehand.
// The ring must be built before the routes, which pick squares out of it by index.
void BuildBoard(Parts& p) {
    GameManager* gm = p.gm;
    // 68 * 15 + 2 * 10 = 1040 units. The picture takes its frame as a fraction of this side, so
    // both follow when CELL or FRAME changes.
    const float side = CELL * 15 + FRAME * 2;
    Image* boardImg =
        MakeImage(p.canvas, "Board", art::BoardSprite(p.seatColours, FRAME / side), Color::White());
    boardImg->raycastTarget = false;
    SceneObject* board = &boardImg->gameObject();
    board->rectTransform()->SetAnchor({0.5f, 0.5f}, BOARD_CENTRE, {side, side});

    // Squares: the ring, numbered from seat 0's start square, then home columns and wins.
    SceneObject* pathsObj = MakeRectObject(board, "Paths", {CELL * 15, CELL * 15});
    auto* paths = pathsObj->AddComponent<PathObjectsParent>();
    gm->pathObjectsParent = paths;
    const Color starOnWhite = Color::Rgb(0x98a6b8);
    for (int ring = 0; ring < BoardLayout::RING_SIZE; ++ring) {
        const int seatHere = ring / BoardLayout::SEAT_SPACING;
        const bool start = ring % BoardLayout::SEAT_SPACING == 0;
        const bool safe = BoardLayout::IsSafeRing(ring);
        // The square before a seat's home column shows the way in.
        const int entryOf = BoardLayout::RingAhead(ring, 2) % BoardLayout::SEAT_SPACING == 0
                                ? BoardLayout::RingAhead(ring, 2) / BoardLayout::SEAT_SPACING
                                : -1;
        const art::Palette& own = art::Of(p.seatColours[static_cast<size_t>(seatHere)]);
        SpritePtr tile = art::SquareTile(start ? own.base : Color::White());
        SpritePtr mark;
        float rotation = 0;
        // The star is tested first, so a square that is both safe and an entry would show only the
        // star.
        if (safe) {
            mark = art::StarMark(start ? Color::White() : starOnWhite);
        } else if (entryOf >= 0) {
            mark = art::ArrowMark(art::Of(p.seatColours[static_cast<size_t>(entryOf)]).base);
            // One quarter turn for each seat: 0, -90, -180, -270 degrees.
            rotation = -90.0f * entryOf;
        }
        PathPoint* sq = MakeSquare(pathsObj, "Ring" + std::to_string(ring),
                                   CellCentre(BoardLayout::RingCell(ring)), tile, mark, rotation);
        sq->isCommonPoint = true;
        sq->isSafeSpot = safe;
        // Appended in ring order, so the index in commonPoints is the ring number. The routes
        // below rely on this.
        paths->commonPoints.emplace_back(sq);
    }
    for (int seat = 0; seat < 4; ++seat) {
        const PawnColour colour = p.seatColours[static_cast<size_t>(seat)];
        const std::string name = GameManager::ColourName(colour);
        // A route lists its squares in walking order: the shared ring part, the home column, then
        // the win square. Ring squares are the same objects in every route, so pawns of different
        // colours meet on them; column and win squares belong to one colour.
        std::vector<Ref<PathPoint>> route;
        for (int i = 0; i < BoardLayout::RING_PART; ++i)
            route.push_back(paths->commonPoints[static_cast<size_t>(BoardLayout::RouteRing(seat, i))]);
        for (int k = 0; k < BoardLayout::HOME_COLUMN; ++k) {
            PathPoint* sq = MakeSquare(pathsObj, name + "Column" + std::to_string(k + 1),
                                       CellCentre(BoardLayout::HomeColumnCell(seat, k)),
                                       art::SquareTile(art::Of(colour).base), nullptr, 0);
            route.emplace_back(sq);
        }
        PathPoint* win =
            MakeSquare(pathsObj, name + "Win", GridPoint(BoardLayout::WinPoint(seat)), nullptr, nullptr, 0);
        // An image without a sprite would show as a plain white square, so it is made clear; the
        // win area is already in the board's picture.
        win->gameObject().GetComponent<Image>()->color = Color::Clear();
        win->isWinSpot = true;
        route.emplace_back(win);
        // Routes are stored by colour, though the loop goes by seat. The four seat colours must
        // differ, or a later seat would overwrite an earlier one's route and leave another colour
        // without one.
        switch (colour) {
        case PawnColour::Yellow:
            paths->yellowPathPoints = route;
            break;
        case PawnColour::Blue:
            paths->bluePathPoints = route;
            break;
        case PawnColour::Red:
            paths->redPathPoints = route;
            break;
        case PawnColour::Green:
            paths->greenPathPoints = route;
            break;
        }
    }

    // Footstep markers go under the pawns; homes come last so pawns are drawn on top.
    SceneObject* ghosts = MakeRectObject(board, "Ghosts", {CELL * 15, CELL * 15});
    SceneObject* homes = MakeRectObject(board, "Homes", {CELL * 15, CELL * 15});
    for (int seat = 0; seat < 4; ++seat) {
        const PawnColour colour = p.seatColours[static_cast<size_t>(seat)];
        const std::string name = GameManager::ColourName(colour);
        const auto spots = BoardLayout::YardSpots(seat);
        Vec2 centre{0, 0};
        // A quarter of each of the four spots adds up to their average, the middle of the yard.
        for (const auto& s : spots)
            centre += GridPoint(s) * 0.25f;
        SceneObject* home = MakeRectObject(homes, "Home" + name, {CELL * 6, CELL * 6});
        home->rectTransform()->anchoredPosition = centre;
        // Homes are indexed by seat, unlike the pawn arrays below, which go by colour.
        gm->ludoHomes[static_cast<size_t>(seat)] = home;

        Image* ghost = MakeImage(p.templates, "Footstep" + name, art::Footstep(colour), Color::White());
        ghost->raycastTarget = false;
        ghost->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {26, 26});

        PieceArray pieces;
        for (int i = 0; i < 4; ++i)
            pieces[static_cast<size_t>(i)] =
                MakePawn(home, colour, seat, i, GridPoint(spots[static_cast<size_t>(i)]) - centre,
                         &ghost->gameObject(), ghosts);
        // The array is chosen by colour alone, whoever plays the seat.
        switch (colour) {
        case PawnColour::Yellow:
            gm->YellowPlayerPieces = pieces;
            break;
        case PawnColour::Blue:
            gm->BluePlayerPiecesBots = pieces;
            break;
        case PawnColour::Red:
            gm->RedPlayerPiecesBots = pieces;
            break;
        case PawnColour::Green:
            gm->GreenPlayerPiecesBots = pieces;
            break;
        }
    }

    // The look of a capture and of a safe square reached.
    Image* bomb = MakeImage(p.templates, "Blast", art::Blast(), Color::White());
    bomb->raycastTarget = false;
    bomb->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {150, 150});
    // The blast grows from 45 to 225 units while it turns and fades out. As the default state, the
    // burst needs no call to start it on a copy.
    auto* burst = bomb->gameObject().AddComponent<Animator>();
    AnimatorState b = Tween("Burst", 0.6f, AnimatorState::Loop::Once, Ease::OutCubic);
    b.fromScale = Vec2{0.3f, 0.3f};
    b.toScale = Vec2{1.5f, 1.5f};
    b.fromAlpha = 1.0f;
    b.toAlpha = 0.0f;
    b.fromRotation = 0.0f;
    b.toRotation = 40.0f;
    burst->AddState(b);
    burst->defaultState = "Burst";
    Image* spark = MakeImage(p.templates, "SafeSparkle", art::Sparkle(), Color::White());
    spark->raycastTarget = false;
    spark->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {110, 110});
    auto* twinkle = spark->gameObject().AddComponent<Animator>();
    AnimatorState t = Tween("Twinkle", 0.7f, AnimatorState::Loop::Once, Ease::OutQuad);
    t.fromScale = Vec2{0.4f, 0.4f};
    t.toScale = Vec2{1.3f, 1.3f};
    t.fromAlpha = 1.0f;
    t.toAlpha = 0.0f;
    t.fromRotation = 0.0f;
    t.toRotation = 90.0f;
    twinkle->AddState(t);
    twinkle->defaultState = "Twinkle";
    // Only ring squares get the sparkle; they all share one template, as the pawns share the
    // blast.
    for (auto& sq : paths->commonPoints)
        if (sq->isSafeSpot) sq->safeParticle = &spark->gameObject();
    // Runs after all the homes are built, because it reaches the pawns through the arrays filled
    // there.
    for (const PieceArray* arr : {&gm->YellowPlayerPieces, &gm->BluePlayerPiecesBots,
                                  &gm->RedPlayerPiecesBots, &gm->GreenPlayerPiecesBots})
        for (auto& piece : *arr) {
            piece->bombObject = &bomb->gameObject();
            piece->pathsParent = paths;
        }
}

} // namespace scenes::board
