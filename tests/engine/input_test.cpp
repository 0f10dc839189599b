// Touch and key dispatch: topmost first, on down until handled, capture,
// removal of a capturing object, the unhandled back key, and controls that
// act as a phone's buttons do.
#include "engine/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace eng;

namespace {

struct InputFixture : ::testing::Test {
    Ref<Stage> stage = std::make_shared<Stage>();
    Input input{*stage};
    std::vector<std::string> log;

    Ref<RectObject> listening(Group& parent, const std::string& name, float x, float y, bool handles) {
        auto r = parent.newRect(x, y, 40, 40);
        r->setTouchListener([this, name, handles](const TouchEvent& e) {
            static const char* phases[] = {"began", "moved", "ended", "cancelled"};
            log.push_back(name + ":" + phases[static_cast<int>(e.phase)]);
            return handles;
        });
        return r;
    }
    void touch(TouchPhase phase, float x, float y, bool onStrip = false) {
        input.queueTouch(phase, 0, x, y, onStrip);
        input.deliver(0);
    }
};

// A touch on the strip below the content reaches what shows there (the
// strip's objects, the backdrops going on beneath it) and nothing that only
// hangs over the content's edge; a touch of the content never reaches the
// strip's objects, whatever its point. Each phase stays where the touch began.
TEST_F(InputFixture, TheStripsTouchesAndTheContentsStayApart) {
    stage->stripHeight = 50;
    auto backdrop = listening(*stage, "backdrop", 160, 300, false);
    backdrop->width = 1000;
    backdrop->height = 1420;
    backdrop->isBackdrop = true;
    listening(*stage, "hanger", 160, 490, false);  // a box reaching below the content
    auto strip = stage->newGroup();
    strip->inStrip = true;
    listening(*strip, "banner", 160, 505, false);

    touch(TouchPhase::Began, 160, 505, true);
    EXPECT_EQ(log, (std::vector<std::string>{"banner:began", "backdrop:began"}));
    log.clear();
    touch(TouchPhase::Ended, 160, 475);  // lifted over the content: still the strip's
    EXPECT_EQ(log, (std::vector<std::string>{"backdrop:ended"}));
    log.clear();
    touch(TouchPhase::Began, 160, 505);
    touch(TouchPhase::Moved, 160, 505, true);
    EXPECT_EQ(log, (std::vector<std::string>{"hanger:began", "backdrop:began", "hanger:moved", "backdrop:moved"}));
    EXPECT_EQ(input.hitObjects(160, 505).size(), 2u);
    EXPECT_EQ(input.hitObjects(160, 505, true).size(), 2u);
    EXPECT_EQ(input.hitObjects(160, 505, true).front().get(), strip->child(0));
}

TEST_F(InputFixture, TopmostFirstThenDownUntilHandledThenRuntime) {
    listening(*stage, "back", 100, 100, true);
    // Added after "back" at the same place, so it lies on top. It returns false, which lets the
    // touch fall to "back"; that one returns true, which keeps the runtime listener out.
    listening(*stage, "front", 100, 100, false);
    input.addTouchListener([this](const TouchEvent&) {
        log.push_back("runtime");
        return true;
    });
    touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "back:began"}));
    log.clear();
    touch(TouchPhase::Ended, 300, 300);  // over nothing
    EXPECT_EQ(log, (std::vector<std::string>{"runtime"}));
}

TEST_F(InputFixture, HiddenAndTransparentObjectsTakeNoTouchUnlessHitTestable) {
    auto hidden = listening(*stage, "hidden", 100, 100, true);
    hidden->isVisible = false;
    auto clear = listening(*stage, "clear", 100, 100, true);
    clear->alpha = 0;
    touch(TouchPhase::Began, 100, 100);
    EXPECT_TRUE(log.empty());
    // Alpha is still 0 here, so the flag alone makes the object touchable.
    clear->isHitTestable = true;
    touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"clear:began"}));
}

TEST_F(InputFixture, GroupListenerHearsTouchesOnItsMembersAfterThem) {
    auto g = stage->newGroup();
    g->x = 50;
    // The member sits on the group's own origin, so the quarter turn leaves it centred on content
    // (50, 0).
    g->rotation = 90;
    listening(*g, "member", 0, 0, false);
    g->setTouchListener([this](const TouchEvent&) {
        log.push_back("group");
        return true;
    });
    touch(TouchPhase::Began, 50, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"member:began", "group"}));
    log.clear();
    // Misses the member, so the group's listener stays silent too: a group is touched through its
    // members.
    touch(TouchPhase::Began, 200, 200);
    EXPECT_TRUE(log.empty());
}

