// level: the level start and the tear-down, pieces and the blocker builders.
#include "board/level.h"

#include <algorithm>

#include "effects/particles.h"
#include "shell/utilities.h"

namespace game {

using namespace eng;

Level::Level(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, const Levels& levels)
    : Screen(rt, "level"),
      gameconfig_(gameconfig),
      kit_(kit),
      keysound_(keysound),
      levels_(levels),
      boardAnims_(rt.tweens()),
      panelAnims_(rt.tweens()),
      bannerAnims_(rt.tweens()),
      effectAnims_(rt.tweens()),
      oneShots_(rt.timers()),
      clocks_(rt.timers()) {
    // The layers are made before the effects group, so that effects are drawn above the board.
    for (auto& l : layers_) l = root()->newGroup();
    effects_ = root()->newGroup();
    // The effects group outlives free(), while onFree makes the layers anew; onFree therefore has
    // to empty the group itself.
    keepThroughFree(effects_);
}

// Nothing of the level may call back once it has gone: its animations,
// timers, listeners and display layers go with it (the lists cancel what
// they hold when they go, the screen takes its root).
Level::~Level() { free(); }

// Stops the countdown alone, and does nothing when the level has no time limit or the countdown
// hasn't been started.
void Level::pausetime() {
    if (goals_.hasTimeLimit() && countdown_) rt_.timers().pause(countdown_);
}

void Level::resumetime() {
    // While something covers the level, the clock stays stopped even if play is resumed;
    // setCovered(false) starts it again.
    if (covered_) return;
    if (goals_.hasTimeLimit() && countdown_) rt_.timers().resume(countdown_);
}

LevelIdentity Level::identity() const { return {status_.levelmode, status_.levelmodelabel, status_.levelid}; }

void Level::pause() {
    pausetime();
    status_.phase = LevelPhase::InOptions;
}

void Level::resume() {
    // Only a level paused by pause() goes back to Playing; a phase such as Won or Lost is left as
    // it is.
    if (status_.phase == LevelPhase::InOptions) status_.phase = LevelPhase::Playing;
    resumetime();
    resumeplay();
}

LevelOutcome Level::outcome() const {
    LevelOutcome o;
    // Every phase other than Won and Lost reads as Undecided, a paused level included.
    o.result = status_.phase == LevelPhase::Won    ? LevelOutcome::Result::Won
               : status_.phase == LevelPhase::Lost ? LevelOutcome::Result::Lost
                                                   : LevelOutcome::Result::Undecided;
    if (o.result == LevelOutcome::Result::Lost) o.message = endMessage_;
    o.score = goals_.score();
    o.scoreTotal = goals_.scoreTotal();
    return o;
}

LevelViews Level::views() const {
    return {layers_[BoardContainer], layers_[Tiles], layers_[Pieces], layers_[OptionsButton], layers_[HudContainer],
            std::vector<Ref<Group>>(std::begin(layers_), std::end(layers_))};
}

// A repeated call with the same value changes nothing. covered_ is set before resumetime, which
// would otherwise return early. When the level is uncovered in the options phase, the clock stays
// stopped until resume().
void Level::setCovered(bool covered) {
    if (covered == covered_) return;
    covered_ = covered;
    if (covered)
        pausetime();
    else if (status_.phase == LevelPhase::Playing)
        resumetime();
}

// True when no swap, cascade, pending resolve, one-shot timer or reshuffle is under way. The
// animation lists are not asked, so a decorative tween may still be running.
bool Level::settled() const {
    // No refill or sweep may be waiting on a one-shot timer either.
    return !status_.swapping && !status_.cascading && !pendingResolveOnly_ && !oneShots_.anyActive() &&
           status_.phase != LevelPhase::Reshuffling;
}

// ---- level start ----

void Level::jumpstart(const std::string& mode, int levelNumber) {
    const LevelDefinition* def = levels_.lookup(levelNumber);
    if (!def) return;  // callers only pass levels the table has
    jumpstart(mode, *def, nullptr, levelNumber);
}

// Starts a level from a definition. With a preset, the blockers and specials come from the drawn
// cells; without one, from the definition's lists. Holes and pulp come from the definition either
// way.
void Level::jumpstart(const std::string& mode, const LevelDefinition& def, const std::vector<PresetCell>* preset,
                      int levelNumber) {
    if (ads_) ads_->Show();
    // Must come first: onFree removes the handlers and resets the status and goals that the next
    // lines set up.
    free();
    installHandlers();
    if (gameconfig_.getAppConfig().musicstate.isOn())
        keysound_.ambienceOn();
    else
        keysound_.ambienceOff();

    status_.levelmode = mode;
    status_.levelmodelabel = modeLabel(mode);
    status_.levelid = levelNumber;
    status_.levelcaption = def.id;
    status_.phase = LevelPhase::Playing;

    board_.resetRuns();
    active_.def = def;
    active_.id = def.id;
    // The goals use the definition as adjusted for the mode, while active_.def keeps the plain
    // one. They must exist before placeholes and the blocker builders, which add pulp and nets to
    // them.
    goals_ = LevelGoals(adjustForMode(def, mode), static_cast<int>(def.ing.size()), static_cast<int>(def.lock.size()));

    // Creates the cells and views that the later steps look up by number, so it goes before holes,
    // blockers and mysteries.
    buildCells(preset);
    buildhud();
    placeholes();

    float w = 320, h = 480;
    layers_[Pieces]->x = w / 2;
    layers_[Pieces]->y = h / 2 + geometry_.ytopindent;
    layers_[Tiles]->x = w / 2;
    layers_[Tiles]->y = h / 2 + geometry_.ytopindent - 1;
    layers_[Tiles]->toBack();

    if (preset) {
        // The definition's blocker lists are skipped here, because applyPreset builds the same
        // blockers from the cells. Doing both would count a twirl's pulp twice.
        applyPreset(*preset);
    } else {
        for (int k : def.ing) makeingredient(k, true);
        for (int k : def.icing) makeicing(k, true);
        for (int k : def.twirl) maketwirl(k, true);
        for (int k : def.lock) addnet(k);
    }

    // The choice of items depends on whether the level has pulp or twirls, and whether it has
    // nets. It has to be set before placemystery draws from it.
    board_.setMysteryItems(BoardModel::mysteryItemsFor(!def.jelly.empty() || !def.twirl.empty(), !def.lock.empty()));
    placemystery();

    board_.setSwipes();
    showobjectives();
    if (goals_.pulpTotal() > 0)
        setBoxValue(PulpBox, std::to_string(goals_.pulpCleared()) + " of " + std::to_string(goals_.pulpTotal()));
}

// Fills the board with a piece per cell and builds the tile behind it. Blockers and specials
// replace some of these pieces later.
void Level::buildCells(const std::vector<PresetCell>* preset) {
    const int columns = active_.def.boardsize.columns, rows = active_.def.boardsize.rows;
    board_.reset(columns, rows);
    views_.assign(static_cast<size_t>(columns * rows), CellView{});
    for (int col = 1; col <= columns; ++col) {
        for (int r = 1; r <= rows; ++r) {
            int k = indexOf(col, r);
            CellView& v = view(k);
            v.x = col * geometry_.xindent;
            // Row 1 is the bottom row and y grows downwards: with 9 rows, row 9 sits at 1 *
            // yindent and row 1 at 9 * yindent.
            v.y = (rows - r + 1) * geometry_.yindent;
            // A drawn board: the colour is fixed, runs included (a blocker's
            // cell takes its blocker later).
            Colour drawn = Colour::None;
            if (preset) {
                const PresetCell& p = (*preset)[static_cast<size_t>(k - 1)];
                // Cells that aren't balloons get colour A for now, since each needs a piece until
                // its hole, blocker or special is placed. Without a preset, drawn stays None.
                drawn = isBalloon(p.ctypeid) ? p.ctypeid : Colour::A;
            }
            PieceRef piece = shown(board_.fillCell(k, drawn, rt_.random(), [&] {
                return newpiece(k, v.x, v.y, 0, Special::None, false, false, false, false);
            }));
            // The home position is read from the view, not from v.x, because newpiece shifts the
            // picture 2 to the right.
            piece->origx = piece->view->x;
            piece->origy = piece->view->y;

            v.tile = layers_[Tiles]->newGroup();
            v.tile->x = v.x;
            v.tile->y = v.y;
            v.pulp = v.tile->newImage("jelly.png", geometry_.width, geometry_.height);
            v.pulp->strokeWidth = 1;
            v.pulp->setStrokeColor(0, 0, 0);
            v.pulp->alpha = 0.9f;
            v.highlight = v.tile->newRect(0, 0, geometry_.width, geometry_.height);
            v.highlight->setFillColor(1, 1, 0);
            // Almost invisible at rest; flashtile raises it to 1 and fades it back to this value.
            v.highlight->alpha = 0.01f;
        }
    }
}

// Builds a piece with its picture and touch listener for a cell, but doesn't store it in the cell:
// the board calls this through a callback and the caller keeps the result. A cell that already has
// a colour keeps it; a colourless one draws one, unless the piece is an ingredient.
PieceRef Level::newpiece(int index, float x, float y, float drop, Special special, bool anycolour, bool ingredient,
                         bool twirl, bool icing) {
    BoardCell& c = cell(index);
    Random& rnd = rt_.random();
    if (c.ctypeid == Colour::None && !ingredient) c.ctypeid = board_.drawColour(index, anycolour, rnd);

    auto piece = std::make_shared<Piece>();
    piece->view = layers_[Pieces]->newGroup();
    if (ingredient) {
        setPieceImage(piece, "ing1.png", geometry_.cwidth);
    } else if (twirl) {
        setPieceImage(piece, "twirl" + std::to_string(rnd.random(4)) + ".png", geometry_.width);
    } else if (icing) {
        setPieceImage(piece, "icing" + std::to_string(rnd.random(3)) + ".png", geometry_.width);
    } else if (special != Special::Bomb) {
        setPieceImage(piece, pieceImage(c, special), special == Special::Striped ? geometry_.width : geometry_.cwidth);
    } else {
        setPieceImage(piece, "candyz.png", geometry_.cwidth);
        addBombDots(piece);
    }
    piece->view->x = x + 2;
    // A positive drop starts the piece that far above its cell.
    piece->view->y = y - drop;
    BoardModel::initPiece(*piece, c);
    attachTouch(piece);
    return piece;
}

// The picture of a balloon: its colour's code, "m" on a mystery balloon, then
// the special's code ("candyc.png", "candyam.png", "candyb1.png").
std::string Level::pieceImage(const BoardCell& c, Special special) const {
    return "candy" + colourId(c.ctypeid) + (c.blockers.mystery ? "m" : "") + specialCode(special) + ".png";
}

void Level::setPieceImage(const PieceRef& piece, const std::string& file, float size) {
    if (piece->image) piece->image->removeSelf();
    piece->image = piece->view->newImage(file, size, size);
    // The new picture goes behind the view's other children, so bomb dots and a net stay visible
    // on top of it.
    piece->image->toBack();
}

void Level::addBombDots(const PieceRef& piece) {
    struct Dot {
        float x, y;
        Color c;
    } dots[] = {{6, 2, {1, 1, 0, 1}},    {-5, -5, {1, 0, 0, 1}}, {-8, 5, {0, 0, 0.78f, 1}},
                {1, -2, {0, 0, 1, 1}},   {1, 6, {1, 1, 1, 1}},   {3, -7, {1, 1, 0, 1}}};
    for (const auto& d : dots) {
        auto circle = piece->view->newCircle(d.x, d.y, 2);
        circle->fill = Paint::solid(d.c);
        piece->dots.push_back(circle);
        // Each dot gets its own random step, so the lights don't pulse together.
        piece->dotSteps.push_back(rt_.random().random(10) / 100.0f);
    }
    // The piece keeps the timer's handle and the timer sees the piece weakly, so a running timer
    // doesn't hold a removed piece alive.
    std::weak_ptr<Piece> weak = piece;
    piece->lightuptimer = rt_.timers().start(10, [weak](const TimerEvent&) {
        auto p = weak.lock();
        if (!p) return;
        for (size_t i = 0; i < p->dots.size(); ++i) {
            float& step = p->dotSteps[i];
            float a = p->dots[i]->alpha;
            // Sets the sign instead of flipping it. At alpha 0.08 with a step of 0.01, the next
            // value 0.09 is still under the limit, and a flip would send the dot back down.
            if (a <= 0.1f) step = std::fabs(step);
            if (a >= 0.9f) step = -std::fabs(step);
            p->dots[i]->alpha = std::clamp(a + step, 0.0f, 1.0f);
        }
    }, 0, piece->view);
}

void Level::attachTouch(const PieceRef& piece) {
    // The listener sits in the piece's own view, so a strong reference would form a cycle and the
    // piece would never be freed.
    std::weak_ptr<Piece> weak = piece;
    piece->view->setTouchListener([this, weak](const TouchEvent& e) {
        auto p = weak.lock();
        return p ? touchpiece(p, e) : true;
    });
}

void Level::detachTouch(const BoardPieceRef& boardPiece) {
    PieceRef piece = shown(boardPiece);
    if (piece && piece->view) piece->view->setTouchListener(nullptr);
}

// Stops the piece's timer and touch, then removes its picture. The cell's candy reference is left
// as it is, so the caller must replace or clear it. A null piece is ignored.
void Level::destroyPiece(const BoardPieceRef& boardPiece) {
    PieceRef piece = shown(boardPiece);
    if (!piece) return;
    rt_.timers().cancel(piece->lightuptimer);
    detachTouch(piece);
    if (piece->view) {
        gameconfig_.groupClean(piece->view);
        piece->view->removeSelf();
    }
}

// ---- blockers ----

void Level::makeingredient(int k, bool replace) {
    // The old picture has to go before the board puts the new piece in the cell, or its last
    // reference would be lost with the picture still on the stage.
    if (replace) destroyPiece(cell(k).candy);
    PieceRef p = shown(board_.placeIngredient(
        k, [&] { return newpiece(k, view(k).x, view(k).y, 0, Special::None, true, true, false, false); }));
    p->origy = p->view->y;
    p->origx = p->view->x;
}

void Level::makeicing(int k, bool replace) { makeBlock(k, replace, false); }

void Level::maketwirl(int k, bool replace) {
    makeBlock(k, replace, true);
    // A twirl counts as 4 units of pulp towards the goal, on top of the strengths placeholes adds.
    goals_.addPulp(4);
}

// Icings and twirls are blocks that sit still: no touch, no turn.
void Level::makeBlock(int k, bool replace, bool twirl) {
    if (replace) destroyPiece(cell(k).candy);
    PieceRef p = shown(board_.placeBlock(
        k, twirl, [&] { return newpiece(k, view(k).x, view(k).y, 0, Special::None, true, false, twirl, !twirl); }));
    p->view->rotation = 0;
    p->origx = p->view->x;
    p->origy = p->view->y;
    // newpiece has attached a touch listener, so it can only be taken off once the piece is built.
    detachTouch(p);
}

void Level::addnet(int k) {
    // The board may refuse the net; then no picture is drawn and the goals don't count it.
    if (!board_.placeNet(k)) return;
    PieceRef p = pieceAt(k);
    p->net = p->view->newImage("net.png", geometry_.width, geometry_.height, 0, 1);
    // The net is a child of the piece's view, so it is turned back to stand upright: on a
    // horizontal striped balloon at 90 degrees it gets -90.
    p->net->rotation = -p->view->rotation;
    detachTouch(p);
    goals_.layNet();
}

void Level::placeholes() {
    for (int k : active_.def.blackhole) {
        // List entries outside this board are skipped, here and for pulp and mysteries.
        if (!hasCell(k)) continue;
        PieceRef p = pieceAt(k);
        if (p && p->image) {
            p->image->setFillColor(0, 0, 0);
            // The piece of a hole isn't destroyed; it is made almost invisible and loses its
            // touch, and its tile is faded the same way.
            p->image->alpha = 0.01f;
        }
        detachTouch(p);
        board_.placeHole(k);
        view(k).tile->alpha = 0.01f;
    }
    for (const auto& j : active_.def.jelly) {
        if (!hasCell(j.cell)) continue;
        // The strength must be in the cell before shadejelly, which picks the shade from it. The
        // goal grows by the strength, so a cell of strength 2 counts as 2.
        board_.placePulp(j.cell, j.strength);
        view(j.cell).pulp->alpha = 1;
        goals_.addPulp(j.strength);
        shadejelly(j.cell);
    }
}

void Level::placemystery() {
    for (int k : active_.def.mystery) {
        if (!hasCell(k)) continue;
        MysteryItem item = board_.drawMysteryItem(rt_.random());
        // An item named in a drawn board wins over the one just drawn. An entry of None, as for a
        // mystery with no item given, keeps the draw.
        if (auto drawn = pendingItems_.find(k); drawn != pendingItems_.end() && drawn->second != MysteryItem::None)
            item = drawn->second;
        PieceRef p = shown(board_.placeMystery(k, item, [&] {
            destroyPiece(cell(k).candy);
            return newpiece(k, view(k).x, view(k).y, 0, Special::None, true, false, false, false);
        }));
        p->view->rotation = 0;
        p->origx = p->view->x;
        p->origy = p->view->y;
    }
}

// A drawn board: blockers and specials exactly where the grid puts them.
void Level::applyPreset(const std::vector<PresetCell>& preset) {
    // A plain balloon matches no branch and keeps the piece buildCells gave it. Holes are skipped,
    // as placeholes has dealt with them.
    for (int k = 1; k <= board_.size(); ++k) {
        const PresetCell& p = preset[static_cast<size_t>(k - 1)];
        BoardCell& c = cell(k);
        if (c.isBlackhole) continue;
        if (p.ctypeid == Colour::Ingredient) {
            makeingredient(k, true);
        } else if (p.icing) {
            makeicing(k, true);
        } else if (p.twirl) {
            maketwirl(k, true);
        } else if (p.ctypeid == Colour::None) {
            // A cell waiting for its refill: nothing shows there.
            destroyPiece(c.candy);
            board_.emptyCell(k);
        } else if (p.special != Special::None) {
            destroyPiece(c.candy);
            // A spent wrapped balloon has no picture of its own here and borrows the wrapped one;
            // the board is still told the real special.
            Special imageSpecial = p.special == Special::WrappedSpent ? Special::Wrapped : p.special;
            PieceRef piece = shown(board_.placeSpecial(k, p.special, p.direction, [&] {
                return newpiece(k, view(k).x, view(k).y, 0, imageSpecial, true, false, false, false);
            }));
            // Both stripe directions use the same picture: horizontal is that picture turned by 90
            // degrees.
            piece->addrotation = p.special == Special::Striped && p.direction == Direction::Horizontal ? 90 : 0;
            piece->view->rotation = piece->addrotation;
            piece->origx = piece->view->x;
            piece->origy = piece->view->y;
        }
        // Done after the branches, so that the net lands on the final piece and sees its rotation.
        // An emptied cell has no piece to hold one.
        if (p.net && c.candy) addnet(k);
    }
    // Mysteries with a drawn item keep it; the others draw one as usual.
    std::vector<int> drawn;
    for (int k = 1; k <= board_.size(); ++k)
        if (preset[static_cast<size_t>(k - 1)].mystery) drawn.push_back(k);
    // placemystery walks this list next and looks up each cell's item in pendingItems_.
    active_.def.mystery = drawn;
    pendingItems_.clear();
    for (int k : drawn) pendingItems_[k] = preset[static_cast<size_t>(k - 1)].item;
}

// ---- tear-down ----

void Level::onFree() {
    // Callbacks are cut off first, while the pieces can still be reached: once board_.clear() has
    // run, the bomb timers and touch listeners couldn't be found through the cells.
    removeHandlers();
    stopclocks();
    for (auto& c : board_.cells()) {
        if (c.candy) {
            rt_.timers().cancel(shown(c.candy)->lightuptimer);
            detachTouch(c.candy);
        }
    }
    board_.clear();
    views_.clear();
    swapOrigin_.reset();
    swapDestination_.reset();
    keysound_.resetEffectCount();
    // The layers went with the root (they sit inside each other once play
    // starts); fresh ones go on the stage, under the effects' layer.
    for (auto& l : layers_) l = root()->newGroup();
    gameconfig_.groupClean(effects_);
    effects_->toFront();
    status_ = LevelStatus{};
    goals_ = LevelGoals{};
    boardAnims_.cancelAll();
    panelAnims_.cancelAll();
    bannerAnims_.cancelAll();
    effectAnims_.cancelAll();
    oneShots_.cancelAll();
    clocks_.cancelAll();
    boxValues_.clear();
    resumeButton_.reset();
    boardLanded_ = false;
    pendingResolveOnly_ = false;
    pendingItems_.clear();
}

void Level::stopclocks() {
    // The handles are emptied after the cancel, so pausetime and resumetime see that there is no
    // countdown.
    stophint();
    rt_.timers().cancel(countdown_);
    rt_.timers().cancel(ticker_);
    countdown_ = {};
    ticker_ = {};
}

void Level::installHandlers() {
    // Clears earlier listeners, so installing twice doesn't leave two frame listeners running.
    removeHandlers();
    keysOn_ = true;
    listeners_.onFrame([this](double) {
        // The cascade ends on the first frame where the finished steps have caught up with those
        // counted, unless a resolve is still pending.
        if (status_.cascading && status_.cascadedone >= status_.cascadecount && !pendingResolveOnly_)
            status_.cascading = false;
    });
}

void Level::removeHandlers() {
    keysOn_ = false;
    listeners_.removeAll();
}

bool Level::onKey(const KeyEvent& k) {
    if (!keysOn_) return false;
    // Acts on the release of the back or menu key; other keys and the press itself are passed on
    // as not handled.
    if (k.phase != KeyPhase::Up || (k.keyName != "back" && k.keyName != "menu")) return false;
    // The release is the level's in every status; only play opens the menu.
    if (status_.phase == LevelPhase::Playing && onOptions) onOptions(layers_[OptionsButton]);
    return true;
}

// ---- what the driver and the screens read ----

LevelReadout Level::readout() const {
    LevelReadout r;
    // Here playing means that a level is loaded: a paused, won or lost level counts as well.
    r.playing = status_.phase != LevelPhase::None;
    const auto& panel = layers_[ObjectivesPanel];
    r.objectivesOpen = r.playing && panel->numChildren() > 0;
    // At rest: dropped in, and the button not yet pressed.
    if (r.objectivesOpen && resumeButton_ && resumeButton_->isAlive() &&
        resumeButton_->props.str("id") == "objective_close" && panel->y == panel->props.num("origy", panel->y))
        r.closeObjectivesAt = resumeButton_->contentBounds().centre();
    const std::pair<Layer, const char*> boxes[] = {{ScoreBox, "score"},   {TimeBox, "time"},  {MovesBox, "moves"},
                                                   {TargetBox, "target"}, {PulpBox, "pulp"}, {PopcornBox, "popcorn"},
                                                   {NetBox, "net"}};
    for (const auto& [layer, name] : boxes) {
        auto it = boxValues_.find(layer);
        // A box this level hasn't built, or whose text has gone, is left out of the map instead of
        // appearing empty.
        if (it != boxValues_.end() && it->second->isAlive()) r.hud[name] = it->second->text();
    }
    return r;
}

// Writes the board in the token form parseBoard reads, top row first. The suffixes follow the
// order parseToken expects: net, mystery, pulp. A horizontal striped "a" on pulp of strength 2
// gives "aH^2".
std::vector<std::string> Level::boardRows() const {
    std::vector<std::string> rowsOut;
    for (int r = rows(); r >= 1; --r) {
        std::string line;
        for (int col = 1; col <= columns(); ++col) {
            const BoardCell& c = cell(indexOf(col, r));
            std::string t;
            // Tested first, so a hole prints as "-" whatever colour its cell carries.
            if (c.isBlackhole) {
                t = "-";
            } else if (c.ctypeid == Colour::Ingredient) {
                t = "*";
            } else if (c.ctypeid == Colour::Block) {
                t = c.blockers.twirl ? "T" : "I";
            } else if (c.ctypeid == Colour::Bomb) {
                t = "Z";
            } else if (c.ctypeid == Colour::None) {
                t = ".";
            } else {
                t = colourCode(c.ctypeid);
                if (c.special == Special::Striped)
                    t += c.candy && c.candy->direction == Direction::Horizontal ? "H" : "V";
                else if (c.special == Special::Wrapped)
                    t += "W";
                else if (c.special == Special::WrappedSpent)
                    t += "X";
            }
            if (c.blockers.net) t += "n";
            // The item is read from the piece, not the cell, so a mystery cell without a piece
            // prints a bare "m:".
            if (c.blockers.mystery) t += std::string("m:") + (c.candy ? mysteryItemCode(c.candy->theitem) : "");
            if (c.set > 0) t += "^" + std::to_string(c.set);
            if (!line.empty()) line += ' ';
            line += t;
        }
        rowsOut.push_back(line);
    }
    return rowsOut;
}

}  // namespace game
