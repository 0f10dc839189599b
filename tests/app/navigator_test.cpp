// The navigator: switching screens leaves nothing of the old one running,
// a modal window keeps every touch and key from what lies below it, and the
// app config's modal lock follows the stack of modal windows.
#include "app/navigator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace eng;

namespace {

// A screen that keeps busy: a repeating timer, a tween that chains itself,
// a frame listener and a button that captures its touch. Every call back
// into it is counted.
struct BusyScreen : Screen {
    BusyScreen(Runtime& rt, const std::string& name) : Screen(rt, name) {}

    int ticks = 0, tweenDone = 0, frames = 0, touches = 0, presses = 0, cancels = 0, keys = 0;
    Ref<RectObject> button;

    void show() {
        timers_.add(rt_.timers().start(10, [this](const TimerEvent&) { ++ticks; }, 0));
        spin();
        listeners_.onFrame([this](double) { ++frames; });
        button = root()->newRect(160, 240, 100, 100);
        button->setTouchListener([this](const TouchEvent& e) {
            ++touches;
            if (e.phase == TouchPhase::Began) rt_.input().setFocus(button, e.id);
            if (e.phase == TouchPhase::Ended) ++presses;
            if (e.phase == TouchPhase::Cancelled) ++cancels;
            return true;
        });
    }
    void spin() {
        auto box = root()->newRect(0, 0, 5, 5);
        tweens_.add(rt_.tweens().to(box, TweenTo{.x = 100.0f}, 50, [this] {
            ++tweenDone;
            spin();
        }));
    }
    bool onKey(const KeyEvent& k) override {
        ++keys;
        return k.phase == KeyPhase::Up;
    }
    int calls() const { return ticks + tweenDone + frames + touches + keys; }
};

struct NavigatorFixture : ::testing::Test {
    Runtime rt{5};
    game::AppConfig config;
    app::Navigator nav{rt, config};
    BusyScreen a{rt, "a"}, b{rt, "b"}, window{rt, "window"};
    double now = 0;
    int changes = 0;

