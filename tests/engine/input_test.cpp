// Touch and key dispatch: topmost first, on down until handled, capture,
// removal of a capturing object, and the unhandled back key.
#include "engine/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

// Queues touches and keys on an Input built over a bare Stage, delivers them, and reads back from
// one shared log which listeners were called and in what order. Listeners append a string as they
// run, and what they return decides whether dispatch goes on to the next one. The log keeps
// growing across deliveries, so a test that checks a second delivery on its own clears it first.
// The stage is declared before the input because the input is initialised from it.
struct InputFixture : ::testing::Test {
    Ref<Stage> stage = std::make_shared<Stage>();
    Input input{*stage};
    std::vector<std::string> log;

    Ref<RectObject> listening(Group& parent, const std::string& name, float x, float y, bool handles) {
        auto r = parent.newRect(x, y, 40, 40);
        r->setTouchListener([this, name, handles](const TouchEvent& e) {
            // Indexed by the numeric value of TouchPhase, so the order here must match the
            // enumerators; another phase would need another entry, or the lookup would read past
            // the end.
            static const char* phases[] = {"began", "moved", "ended", "cancelled"};
            log.push_back(name + ":" + phases[static_cast<int>(e.phase)]);
            return handles;
        });
        return r;
    }
    void touch(TouchPhase phase, float x, float y) {
        // The touch id is fixed at 0, so successive calls are phases of one and the same touch.
        input.queueTouch(phase, 0, x, y);
        input.deliver(0);
    }
};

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

}  // namespace