TEST_F(InputFixture, CapturedTouchGoesToItsObjectWhereverItMoves) {
    auto r = listening(*stage, "owner", 100, 100, true);
    listening(*stage, "other", 300, 300, true);
    // Replaces the listener set by listening(). It is stored in the rect, so holding a Ref to the
    // rect here would form a cycle and keep it alive; hence the weak_ptr.
    r->setTouchListener([this, w = std::weak_ptr<RectObject>(r)](const TouchEvent& e) {
        log.push_back(std::string("owner:") + std::to_string(static_cast<int>(e.phase)));
        if (e.phase == TouchPhase::Began) input.setFocus(w.lock(), e.id);
        return true;
    });
    touch(TouchPhase::Began, 100, 100);
    // This lies over "other", which would handle the touch if the focus did not send it to the
    // owner.
    touch(TouchPhase::Moved, 300, 300);
    touch(TouchPhase::Ended, 300, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"owner:0", "owner:1", "owner:2"}));
    EXPECT_EQ(input.focus(0), nullptr);  // the capture ends with the touch
}

TEST_F(InputFixture, CaptureByARemovedObjectEndsTheTouchForEveryone) {
    auto r = stage->newRect(100, 100, 40, 40);
    listening(*stage, "other", 300, 300, true);
    r->setTouchListener([this, w = std::weak_ptr<RectObject>(r)](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began) input.setFocus(w.lock(), e.id);
        log.push_back("owner");
        return true;
    });
    touch(TouchPhase::Began, 100, 100);
    // The local Ref keeps the object alive, so what ends the capture is its leaving the stage, not
    // its destruction.
    r->removeSelf();
    touch(TouchPhase::Moved, 300, 300);
    touch(TouchPhase::Ended, 300, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"owner"}));
    // The next touch is dispatched as usual.
    touch(TouchPhase::Began, 300, 300);
    EXPECT_EQ(log.back(), "other:began");
}