    void SetUp() override {
        nav.adopt(a);
        nav.adopt(b);
        nav.adoptModal(window);
        nav.onChange = [this] { ++changes; };
    }
    void frame() { rt.frame(now += Runtime::kFrameMs); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void touch(TouchPhase phase, float x, float y) {
        rt.input().queueTouch(phase, 0, x, y);
        frame();
    }
    void key(const char* name) {
        rt.input().queueKey(name, KeyPhase::Down);
        rt.input().queueKey(name, KeyPhase::Up);
        frame();
    }
};

TEST_F(NavigatorFixture, SwitchingLeavesNothingOfTheOldScreenRunning) {
    nav.show(a, [&] { a.show(); });
    frames(10);
    touch(TouchPhase::Began, 160, 240);  // a finger on a's button, captured
    ASSERT_GT(a.ticks, 0);
    ASSERT_GT(a.tweenDone, 0);
    ASSERT_EQ(a.touches, 1);
    size_t tweensBefore = rt.tweens().running(), timersBefore = rt.timers().active();

    nav.show(b, [&] { b.show(); });
    EXPECT_EQ(nav.current(), &b);
    EXPECT_EQ(a.root()->numChildren(), 0);
    int aCalls = a.calls();
    touch(TouchPhase::Moved, 170, 240);
    touch(TouchPhase::Ended, 170, 240);  // the rest of the captured touch
    key("back");
    frames(30);
    EXPECT_EQ(a.calls(), aCalls) << "nothing of a calls back";
    EXPECT_EQ(a.presses, 0);
    EXPECT_GT(b.ticks, 0);
    EXPECT_EQ(b.keys, 2) << "keys go to the screen shown";
    // b runs as much as a did, no more: a's entries are gone.
    EXPECT_EQ(rt.tweens().running(), tweensBefore);
    EXPECT_EQ(rt.timers().active(), timersBefore);
}

TEST_F(NavigatorFixture, AScreenDestroyedWithoutFreeTakesEverythingWithIt) {
    {
        BusyScreen gone{rt, "gone"};
        nav.adopt(gone);
        gone.show();
        frames(5);
        touch(TouchPhase::Began, 160, 240);
        ASSERT_GT(gone.calls(), 0);
    }
    // Any call into the destroyed screen would be a use after free (the
    // sanitizer build reports it); nothing must be left to make one.
    touch(TouchPhase::Ended, 160, 240);
    frames(30);
    EXPECT_EQ(rt.tweens().running(), 0u);
    EXPECT_EQ(rt.timers().active(), 0u);
}

TEST_F(NavigatorFixture, AModalWindowStopsTouchesAndKeysBelowIt) {
    nav.show(a, [&] { a.show(); });
    touch(TouchPhase::Began, 160, 240);  // held on a's button when the window opens
    nav.openModal(window, [&] {
        window.show();
        window.button->x = 60;  // beside a's button, so that both can be aimed at
        window.button->width = 40;
    });
    EXPECT_EQ(a.cancels, 1) << "the finger on the screen below lets go";
    touch(TouchPhase::Ended, 160, 240);
    EXPECT_EQ(a.presses, 0);

    int aTouches = a.touches, aKeys = a.keys;
    touch(TouchPhase::Began, 160, 240);  // on a's button, under the blocker
    touch(TouchPhase::Ended, 160, 240);
    touch(TouchPhase::Began, 300, 20);   // on nothing at all
    touch(TouchPhase::Ended, 300, 20);
    key("back");
    key("menu");
    EXPECT_EQ(a.touches, aTouches);
    EXPECT_EQ(a.keys, aKeys);
    EXPECT_EQ(window.keys, 4);
    EXPECT_FALSE(rt.input().backUnhandled()) << "a modal window answers every key";

    touch(TouchPhase::Began, 60, 240);
    touch(TouchPhase::Ended, 60, 240);
    EXPECT_EQ(window.presses, 1) << "the window's own button works";

    nav.closeModal(window);
    EXPECT_TRUE(nav.modals().empty());
    touch(TouchPhase::Began, 160, 240);
    touch(TouchPhase::Ended, 160, 240);
    key("back");
    EXPECT_EQ(a.presses, 1) << "with the window gone the screen takes touches again";
    EXPECT_EQ(a.keys, aKeys + 2);
}

TEST_F(NavigatorFixture, ShowingAScreenClosesTheModalWindowsAndReportsEachChange) {
    nav.show(a, [&] { a.show(); });
    nav.openModal(window, [&] { window.show(); });
    EXPECT_TRUE(nav.isOpen(window));
    nav.openModal(window, [&] { window.show(); });  // opened again: freed, then on top once
    EXPECT_EQ(nav.modals().size(), 1u);
    frames(5);
    nav.show(b, [&] { b.show(); });
    EXPECT_TRUE(nav.modals().empty());
    EXPECT_EQ(window.root()->numChildren(), 0);
    int windowCalls = window.calls();
    frames(10);
    EXPECT_EQ(window.calls(), windowCalls);
    touch(TouchPhase::Began, 160, 240);
    touch(TouchPhase::Ended, 160, 240);
    EXPECT_EQ(b.presses, 1) << "no blocker is left behind";
    EXPECT_EQ(changes, 4);
}

// The lock as the main screen reads it, step by step: any panel of the main
// screen in the stack sets `modaled`; `modaledwindow` names the quit
// confirmation while it is the top window; a level's window locks nothing.
// The windows themselves write nothing, and onChange sees the lock set.
TEST_F(NavigatorFixture, TheModalLockFollowsTheStackOfWindows) {
    BusyScreen panel{rt, "panel"}, exitbox{rt, "exitbox"};
    nav.adoptModal(panel, app::ModalLock::Panel);
    nav.adoptModal(exitbox, app::ModalLock::ExitBox);
    std::vector<std::pair<bool, std::string>> seenByOnChange;
    nav.onChange = [&] { seenByOnChange.push_back({config.modaled, config.modaledwindow}); };
    auto open = [&](BusyScreen& w) { return [&] { nav.openModal(w, [&] { w.show(); }); }; };
    auto close = [&](BusyScreen& w) { return [&] { nav.closeModal(w); }; };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool modaled;
        const char* window;
    } steps[] = {
        {"a screen shown", [&] { nav.show(a, [&] { a.show(); }); }, false, ""},
        {"a window that locks nothing", open(window), false, ""},
        {"and closed", close(window), false, ""},
        {"a panel", open(panel), true, ""},
        {"the quit confirmation over it", open(exitbox), true, "exitbox"},
        {"a plain window over both", open(window), true, ""},
        {"that one closed", close(window), true, "exitbox"},
        {"the quit confirmation closed", close(exitbox), true, ""},
        {"the panel closed", close(panel), false, ""},
        {"the quit confirmation alone", open(exitbox), true, "exitbox"},
        {"opened again", open(exitbox), true, "exitbox"},
        {"another screen shown", [&] { nav.show(b, [&] { b.show(); }); }, false, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        config.modaled = !s.modaled;  // whatever was written by hand is put right
        config.modaledwindow = "stale";
        size_t before = seenByOnChange.size();
        s.act();
        EXPECT_EQ(config.modaled, s.modaled);
        EXPECT_EQ(config.modaledwindow, s.window);
        ASSERT_EQ(seenByOnChange.size(), before + 1);
        EXPECT_EQ(seenByOnChange.back(), std::make_pair(s.modaled, std::string(s.window)));
    }
}

}  // namespace
