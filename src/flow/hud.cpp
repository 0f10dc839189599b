// level: the heads-up display (level label, options button, score and a box
// per limit and objective), the objectives panel that holds the board back
// until the player closes it, the start of play, the score ticker and the
// countdown, and the evaluation of a settled turn.
#include "board/level.h"
#include "effects/particles.h"
#include "shell/utilities.h"
#include "sound/voice.h"

namespace game {

using namespace eng;

namespace {
Color randomColour(Random& r) {
    return {r.random(100) / 100.0f, r.random(100) / 100.0f, r.random(100) / 100.0f, 1};
}

// A box holds its caption on the band at its top and its value below: 27
// high, so that a caption of size 12 and a value of size 13 both stand
// inside it, one above the other; the board stands 2 units below the
// lowest row of boxes.
constexpr float kBoxHeight = 27;
constexpr float kCaptionY = -6.5f, kCaptionSize = 12;
constexpr float kValueY = 5, kValueSize = 13;
// The top edge of a value that stands by its top edge (the time, and the
// score once it counts): where a centred value's top edge is.
constexpr float kValueTop = -4;
constexpr float kBoardRestY = 285;
}  // namespace

Ref<Group> Level::makeBox(Layer layer, float x, float y, float width, const std::string& caption,
                          const std::string& value) {
    Random& rnd = rt_.random();
    const auto fonts = gameconfig_.getfont();
    auto box = layers_[layer]->newGroup();
    box->x = x;
    box->y = y;
    auto back = box->newRect(0, 0, width, kBoxHeight, 5);
    Color fill = randomColour(rnd);
    fill.a = 0.5f;
    back->fill = Paint::solid(fill);
    back->strokeWidth = 1;
    back->setStrokeColor(0, 0, 0);
    boxValues_[layer] = box->newText(value, 0, kValueY, fonts[0], kValueSize);
    auto band = box->newRect(0, -7, width, 10);
    band->strokeWidth = 1;
    band->fill = Paint::linear(randomColour(rnd), {1, 1, 1, 1}, GradientDirection::Right);
    auto cap = box->newText(caption, 0, kCaptionY, fonts[2], kCaptionSize);
    cap->fill = Paint::solid({0, 0, 0, 1});
    layers_[HudContainer]->insert(layers_[layer]);
    return box;
}

// A layer without a box is passed over, so callers need not ask whether the level has that limit
// or objective.
void Level::setBoxValue(Layer layer, const std::string& value) {
    auto it = boxValues_.find(layer);
    if (it != boxValues_.end()) it->second->setText(value);
}

void Level::buildhud() {
    Random& rnd = rt_.random();
    const auto fonts = gameconfig_.getfont();
    auto hud = layers_[HudContainer];

    auto label = hud->newRect(50, 13, 90, 18, 5);
    Color fill = randomColour(rnd);
    fill.a = 0.6f;
    label->fill = Paint::solid(fill);
    label->strokeWidth = 2;
    label->setStrokeColor(1, 1, 1);
    hud->newText(status_.levelmodelabel + " L-" + status_.levelcaption, 50, 13, fonts[2], 18);

    auto button = layers_[OptionsButton]->newGroup();
    button->x = 50;
    button->y = 70;
    auto face = button->newRect(0, 0, 84, 35, 5);
    face->fill = Paint::solid({0.44f, 0, 0, 0.5f});
    face->strokeWidth = 1;
    face->setStrokeColor(1, 1, 1);
    button->newImage("settings.png", 35, 35, -21, 0);
    // Clear of the gear on its left.
    button->newText("Options", 16, -5, fonts[1], 12);
    button->props.set("id", std::string("settings"));
    std::weak_ptr<Group> weakButton = button;
    kit_.makeButton(button, 1.2f, [this, weakButton] {
        auto b = weakButton.lock();
        if (!b || b->alpha <= 0.5f || status_.phase != LevelPhase::Playing) return;
        keysound_.select();
        if (onOptions) onOptions(layers_[OptionsButton]);
    });
    hud->insert(layers_[OptionsButton]);

    // The first "0" stands centred like every box's first value; the
    // ticker's values stand with their top edge where its top edge was.
    makeBox(ScoreBox, 50, 38, 85, "Score", "0");

    float sx = geometry_.xscore, sy = geometry_.yscore;
    auto slot = [&](Layer layer, const std::string& caption, const std::string& value) {
        auto b = makeBox(layer, sx, sy, 100, caption, value);
        sy += 30;
        if (sy >= 90) {
            sy = geometry_.yscore;
            sx += 105;
        }
        return b;
    };
    const LevelDefinition& def = active_.def;
    if (goals_.hasTimeLimit()) {
        slot(TimeBox, "Time Left", "00:00");
        auto& t = boxValues_[TimeBox];
        t->anchorX = 0, t->anchorY = 0, t->x = 0, t->y = kValueTop;
    }
    if (goals_.hasMoveLimit()) slot(MovesBox, "Moves left", std::to_string(goals_.movesLeft()));
    if (goals_.hasScoreCap()) slot(TargetBox, "Need to score", comma_value(static_cast<int64_t>(goals_.scoreCap())));
    if (!def.jelly.empty() || !def.twirl.empty()) slot(PulpBox, "Dark pulp(s)", "0 of 0");
    if (!def.ing.empty()) slot(PopcornBox, "Popcorn(s)", "0 of " + std::to_string(def.ing.size()));
    if (!def.lock.empty()) slot(NetBox, "Net(s)", "0 of " + std::to_string(def.lock.size()));
}

void Level::showobjectives() {
    if (particles_) particles_->stopsnow();
    auto board = layers_[BoardContainer];
    board->insert(layers_[Tiles]);
    board->insert(layers_[Pieces]);
    layers_[HudContainer]->alpha = 0.01f;
    // The container's children are laid out around the grid; place it so that
    // the grid's centre sits at (162, 285) when at rest: the tiles of an
    // 11-row board then stand from y 91.5, 2 units below the HUD's lowest
    // boxes, to 477.
    float gridX = layers_[Pieces]->x + (columns() + 1) * geometry_.xindent / 2;
    float gridY = layers_[Pieces]->y + (rows() + 1) * geometry_.yindent / 2;
    boardRestX_ = 162 - gridX;
    boardRestY_ = kBoardRestY - gridY;
    board->x = boardRestX_;
    board->y = -600 - gridY;
    keysound_.plank();

    const auto fonts = gameconfig_.getfont();
    auto panel = layers_[ObjectivesPanel];
    panel->x = 160;
    panel->y = 240;
    auto back = panel->newRect(0, 0, 300, 460, 10);
    back->fill = Paint::solid({0, 0, 0, 1});
    back->alpha = 0.8f;
    kit_.modalPlate(back);
    auto title = panel->newText(status_.levelmodelabel + " L-" + std::to_string(status_.levelid), 0, -230, fonts[1], 25);
    title->anchorY = 0;
    auto rule = panel->newLine(-140, -190, 140, -190);
    rule->strokeColor = {0.58f, 0.58f, 0.58f, 1};
    auto heading = panel->newText("Objective(s)", 0, -170, fonts[1], 16);
    heading->fill = Paint::solid({1, 1, 0, 1});

    float y = -140;
    int n = 0;
    auto line = [&](const std::string& text, bool moveFirst) {
        if (moveFirst) y += 25;
        auto t = panel->newText(text, -130, y, fonts[1], 15);
        t->anchorX = 0;
    };
    bool first = true;
    if (goals_.hasScoreCap()) {
        line(std::to_string(++n) + ". Must score " + comma_value(static_cast<int64_t>(goals_.scoreCap())) + " points.", false);
        first = false;
    }
    (void)first;
    if (goals_.pulpTotal() > 0)
        line(std::to_string(++n) + ". Remove " + std::to_string(goals_.pulpTotal()) + " dark pulp(s).", true);
    if (!active_.def.ing.empty())
        line(std::to_string(++n) + ". Bring down " + std::to_string(active_.def.ing.size()) + " Popcorn(s).", true);
    if (goals_.nets() > 0)
        line(std::to_string(++n) + ". Free " + std::to_string(goals_.nets()) + " Balloon(s) from net(s).", true);
    if (goals_.hasTimeLimit() || goals_.hasMoveLimit()) {
        y += 35;
        auto ch = panel->newText("Challenge(s)", 0, y, fonts[1], 16);
        ch->fill = Paint::solid({1, 1, 0, 1});
        int m = 0;
        if (goals_.hasTimeLimit()) line(std::to_string(++m) + ". Time limit " + FormatTime(goals_.secondsLeft()), true);
        if (goals_.hasMoveLimit()) line(std::to_string(++m) + ". Limited to " + std::to_string(goals_.movesLeft()) + " swaps.", true);
    }
    auto bottomRule = panel->newLine(-140, 160, 140, 160);
    bottomRule->strokeColor = {0.58f, 0.58f, 0.58f, 1};

    auto resume = panel->newImage("resume.png", 50, 50, 0, 193);
    resumeButton_ = resume;
    resume->props.set("id", std::string("objective_close"));
    std::weak_ptr<ImageObject> weakResume = resume;
    kit_.makeButton(resume, 1.2f, [this, weakResume] {
        auto b = weakResume.lock();
        if (!b || b->props.str("id") != "objective_close") return;
        keysound_.select();
        b->props.set("id", std::string(""));  // a second release does nothing
        auto panelGroup = layers_[ObjectivesPanel];
        float rest = static_cast<float>(panelGroup->props.num("origy", 240));
        panelAnims_.add(rt_.tweens().to(panelGroup, TweenTo{.y = rest - 30}, 300, [this, panelGroup] {
            keysound_.levelintro();
            keysound_.dovoiceintro();
            panelAnims_.add(rt_.tweens().to(panelGroup, TweenTo{.y = 800.0f}, 300, [this] {
                gameconfig_.groupClean(layers_[ObjectivesPanel]);
                Group* parent = layers_[ObjectivesPanel]->parent();
                int at = parent ? parent->indexOf(layers_[ObjectivesPanel].get()) : -1;
                layers_[ObjectivesPanel]->removeSelf();
                layers_[ObjectivesPanel] = std::make_shared<Group>();
                if (parent) parent->insert(at, layers_[ObjectivesPanel]);
                startplay();
            }));
        }));
    });
    if (promotions_ && promotions_->showInEndlevelChoose()) {
        auto card = promotions_->parseObj(panel, 0, 100, [this](const Ref<DisplayObject>& part,
                                                              std::function<void()> exec) {
            kit_.makeButton(part, 1.2f, [exec = std::move(exec)] {
                if (exec) exec();
            });
        });
        if (card) kit_.popdot(panelAnims_, card);
    }
    kit_.popdown(panelAnims_, panel);
    panel->toFront();
}

void Level::startplay() {
    if (promotions_) promotions_->fetchIfIdle();
    layers_[Tiles]->toFront();
    layers_[Pieces]->toFront();
    ticker_ = clocks_.add(rt_.timers().start(20, [this](const TimerEvent&) { tickscore(); }, 0));
    auto board = layers_[BoardContainer];
    float rest = boardRestY_;
    panelAnims_.add(rt_.tweens().to(board, TweenTo{.y = rest}, 200, [this, board, rest] {
        panelAnims_.add(rt_.tweens().to(board, TweenTo{.y = rest - 50}, 100, [this, board, rest] {
            panelAnims_.add(rt_.tweens().to(board, TweenTo{.y = rest}, 100, [this] {
                boardLanded_ = true;
                panelAnims_.add(rt_.tweens().to(layers_[HudContainer], TweenTo{.alpha = 1.0f}, 500, [this] {
                    if (goals_.hasTimeLimit()) {
                        countdown_ = clocks_.add(rt_.timers().start(1000, [this](const TimerEvent&) { ticktimer(); }, 0));
                        if (covered_) pausetime();
                    }
                }));
            }));
        }));
    }));
    lookformove();
}

void Level::tickscore() {
    if (status_.phase == LevelPhase::Lost || !goals_.tickScore()) return;
    if (goals_.score() == goals_.scoreTotal() && goals_.awardsClosed()) {
        keysound_.chaching();
        stopclocks();
    }
    setBoxValue(ScoreBox, comma_value(goals_.score()));
    if (auto it = boxValues_.find(ScoreBox); it != boxValues_.end()) it->second->anchorY = 0, it->second->y = kValueTop;
}

void Level::ticktimer() {
    std::string text;
    if (auto shown = goals_.countDown()) {
        auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
        text = two(*shown / 60) + ":" + two(*shown % 60);
    } else {
        text = "Expired";
        showgameover(lossMessage(TurnVerdict::OutOfTime));
    }
    setBoxValue(TimeBox, text);
    // After the first tick the value stands with its left edge at -20.
    if (auto it = boxValues_.find(TimeBox); it != boxValues_.end()) it->second->anchorX = 0, it->second->x = -20;
}

void Level::evaluateturn() {
    const TurnVerdict verdict = goals_.judge(board_.left());
    if (goals_.pulpTotal() > 0)
        setBoxValue(PulpBox, std::to_string(goals_.pulpCleared()) + " of " + std::to_string(goals_.pulpTotal()));
    if (goals_.hasNetObjective())
        setBoxValue(NetBox, std::to_string(goals_.nets()) + " of " + std::to_string(goals_.netsTotal()));
    if (verdict == TurnVerdict::Won) {
        sweep();
        return;
    }
    if (verdict != TurnVerdict::GoesOn) showgameover(lossMessage(verdict));
    if (status_.phase != LevelPhase::Lost) praise(false);
}

// A won level first fires every special left on the board, so that its
// points count; the turn settles again and is evaluated again, until no
// special is left.
void Level::sweep() {
    stopclocks();
    if (!board_.sweepSpecials(*this)) {
        showcompleted();
        praise(false);
        return;
    }
    pendingResolveOnly_ = true;
    status_.cascading = true;
    oneShots_.add(rt_.timers().after(200, [this] {
        pendingResolveOnly_ = false;
        scanboard(true);
    }));
}

// The end-of-level dialogs come with their own module; until then the level
// ends in its status, with its sound, and the clocks stop.
void Level::showgameover(const std::string& message) {
    if (isOver(status_.phase)) return;
    status_.phase = LevelPhase::Lost;
    endMessage_ = message;
    stopclocks();
    keysound_.gameover();
    if (onLost) onLost();
}

void Level::showcompleted() {
    if (isOver(status_.phase)) return;
    status_.phase = LevelPhase::Won;
    stopclocks();
    keysound_.endlevel();
    keysound_.stinger();
    if (particles_) particles_->letitsnow();
    if (onWon) onWon();
}

void Level::praise(bool reshuffle) {
    auto phrase = selectPraise(reshuffle, status_.phase == LevelPhase::Won, board_.cascaders(), gameconfig_.getAppConfig().bannerstate,
                               rt_.random());
    if (!phrase) return;
    showbanner(phrase->caption);
    keysound_.clip(phrase->clip);
}

void Level::showbanner(const std::string& caption) {
    auto layer = layers_[BannerLayer];
    layer->toFront();
    runCaptionBanner(rt_, gameconfig_, layer, caption, kPraiseBanner, bannerAnims_, [this] {
        gameconfig_.groupClean(layers_[BannerLayer]);
        // The parent is read before the layer is detached. The used layer is then exchanged for an
        // empty group, so the next banner starts clean.
        Group* parent = layers_[BannerLayer]->parent();
        layers_[BannerLayer]->removeSelf();
        layers_[BannerLayer] = std::make_shared<Group>();
        if (parent) parent->insert(layers_[BannerLayer]);
        bannerAnims_.cancelAll();
    });
}

}  // namespace game
