#include "flow/enddialog.h"

#include <utility>

#include "engine/tween_sequence.h"
#include "shell/utilities.h"

namespace game {

using namespace eng;

namespace {

constexpr const char* kLikeOffline = "Internet connectivity is required to go to App's FaceBook Page";
constexpr const char* kRateOffline = "Internet connectivity is required to Rate and Review App";

constexpr float kCentreX = 160, kCentreY = 240;
constexpr double kTallyStep = 300;  // ms between two firings of the tally
constexpr int kTallyFirings = 6;
constexpr float kRatingTextWidth = 2 * (127 - 3);

Color grey(float v) { return {v, v, v, 1}; }

// Taking one off before dividing keeps the result below 1: a draw of 1 gives 0 and a draw of 100
// gives 0.99.
float randomUnit(Random& r) { return static_cast<float>(r.random(100) - 1) / 100.0f; }

}  // namespace

EndDialog::EndDialog(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Promotions& promotions,
                     Kind kind)
    : Screen(rt, kind == Kind::GameOver ? "gameover" : "completed"),
      gameconfig_(gameconfig),
      kit_(kit),
      keysound_(keysound),
      promotions_(promotions),
      kind_(kind) {}

void EndDialog::onFree() {
    panel_.reset();
    message_.reset();
    title_.reset();
    score_.reset();
    ratingRow_.reset();
    rows_.clear();
    buttons_.clear();
    rowY_ = -140;
    ticker_ = {};
    built_ = false;
    leaving_ = false;
    level_ = nullptr;
}

bool EndDialog::onKey(const KeyEvent& k) { return k.keyName == "back" || k.keyName == "menu"; }

// ---- the game-over dialog ----

void EndDialog::showGameOver(LevelControl& level) {
    if (ads_) ads_->Prepare();
    // The swaps and the time may both find the level lost; a level that is
    // not lost gets no game-over dialog.
    if (built_ || level.outcome().result != LevelOutcome::Result::Lost) return;
    built_ = true;
    level_ = &level;
    buildGameOver();
}

// The dialog's dark panel, 300 wide, centred on the screen, with its plank.
void EndDialog::openPanel(float height, float opacity) {
    // Both dialogs come through here, and panel_ stays null until then. That is how readout tells
    // an open dialog from a running celebration.
    keysound_.plank();
    panel_ = root()->newGroup();
    panel_->x = kCentreX;
    panel_->y = kCentreY;
    auto back = panel_->newRect(0, 0, 300, height, 10);
    back->setFillColor(0, 0, 0);
    back->alpha = opacity;
}

void EndDialog::buildGameOver() {
    const LevelIdentity which = level_->identity();
    const LevelOutcome outcome = level_->outcome();
    const auto fonts = gameconfig_.getfont();
    openPanel(300, 0.8f);
    message_ = panel_->newText(outcome.message, 0, -125, fonts[1], 20);
    panel_->newLine(-140, -100, 140, -100)->strokeColor = grey(0.58f);
    title_ = panel_->newText(which.modeLabel + " L-" + std::to_string(which.number), 0, -30, fonts[1], 20);
    // The score as it stood on display when the level was lost.
    score_ = panel_->newText("Score : " + comma_value(outcome.score), 0, 10, fonts[1], 20);
    panel_->newLine(-140, 80, 140, 80)->strokeColor = grey(0.58f);
    const float y = 300 / 2.0f - 30;
    float x = -80;
    for (const auto& [id, image] : std::vector<std::pair<std::string, std::string>>{
             {"home", "btnhome.png"}, {"level", "btnlevel.png"}, {"restart", "btnrestart.png"}, {"fb", "fblike.png"}}) {
        addButton(id, image, x, y);
        x += 55;
    }
    kit_.popdown(tweens_, panel_);
}

// ---- the level-completed dialog ----

void EndDialog::showCompleted(LevelControl& level) {
    if (ads_) ads_->Prepare();
    // A level lost first, or one already celebrated, is not won again.
    if (built_ || level.outcome().result != LevelOutcome::Result::Won) return;
    built_ = true;
    level_ = &level;
    // The level has already set its status, played its fanfare, stopped its
    // clocks and started the snow.
    gameconfig_.getAppConfig().levelstarts += 1;
    celebrate();
}

// The board swings and grows, and settles back; then every balloon dances.
void EndDialog::celebrate() {
    Random& rnd = rt_.random();
    const float r = static_cast<float>(rnd.jitter(15));
    const LevelViews views = level_->views();
    const auto& tiles = views.tiles;
    const auto& pieces = views.pieces;
    const TweenTo out{.xScale = 1.3f, .yScale = 1.3f, .rotation = r};
    const TweenTo back{.xScale = 1.0f, .yScale = 1.0f, .rotation = 0.0f};
    TweenSequence(tweens_).to(pieces, out, 200).to(pieces, back, 200).start();
    TweenSequence(tweens_).to(tiles, out, 200).to(tiles, back, 200).then([this] { dance(); }).start();
}

void EndDialog::dance() {
    Random& rnd = rt_.random();
    auto opening = [this] { timers_.add(rt_.timers().after(700, [this] { openCompleted(); })); };
    const auto pieces = level_->views().pieces->children();
    if (pieces.empty()) {
        opening();
        return;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::weak_ptr<DisplayObject> weak = pieces[i];
        const bool last = i + 1 == pieces.size();
        timers_.add(rt_.timers().after(rnd.random(1000), [this, weak, last, opening] {
            auto p = weak.lock();
            if (!p) return;
            TweenSequence(tweens_)
                .to(p, TweenTo{.xScale = 0.7f, .yScale = 0.7f}, 250)
                .to(p, TweenTo{.xScale = 2.0f, .yScale = 2.0f, .rotation = 360.0f}, 250)
                .to(p, TweenTo{.xScale = 1.0f, .yScale = 1.0f, .rotation = 720.0f}, 250)
                .then(last ? opening : std::function<void()>())
                .start();
        }));
    }
}

void EndDialog::openCompleted() {
    const LevelIdentity which = level_->identity();
    const auto fonts = gameconfig_.getfont();
    openPanel(460, 0.9f);
    title_ = panel_->newText(which.modeLabel + " L-" + std::to_string(which.number) + " completed !", 0, -200,
                             fonts[1], 20);
    panel_->newLine(-140, -175, 140, -175)->strokeColor = grey(0.58f);
    score_ = panel_->newText(comma_value(level_->outcome().score), 0, -160, fonts[1], 20);
    panel_->newLine(-140, 170, 140, 170)->strokeColor = grey(0.58f);
    kit_.popdown(tweens_, panel_);
    timers_.add(rt_.timers().start(kTallyStep, [this](const TimerEvent& e) { tally(e.count); }, kTallyFirings));
}

// One firing of the tally: each brings in the award it stands for, if the
// level has it; the sixth closes the tally.
void EndDialog::tally(int firing) {
    const LevelGoals& goals = level_->goals();
    auto award = [&](Award kind, auto label) {
        if (auto row = goals.award(kind)) addRow(label(row->count), row->worth);
    };
    switch (firing) {
        case 1:
            ticker_ = timers_.add(rt_.timers().start(20, [this](const TimerEvent&) { tickscore(); }, 0));
            award(Award::ScoreReached, [](int64_t n) { return "Reached " + comma_value(n) + " points"; });
            break;
        case 2:
            award(Award::Pulp, [](int64_t n) { return "Dark pulp(s) X  " + std::to_string(n); });
            break;
        case 3:
            award(Award::Popcorn, [](int64_t n) { return "Popcorn(s) X  " + std::to_string(n); });
            break;
        case 4:
            award(Award::TimeLeft, [](int64_t n) { return "Time left " + FormatTime(n); });
            break;
        case 5:
            award(Award::MovesLeft, [](int64_t n) { return "Moves left X " + std::to_string(n); });
            break;
        case 6: {
            const AppConfig& cfg = gameconfig_.getAppConfig();
            if (cfg.nagevery > 0 && cfg.levelstarts % cfg.nagevery == 0 && cfg.showratelink) addRatingRow();
            closing();
            break;
        }
        default:
            break;
    }
}

void EndDialog::addRow(const std::string& label, int64_t worth) {
    Random& rnd = rt_.random();
    const auto fonts = gameconfig_.getfont();
    keysound_.coin();
    rowY_ += 27;
    auto row = panel_->newGroup();
    row->y = rowY_;
    auto band = row->newRect(0, 0, 285, 25, 5);
    band->setFillColor(randomUnit(rnd), randomUnit(rnd), randomUnit(rnd));
    band->strokeColor = grey(0.78f);
    band->strokeWidth = 2;
    band->alpha = 0.5f;
    row->newLine(50, -11, 50, 12)->strokeColor = grey(0.78f);
    auto caption = row->newText(label, -130, 0, fonts[1], 12);
    caption->anchorX = 0;
    const std::string worthText = "+ " + comma_value(worth);
    auto amount = row->newText(worthText, 60, 0, fonts[1], 12);
    amount->anchorX = 0;
    level_->addBonus(worth);
    rows_.push_back({label, worthText});

    TweenSequence(tweens_)
        .to(row, TweenTo{.xScale = 1.2f, .yScale = 1.2f}, 200)
        .to(row, TweenTo{.xScale = 1.0f, .yScale = 1.0f}, 200)
        .start();
}

// The invitation to rate the game, every nagevery-th win of the run.
void EndDialog::addRatingRow() {
    Random& rnd = rt_.random();
    const auto fonts = gameconfig_.getfont();
    const AppConfig& cfg = gameconfig_.getAppConfig();
    ratingRow_ = panel_->newGroup();
    ratingRow_->y = rowY_ + 50;
    auto band = ratingRow_->newRect(0, 0, 285, 25);
    band->fill = Paint::linear({randomUnit(rnd), randomUnit(rnd), randomUnit(rnd), 1}, {1, 1, 1, 1},
                               GradientDirection::Right);
    band->strokeColor = grey(1);
    band->strokeWidth = 2;
    band->alpha = 0.5f;
    auto text = ratingRow_->newEmbossedText("* Review and Rate " + cfg.title + "! *", 0, 0, fonts[0], 16);
    text->fill = Paint::solid({1, 1, 1, 1});
    // Centred, clear of the heart at the row's left end: the heart, 20
    // across at x -140 and turned up to 19 degrees, reaches to x -127.
    text->shrinkToWidth(kRatingTextWidth);
    auto heart = ratingRow_->newImage("heart.png", 20, 20, -140, 0);
    heart->rotation = static_cast<float>(rnd.jitter(20));
    kit_.makeButton(ratingRow_, 1.0f, [this] { press("review"); });
}

// The closing award, the record of the win and the ways on.
void EndDialog::closing() {
    const LevelIdentity which = level_->identity();
    level_->addBonus(kClosingAward);
    level_->closeAwards();
    // A drawn board that stands for no level of the table records nothing.
    if (which.number > 0)
        gameconfig_.UpdateLevelCompletion(which.mode, which.number, static_cast<double>(level_->outcome().scoreTotal));

    const float y = 460 / 2.0f - 30;
    float x = -110;
    std::vector<std::pair<std::string, std::string>> ids = {
        {"home", "btnhome.png"}, {"level", "btnlevel.png"}, {"restart", "btnrestart.png"}};
    if (gameconfig_.HasNextLevel(std::to_string(which.number))) ids.push_back({"nextlevel", "btnnext.png"});
    ids.push_back({"fb", "fblike.png"});
    for (const auto& [id, image] : ids) {
        addButton(id, image, x, y);
        x += 55;
    }
    if (promotions_.showInEndlevelChoose()) {
        auto card = promotions_.parseObj(panel_, 0, 120, [this](const Ref<DisplayObject>& part,
                                                              std::function<void()> exec) {
            kit_.makeButton(part, 1.2f, [this, exec = std::move(exec)] {
                if (!leaving_ && exec) exec();
            });
        });
        if (card) kit_.popdot(tweens_, card);
    }
}

// The ticker of the dialog's score: the same steps as the level's, on the
// dialog's text; once the closing award is in and the count has caught up,
// it rings and stops.
void EndDialog::tickscore() {
    level_->tickScore();
    const LevelOutcome now = level_->outcome();
    if (score_) score_->setText(comma_value(now.score) + " points.");
    if (now.score == now.scoreTotal && level_->goals().awardsClosed()) {
        keysound_.chaching();
        rt_.timers().cancel(ticker_);
    }
}

// ---- buttons and the way out ----

Ref<ImageObject> EndDialog::addButton(const std::string& id, const std::string& image, float x, float y) {
    auto b = panel_->newImage(image, 35, 35, x, y);
    kit_.makeButton(b, 1.2f, [this, id] { press(id); });
    buttons_[id] = b;
    return b;
}

void EndDialog::press(const std::string& id) {
    if (leaving_ || !level_) return;
    const AppConfig& cfg = gameconfig_.getAppConfig();
    if (id == "fb") {
        gameconfig_.openOnline(cfg.fbpage, kLikeOffline);
        return;
    }
    keysound_.select();
    if (id == "review") {
        gameconfig_.rateApp(kRateOffline);
        return;
    }
    const LevelIdentity level = level_->identity();
    const std::string mode = level.mode;
    const int levelid = level.number;
    if (id == "home") {
        leavelevel([this] {
            if (onHome) onHome();
        });
    } else if (id == "level") {
        leavelevel([this] {
            if (onModes) onModes();
        });
    } else if (id == "restart") {
        leavelevel([this, mode, levelid] {
            if (onRestart) onRestart(mode, levelid);
        });
    } else if (id == "nextlevel") {
        leavelevel([this, mode, levelid] {
            if (onNext) onNext(mode, levelid + 1);
        });
    }
}

// The board flies up, the dialog, the options button and the HUD down; the
// way on is taken when the HUD has gone.
void EndDialog::leavelevel(std::function<void()> action) {
    leaving_ = true;
    TweenManager& tw = rt_.tweens();
    const LevelViews views = level_->views();
    tweens_.add(tw.to(views.board, TweenTo{.y = -600.0f}, 300));
    tweens_.add(tw.to(panel_, TweenTo{.y = 800.0f}, 300));
    tweens_.add(tw.to(views.optionsButton, TweenTo{.y = 800.0f}, 300));
    tweens_.add(tw.to(views.hud, TweenTo{.y = 800.0f}, 300, std::move(action)));
}

// Takes copies, so the result stays valid after the dialog changes or is freed. Texts that were
// never built stay empty, as the message does in a completed dialog.
EndDialog::Readout EndDialog::readout() const {
    Readout r;
    r.open = panel_ != nullptr;
    if (message_) r.message = message_->text();
    if (title_) r.title = title_->text();
    if (score_) r.score = score_->text();
    r.rows = rows_;
    r.ratingRow = ratingRow_ != nullptr;
    for (const auto& [id, b] : buttons_) r.buttons[id] = b->localToContent(0, 0);
    if (ratingRow_) r.buttons["review"] = ratingRow_->localToContent(0, 0);
    return r;
}

}  // namespace game
