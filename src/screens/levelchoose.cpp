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

#include "shell/modes.h"
#include "shell/utilities.h"

namespace game {

using namespace eng;

namespace {

constexpr const char* kTitleTail = " Mode : Choose level box.";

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

LevelChoose::LevelChoose(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Promotions& promotions)
    : Screen(rt, "levelchoose"), gameconfig_(gameconfig), kit_(kit), promotions_(promotions), keysound_(keysound), page_(root()->newGroup()),
      frame_(root()->newGroup()) {}

void LevelChoose::show(Mode mode, int page, const std::string& direction) {
    if (ads_) ads_->Prepare();
    free();
    page = std::clamp(page, 1, static_cast<int>(kPages.size()));
    shown_ = true;
    mode_ = mode;

    Random& rnd = rt_.random();
    const auto fonts = gameconfig_.getfont();

    // (160, 0) is where the title's top edge stands: it hangs from the top
    // of the screen.
    auto title = frame_->newEmbossedText(std::string(modeRow(mode).pageTitle) + kTitleTail, 160, 0, fonts[0], 16);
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

        GameConfig::LevelStanding standing = GameConfig::standing(progress, modeCode(mode), level);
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
            listen(frame, Way::Level, level);
        } else {
            frame->alpha = 0.5f;
        }
        boxes_.push_back({frame, level, standing.unlocked});

        if (++column > kColumns) {
            column = 1;
            ++row;
        }
    }

    if (page > 1) {
        auto left = frame_->newImage("leftarrow.png", kArrowSize, kArrowSize, 20, 355);
        listen(left, Way::PageLeft, page - 1);
    }
    if (page < static_cast<int>(kPages.size())) {
        auto right = frame_->newImage("rightarrow.png", kArrowSize, kArrowSize, 265, 355);
        listen(right, Way::PageRight, page + 1);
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
    listen(home, Way::Home);
    accepting_ = true;

    // The promotion card pops in with the page and slides with it.
    if (promotions_.showInEndlevelChoose()) {
        auto card = promotions_.parseObj(page_, 170, 430, [this](const Ref<DisplayObject>& part,
                                                               std::function<void()> exec) {
            kit_.makeButton(
                part, kGrow,
                [this, exec = std::move(exec)] {
                    keysound_.select();
                    if (exec) exec();
                },
                [this] { return accepting_; });
        });
        if (card) kit_.popdot(tweens_, card);
    }
}

// While a page slides away touches are swallowed; a level box does not grow.
void LevelChoose::listen(const Ref<DisplayObject>& control, Way way, int number) {
    float grow = way == Way::Level ? 1.0f : kGrow;
    kit_.makeButton(
        control, grow, [this, way, number] { act(way, number); }, [this] { return accepting_; });
}

void LevelChoose::act(Way way, int number) {
    keysound_.select();
    const Mode mode = mode_;
    switch (way) {
        case Way::Level:
            leave("", [this, mode, number] {
                if (onLevel) onLevel(mode, number);
            });
            break;
        case Way::PageLeft:
        case Way::PageRight: {
            const std::string kind = way == Way::PageLeft ? "left" : "right";
            leave(kind, [this, mode, number, kind] { show(mode, number, kind); });
            break;
        }
        case Way::Home:
            leave("", [this] {
                if (onHome) onHome();
            });
            break;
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
    boxes_.clear();
    page_ = root()->newGroup();
    frame_ = root()->newGroup();
}

}  // namespace game
