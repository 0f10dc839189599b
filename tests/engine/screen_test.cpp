// Screens: whatever a screen starts (tweens, timers, frame and key
// listeners, a button holding a touch) goes with it, freed or simply
// destroyed; free() is the one teardown, which runs the screen's hook once,
// after everything has stopped, and leaves the members it keeps; guarded
// callbacks do nothing once it has gone; and touch listeners may remove
// their own object while they run.
#include "engine/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace eng;

namespace {

// What a screen called back, kept outside it so that it can be read after
// the screen has gone.
struct Calls {
    int tweens = 0, timers = 0, frames = 0, keys = 0, touches = 0, guarded = 0, frees = 0;
    bool operator==(const Calls&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Calls& c) {
    return os << "tweens " << c.tweens << ", timers " << c.timers << ", frames " << c.frames << ", keys " << c.keys
              << ", touches " << c.touches << ", guarded " << c.guarded << ", frees " << c.frees;
}

// A screen that starts one of everything. Every callback also writes into
// the screen itself, so a call into a screen that has gone is a
// use-after-free the sanitizer build reports.
class ProbeScreen : public Screen {
public:
    // `outside` is an object that is not the screen's (a shared banner, say):
    // only the screen's tween list can stop the tween it runs on it.
    ProbeScreen(Runtime& rt, Calls& calls, Ref<DisplayObject> outside)
        : Screen(rt, "probe"), calls_(calls), outside_(std::move(outside)) {}

    static constexpr float kButtonX = 100, kButtonY = 100;

    void show() {
        auto mover = root()->newRect(0, 0, 5, 5);
        tweens_.add(rt_.tweens().to(mover, TweenTo{.x = 100.0f}, 1000, [this] { note(calls_.tweens); }));
        tweens_.add(rt_.tweens().to(outside_, TweenTo{.y = 100.0f}, 3000, [this] { note(calls_.tweens); }));
        timers_.add(rt_.timers().start(100, [this](const TimerEvent&) { note(calls_.timers); }, 0));
        listeners_.onFrame([this](double) { note(calls_.frames); });
        listeners_.onKey([this](const KeyEvent&) {
            note(calls_.keys);
            return true;
        });
        button_ = root()->newRect(kButtonX, kButtonY, 40, 40);
        button_->setTouchListener([this](const TouchEvent& e) {
            if (e.phase == TouchPhase::Began) rt_.input().setFocus(button_, e.id);
            note(calls_.touches);
            if (e.phase == TouchPhase::Ended && onRelease) {
                auto release = onRelease;  // it may destroy this screen
                release();
            }
            return true;
        });
    }

    void tweenKept(const TweenTo& to, double ms, std::function<void()> done) {
        tweens_.add(rt_.tweens().to(kept_, to, ms, std::move(done)));
    }

    std::function<void()> later() {
        return guard([this] { note(calls_.guarded); });
    }
    std::function<void(int)> laterWith() {
        return guard([this](int n) {
            calls_.guarded += n;
            ++own_;
        });
    }

    std::function<void()> onRelease;
    // What the hook found when it ran: whether anything the screen started
    // was still running, and what was left in the root.
    struct AtHook {
        bool listsRunning = true;
        int rootMembers = -1;
        bool keptInRoot = false;
    } atHook;

    // A member that lives as long as the screen, as a logo over every visit.
    Ref<Group> keepOne() {
        kept_ = root()->newGroup();
        keepThroughFree(kept_);
        return kept_;
    }

private:
    void onFree() override {
        note(calls_.frees);
        atHook.listsRunning = tweens_.anyLive() || timers_.anyLive();
        atHook.rootMembers = root()->numChildren();
        atHook.keptInRoot = kept_ && kept_->parent() == root().get();
        button_.reset();
    }
    void note(int& counter) {
        ++counter;
        ++own_;
    }

    Calls& calls_;
    Ref<DisplayObject> outside_;
    Ref<RectObject> button_;
    Ref<Group> kept_;
    int own_ = 0;
};

struct ScreenFixture : ::testing::Test {
    Runtime rt{1};
    Calls calls;
    Ref<RectObject> outside = rt.stage().newRect(300, 300, 10, 10);
    long frame = 0;