TEST_F(InputFixture, ListenerRemovedDuringDispatchIsNotCalled) {
    // Declared ahead of the first listener, which captures it by reference, and filled in before
    // any touch is delivered.
    TouchListenerHandle second;
    input.addTouchListener([&](const TouchEvent&) {
        log.push_back("first");
        input.removeListener(second);
        return false;
    });
    second = input.addTouchListener([&](const TouchEvent&) {
        log.push_back("second");
        return false;
    });
    touch(TouchPhase::Began, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST_F(InputFixture, KeysGoToTheLatestListenerFirstAndUnhandledBackEndsTheApp) {
    input.addKeyListener([&](const KeyEvent& k) {
        log.push_back("old:" + k.keyName);
        // Handles "menu" alone, so a "back" key passes both listeners unhandled.
        return k.keyName == "menu";
    });
    auto newer = input.addKeyListener([&](const KeyEvent& k) {
        log.push_back("new:" + k.keyName);
        return false;
    });
    input.queueKey("menu", KeyPhase::Up);
    input.deliver(0);
    EXPECT_EQ(log, (std::vector<std::string>{"new:menu", "old:menu"}));
    EXPECT_FALSE(input.backUnhandled());
    input.queueKey("back", KeyPhase::Down);
    input.deliver(0);
    EXPECT_FALSE(input.backUnhandled()) << "only the release ends the app";
    input.queueKey("back", KeyPhase::Up);
    input.deliver(0);
    EXPECT_TRUE(input.backUnhandled());
    input.removeListener(newer);
}

// A control made pressable: what a finger's path does to its look ("+"
// pressed, "-" at rest) and whether it fires. The control is 40 units
// across, centred on (100, 100); a plain listener lies at (200, 100).
TEST_F(InputFixture, APressableControlFiresOnlyWhenTheFingerIsLiftedOnIt) {
    using P = TouchPhase;
    struct Step {
        P phase;
        float x, y;
        int finger = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> path;
        std::string looks;
        int fires;
    } cases[] = {
        {"a tap", {{P::Began, 100, 100}, {P::Ended, 100, 100}}, "+-", 1},
        {"a wobble within the slop", {{P::Began, 100, 100}, {P::Moved, 127, 100}, {P::Ended, 127, 73}}, "+-", 1},
        {"slid off and lifted there", {{P::Began, 100, 100}, {P::Moved, 200, 100}, {P::Ended, 200, 100}}, "+-", 0},
        {"lifted off it without a move", {{P::Began, 100, 100}, {P::Ended, 100, 129}}, "+-", 0},
        {"slid off and back on",
         {{P::Began, 100, 100}, {P::Moved, 200, 100}, {P::Moved, 110, 90}, {P::Ended, 110, 90}},
         "+-+-",
         1},
        {"slid back on and off again",
         {{P::Began, 100, 100}, {P::Moved, 200, 100}, {P::Moved, 100, 100}, {P::Moved, 100, 300}, {P::Ended, 100, 300}},
         "+-+-",
         0},
        {"began beside it and slid on", {{P::Began, 200, 100}, {P::Moved, 100, 100}, {P::Ended, 100, 100}}, "", 0},
        {"a second finger while the first holds it",
         {{P::Began, 100, 100, 1}, {P::Began, 100, 100, 2}, {P::Ended, 100, 100, 2}, {P::Ended, 300, 300, 1}},
         "+-",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto control = stage->newRect(100, 100, 40, 40);
        listening(*stage, "beside", 200, 100, true);
        std::string looks;
        int fires = 0;
        input.makePressable(control, {[&](bool pressed) { looks += pressed ? "+" : "-"; }, [&] { ++fires; }, nullptr});
        for (const Step& s : c.path) {
            input.queueTouch(s.phase, s.finger, s.x, s.y);
            input.deliver(0);
        }
        EXPECT_EQ(looks, c.looks);
        EXPECT_EQ(fires, c.fires);
        // A touch that began on the control never reached what it slid to.
        if (c.path.front().x == 100) {
            EXPECT_TRUE(log.empty());
        }
        EXPECT_EQ(input.focus(0), nullptr);
        while (stage->numChildren() > 0) stage->childRef(0)->removeSelf();
    }
}

// A press taken away (something modal opened over the control), a control
// that stops accepting while it is held, and one that went meanwhile: the
// look goes and nothing fires; the next tap fires again.
TEST_F(InputFixture, APressThatIsCancelledOrRefusedOrWhoseControlWentFiresNothing) {
    auto control = stage->newRect(100, 100, 40, 40);
    std::string looks;
    int fires = 0;
    bool accepting = true;
    input.makePressable(control, {[&](bool pressed) { looks += pressed ? "+" : "-"; }, [&] { ++fires; },
                                  [&] { return accepting; }});

    touch(TouchPhase::Began, 100, 100);
    input.cancelTouches(0);
    touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(looks, "+-");

    touch(TouchPhase::Began, 100, 100);
    accepting = false;
    touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(looks, "+-+-") << "a press that began is let go whatever the control says";
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(looks, "+-+-") << "a refused touch does not press it";
    EXPECT_EQ(fires, 0);

    accepting = true;
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(fires, 1);

    touch(TouchPhase::Began, 100, 100);
    control->removeSelf();
    touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(fires, 1);
}

// The pressed look may grow the control: a finger on the grown control is
// on it; once it has slid off and the control shrank, the shrunk one counts.
TEST_F(InputFixture, AFingerIsOnAControlAsTheControlIsDrawn) {
    auto control = stage->newRect(100, 100, 40, 40);
    int fires = 0;
    input.makePressable(control, {[&](bool pressed) { control->xScale = control->yScale = pressed ? 2.0f : 1.0f; },
                                  [&] { ++fires; }, nullptr});
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Moved, 145, 100);
    EXPECT_FLOAT_EQ(control->xScale, 2) << "45 units off the centre lies on the grown control";
    touch(TouchPhase::Moved, 200, 100);
    EXPECT_FLOAT_EQ(control->xScale, 1);
    touch(TouchPhase::Ended, 145, 100);
    EXPECT_EQ(fires, 0) << "the control that shrank back ends at 128";
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Ended, 145, 100);
    EXPECT_EQ(fires, 1);
    EXPECT_FLOAT_EQ(control->xScale, 1);
}

}  // namespace
