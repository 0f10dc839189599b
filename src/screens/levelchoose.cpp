// levelchoose: the level selection of one mode. The page group holds the
// level boxes of one page in a grid of five columns and slides in and out as
// a whole; the frame group holds the title, the arrows, the page number with
// its dots and the home button, and stays put. The kept progress is read
// afresh for every page: an unlocked box shows its number and, once won, its
// best score, a locked one is dimmed and does not react. Between a tap and
// the end of its slide no touch is taken, so one tap leads to one action.
#include "screens/levelchoose.h"

#include <algorithm>
#include <array>

#include "shell/utilities.h"

namespace game {

using namespace eng;

namespace {

struct ModeTitle {
    const char* id;
    const char* label;
};
constexpr std::array<ModeTitle, 5> kTitles{{
    {"1", "Relaxed"},
    {"2", "Easy"},
    {"3", "Medium"},
    {"4", "Hard"},
    {"5", "Expert"},
}};
constexpr const char* kTitleTail = " Mode : Choose level box.";

std::string titleLabel(const std::string& mode) {
    for (const auto& t : kTitles)
        if (mode == t.id) return t.label;
    return "";
}

// The first and last level id of each page.
struct PageRange {
    int first, last;
};
constexpr std::array<PageRange, 3> kPages{{{1, 25}, {26, 50}, {51, 60}}};
constexpr int kColumns = 5;
constexpr float kCellStep = 63;
constexpr float kFirstX = 40, kFirstY = 48;

// The arrows are shown at the size their images are drawn at: 40 by 40.
constexpr float kArrowSize = 40;

constexpr double kSlideMs = 200;
constexpr float kRestX = -5;
constexpr float kOffRight = 320, kOffLeft = -320;
constexpr float kGrow = 1.2f;

Color randomColour(Random& r, float alpha = 1) {
    return {r.random(100) / 100.0f, r.random(100) / 100.0f, r.random(100) / 100.0f, alpha};
}

}  // namespace

LevelChoose::LevelChoose(Runtime& rt, GameConfig& gameconfig, KeySound& keysound, Promotions& promotions)
    : Screen(rt, "levelchoose"), gameconfig_(gameconfig), promotions_(promotions), keysound_(keysound), page_(root()->newGroup()),
      frame_(root()->newGroup()) {}

void LevelChoose::show(const std::string& mode, int page, const std::string& direction) {
    if (ads_) ads_->Prepare();
    free();
    page = std::clamp(page, 1, static_cast<int>(kPages.size()));
    shown_ = true;

    Random& rnd = rt_.random();
    const auto fonts = gameconfig_.getfont();

    // (160, 0) is where the title's top edge stands: it hangs from the top
    // of the screen.
    auto title = frame_->newEmbossedText(titleLabel(mode) + kTitleTail, 160, 0, fonts[0], 16);
    title->anchorY = 0;
    title->fill = Paint::solid({1, 1, 1, 1});
    title->toBack();

    const nlohmann::json progress = gameconfig_.getGamelevels();

    const PageRange range = kPages[static_cast<size_t>(page - 1)];
    int column = 1, row = 1;
    for (int level = range.first; level <= range.last; ++level) {
        auto box = page_->newGroup();
        box->x = kCellStep * static_cast<float>(column - 1) + kFirstX;
        box->y = kCellStep * static_cast<float>(row - 1) + kFirstY;

        auto square = box->newRect(0, 0, 50, 50);
        square->fill = Paint::solid(randomColour(rnd, 0.4f));
        auto frame = box->newImage("whitebox1.png", 65, 65);
        frame->fill = Paint::solid(randomColour(rnd));

        GameConfig::LevelStanding standing = GameConfig::standing(progress, mode, level);
        if (standing.unlocked) {
            // Size 27: the digits' tops stay inside the square.
            auto number = box->newText(std::to_string(level), 0, -12, fonts[2], 27);
            number->fill = Paint::solid({1, 1, 1, 1});
            number->alpha = 0.8f;
            if (standing.score > 0) {
                auto best = box->newText(comma_value(standing.score), 0, 10, fonts[2], 14);
                best->fill = Paint::solid({1, 1, 0, 1});
                best->alpha = 0.8f;
            }
            frame->props.set("type", std::string("level"));
            frame->props.set("id", static_cast<double>(level));
            frame->props.set("levelmode", mode);
            listen(frame);
        } else {
            frame->alpha = 0.5f;
        }

        if (++column > kColumns) {
            column = 1;
            ++row;
        }
    }

    if (page > 1) {
        auto left = frame_->newImage("leftarrow.png", kArrowSize, kArrowSize, 20, 355);
        left->props.set("type", std::string("arrow"));
        left->props.set("kind", std::string("left"));
        left->props.set("id", static_cast<double>(page - 1));
        left->props.set("levelmode", mode);
        listen(left);
    }
    if (page < static_cast<int>(kPages.size())) {
        auto right = frame_->newImage("rightarrow.png", kArrowSize, kArrowSize, 265, 355);
        right->props.set("type", std::string("arrow"));
        right->props.set("kind", std::string("right"));
        right->props.set("id", static_cast<double>(page + 1));
        right->props.set("levelmode", mode);
        listen(right);
    }
    frame_->newText(std::to_string(page), 138 + static_cast<float>(page - 1) * 15, 360, fonts[2], 16);
    for (int k = 1; k <= 3; ++k) {
        auto dot = frame_->newCircle(140 + static_cast<float>(k - 1) * 15, 375, 5);
        float shade = page >= k ? 1.0f : 0.0f;
        dot->setFillColor(shade, shade, shade);
    }

    page_->x = direction == "right" ? kOffRight : kOffLeft;
    tweens_.add(rt_.tweens().to(page_, TweenTo{.x = kRestX}, kSlideMs));

    auto home = frame_->newImage("homebtn.png", 40, 40, 40, 440);
    home->props.set("type", std::string("home"));
    listen(home);
    accepting_ = true;

    // The promotion card pops in with the page and slides with it.
    if (promotions_.showInEndlevelChoose()) {
        auto card = promotions_.parseObj(page_, 170, 430, [this](const Ref<DisplayObject>& part,
                                                               std::function<void()> exec) {
            gameconfig_.makeButton(
                part, kGrow,
                [this, exec = std::move(exec)] {
                    keysound_.select();
                    if (exec) exec();
                },
                [this] { return accepting_; });
        });
        if (card) gameconfig_.popdot(tweens_, card);
    }
}

// While a page slides away touches are swallowed; a level box does not grow.
void LevelChoose::listen(const Ref<DisplayObject>& control) {
    std::weak_ptr<DisplayObject> weak = control;
    float grow = control->props.str("type") == "level" ? 1.0f : kGrow;
    gameconfig_.makeButton(
        control, grow,
        [this, weak] {
            if (auto c = weak.lock()) act(*c);
        },
        [this] { return accepting_; });
}

void LevelChoose::act(const DisplayObject& control) {
    const std::string type = control.props.str("type");
    if (type == "level") {
        keysound_.select();
        std::string mode = control.props.str("levelmode");
        int level = static_cast<int>(control.props.num("id"));
        leave("", [this, mode, level] {
            if (onLevel) onLevel(mode, level);
        });
    } else if (type == "arrow") {
        keysound_.select();
        std::string mode = control.props.str("levelmode");
        std::string kind = control.props.str("kind");
        int page = static_cast<int>(control.props.num("id"));
        leave(kind, [this, mode, page, kind] { show(mode, page, kind); });
    } else if (type == "home") {
        keysound_.select();
        leave("", [this] {
            if (onHome) onHome();
        });
    }
}

// The left arrow sends the page out to the right; everything else sends it
// out to the left.
void LevelChoose::leave(const std::string& kind, Action action) {
    accepting_ = false;
    float to = kind == "left" ? kOffRight : kOffLeft;
    tweens_.add(rt_.tweens().to(page_, TweenTo{.x = to}, kSlideMs, [this, action] {
        page_->x = 0;
        free();
        if (action) action();
        accepting_ = true;
    }));
}

// The back and menu keys lead to the mode selection, as the page's way
// back; while a page slides away they are swallowed like touches.
bool LevelChoose::onKey(const KeyEvent& k) {
    if (!shown_) return false;
    if ((k.keyName != "back" && k.keyName != "menu") || k.phase != KeyPhase::Up) return false;
    if (!accepting_) return true;
    leave("", [this] {
        if (onBack) onBack();
    });
    return true;
}

void LevelChoose::onFree() {
    shown_ = false;
    page_ = root()->newGroup();
    frame_ = root()->newGroup();
}

}  // namespace game