    void step() {
        ++frame;
        rt.frame(frame * 1000.0 / 60);
    }
    void advance(double ms) {
        double end = rt.now() + ms;
        while ((frame + 1) * 1000.0 / 60 <= end + 1e-9) step();
    }
    void touch(TouchPhase phase, float x = ProbeScreen::kButtonX, float y = ProbeScreen::kButtonY) {
        rt.input().queueTouch(phase, 0, x, y);
    }
    // A finger that went down on the button and is still on it.
    void holdButton() {
        touch(TouchPhase::Began);
        step();
        ASSERT_NE(rt.input().focus(0), nullptr) << "the button captured the touch";
    }
    // The rest of that touch, a key, and five seconds of frames.
    void finishTouchAndWait() {
        touch(TouchPhase::Moved, 105, 105);
        touch(TouchPhase::Ended, 105, 105);
        rt.input().queueKey("menu", KeyPhase::Up);
        advance(5000);
    }
};

TEST_F(ScreenFixture, ADestroyedScreenCallsNothingBack) {
    size_t tweensBefore = rt.tweens().running(), timersBefore = rt.timers().active();
    int stageBefore = rt.stage().numChildren();
    auto screen = std::make_unique<ProbeScreen>(rt, calls, outside);
    screen->show();
    holdButton();
    advance(250);
    EXPECT_EQ(calls.touches, 1);
    EXPECT_EQ(calls.timers, 2);
    EXPECT_GT(calls.frames, 0);
    Calls seen = calls;
    float outsideY = outside->y;
    EXPECT_LT(outsideY, 300) << "the tween on the object outside was moving it";

    screen.reset();  // no free first
    EXPECT_EQ(rt.stage().numChildren(), stageBefore) << "the root went with the screen";
    EXPECT_EQ(rt.tweens().running(), tweensBefore);
    EXPECT_EQ(rt.timers().active(), timersBefore);
    finishTouchAndWait();
    EXPECT_EQ(calls, seen);
    EXPECT_FLOAT_EQ(outside->y, outsideY) << "and stopped with the screen";
}

TEST_F(ScreenFixture, FreeStopsEverythingAndLeavesAnEmptyRootForTheNextShow) {
    size_t tweensBefore = rt.tweens().running(), timersBefore = rt.timers().active();
    auto screen = std::make_unique<ProbeScreen>(rt, calls, outside);
    screen->show();
    holdButton();
    advance(250);
    Calls seen = calls;

    screen->free();
    EXPECT_EQ(calls.frees, 1);
    EXPECT_FALSE(screen->atHook.listsRunning) << "the hook runs once everything has stopped";
    EXPECT_EQ(screen->atHook.rootMembers, 0) << "and the root has been emptied";
    seen.frees = 1;
    EXPECT_EQ(screen->root()->numChildren(), 0);
    EXPECT_TRUE(screen->root()->isAlive()) << "the root stays on the stage";
    EXPECT_EQ(rt.tweens().running(), tweensBefore);
    EXPECT_EQ(rt.timers().active(), timersBefore);
    finishTouchAndWait();
    EXPECT_EQ(calls, seen);
    screen->free();  // twice does nothing but run the hook again
    EXPECT_EQ(calls.frees, 2);
    seen.frees = 2;

    // Shown again, it runs as the first time.
    screen->show();
    touch(TouchPhase::Began);
    touch(TouchPhase::Ended);
    rt.input().queueKey("menu", KeyPhase::Up);
    advance(1150);
    EXPECT_EQ(calls.touches, seen.touches + 2);
    EXPECT_EQ(calls.keys, seen.keys + 1);
    EXPECT_EQ(calls.tweens, seen.tweens + 1) << "the one-second tween";
    EXPECT_EQ(calls.timers, seen.timers + 11);
    EXPECT_GT(calls.frames, seen.frames + 60);
}

// A member kept through free stays in its place, the first of the root,
// while everything else goes and the tweens on the kept member stop too.
TEST_F(ScreenFixture, FreeLeavesTheMembersTheScreenKeepsAndStopsTheirTweens) {
    auto screen = std::make_unique<ProbeScreen>(rt, calls, outside);
    auto kept = screen->keepOne();
    auto inKept = kept->newRect(1, 1, 2, 2);
    screen->show();
    bool keptTweenDone = false;
    // Through the screen's own list, as a screen tweens its kept logo.
    screen->tweenKept(TweenTo{.x = 50.0f}, 1000, [&] { keptTweenDone = true; });
    advance(250);
    ASSERT_GT(kept->x, 0);
    float keptX = kept->x;

    screen->free();
    EXPECT_EQ(calls.frees, 1);
    EXPECT_TRUE(screen->atHook.keptInRoot);
    EXPECT_EQ(screen->atHook.rootMembers, 1) << "only the kept member is left when the hook runs";
    ASSERT_EQ(screen->root()->numChildren(), 1);
    EXPECT_EQ(screen->root()->childRef(0), kept);
    EXPECT_TRUE(inKept->isAlive()) << "what it holds is the screen's to empty";
    advance(2000);
    EXPECT_FALSE(keptTweenDone);
    EXPECT_FLOAT_EQ(kept->x, keptX);

    // Shown again, the fresh members come after it; freed again, it stays.
    screen->show();
    EXPECT_EQ(screen->root()->childRef(0), kept);
    EXPECT_GT(screen->root()->numChildren(), 1);
    screen->free();
    EXPECT_EQ(screen->root()->numChildren(), 1);
    EXPECT_EQ(calls.frees, 2);

    // It goes with the screen.
    screen.reset();
    EXPECT_FALSE(kept->isAlive());
}

// Destroyed without free, the screen takes everything with it but does not
// run its hook: there is no next show to make ready for.
TEST_F(ScreenFixture, DestroyingAScreenRunsNoHook) {
    auto screen = std::make_unique<ProbeScreen>(rt, calls, outside);
    screen->show();
    screen.reset();
    EXPECT_EQ(calls.frees, 0);
}

TEST_F(ScreenFixture, GuardedCallbacksDoNothingOnceTheScreenHasGone) {
    auto screen = std::make_unique<ProbeScreen>(rt, calls, outside);
    auto plain = screen->later();
    auto withArgument = screen->laterWith();
    plain();
    withArgument(10);
    EXPECT_EQ(calls.guarded, 11);
    // An answer that arrives after the screen has gone, as notices do.
    rt.post(screen->later());
    screen.reset();
    step();
    plain();
    withArgument(10);
    EXPECT_EQ(calls.guarded, 11);
}

TEST_F(ScreenFixture, AButtonMayDestroyItsOwnScreenOnRelease) {
    auto screen = std::make_unique<ProbeScreen>(rt, calls, outside);
    screen->show();
    screen->onRelease = [&] { screen.reset(); };
    holdButton();
    touch(TouchPhase::Ended);
    step();
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(calls.touches, 2);
    Calls seen = calls;
    touch(TouchPhase::Began);
    touch(TouchPhase::Ended);
    advance(1000);
    EXPECT_EQ(calls, seen);
}

// A touch listener that, while it runs, takes away its own object or itself.
// It reads what it captured afterwards: had the listener been destroyed
// under it, the sanitizer build would report the read.
TEST(ScreenTouch, AListenerMayRemoveItsObjectOrItselfWhileItRuns) {
    struct Case {
        const char* name;
        std::function<void(DisplayObject&)> act;
        bool stillListens;
    } cases[] = {
        {"removes its object", [](DisplayObject& o) { o.removeSelf(); }, false},
        {"removes its object's group", [](DisplayObject& o) { o.parent()->removeSelf(); }, false},
        {"clears its listener", [](DisplayObject& o) { o.setTouchListener(nullptr); }, false},
        {"replaces its listener", [](DisplayObject& o) { o.setTouchListener([](const TouchEvent&) { return true; }); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime rt{1};
        auto group = rt.stage().newGroup();
        auto button = group->newRect(50, 50, 20, 20);
        std::vector<std::string> log;
        const std::string words = std::string("a name long enough to live on the heap: ") + c.name;
        button->setTouchListener([&log, words, act = c.act](const TouchEvent& e) {
            act(*e.target);
            log.push_back(words);
            return true;
        });
        rt.input().queueTouch(TouchPhase::Began, 0, 50, 50);
        rt.frame(10);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], words);
        EXPECT_EQ(button->hasTouchListener(), c.stillListens);
        rt.input().queueTouch(TouchPhase::Ended, 0, 50, 50);
        rt.input().queueTouch(TouchPhase::Began, 1, 50, 50);
        rt.frame(20);
        EXPECT_EQ(log.size(), 1u) << "the old listener is not called again";
    }
}

}  // namespace
