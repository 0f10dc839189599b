// Lifetimes: the scoped frame, touch and key listeners of eng::Listeners,
// and handles that name entries of one kind only, so that a stale handle of
// one kind can never end an entry of another.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/handle.h"
#include "engine/listeners.h"
#include "engine/runtime.h"

using namespace eng;

namespace {

// ---- handle kinds, at compile time ----

// A handle of kind A is no handle of any other kind: not the same type, no
// conversion, no construction from it.
template <class A, class... Others>
constexpr bool standsApart() {
    // Folds three checks over the other kinds, looking from A towards each of them. One call
    // therefore covers one direction; the five assertions that follow put a different kind first
    // each time, and so cover both directions of every pair.
    return ((!std::is_same_v<A, Others> && !std::is_convertible_v<A, Others> &&
             !std::is_constructible_v<Others, A>) &&
            ...);
}
static_assert(standsApart<TweenHandle, TimerHandle, FrameListenerHandle, TouchListenerHandle, KeyListenerHandle>());
static_assert(standsApart<TimerHandle, TweenHandle, FrameListenerHandle, TouchListenerHandle, KeyListenerHandle>());
static_assert(standsApart<FrameListenerHandle, TweenHandle, TimerHandle, TouchListenerHandle, KeyListenerHandle>());
static_assert(standsApart<TouchListenerHandle, TweenHandle, TimerHandle, FrameListenerHandle, KeyListenerHandle>());
static_assert(standsApart<KeyListenerHandle, TweenHandle, TimerHandle, FrameListenerHandle, TouchListenerHandle>());
// Nor does a bare id pass for a handle.
static_assert(!std::is_convertible_v<uint64_t, TweenHandle> && !std::is_convertible_v<uint64_t, TimerHandle>);

// Each call that ends an entry takes its own kind of handle alone.
template <class H>
concept CancelsTween = requires(TweenManager& m, H h) { m.cancel(h); };
// A requires-expression that does not compile yields false instead of an error, which is what lets
// the assertions state that a wrong kind is rejected.
template <class H>
concept CancelsTimer = requires(TimerManager& m, H h) { m.cancel(h); };
template <class H>
concept RemovesFrameListener = requires(Runtime& rt, H h) { rt.removeFrameListener(h); };
template <class H>
concept RemovesInputListener = requires(Input& in, H h) { in.removeListener(h); };
template <class H>
concept JoinsTweenList = requires(TweenList& l, H h) { l.add(h); };
template <class H>
concept JoinsTimerList = requires(TimerList& l, H h) { l.add(h); };

static_assert(CancelsTween<TweenHandle> && !CancelsTween<TimerHandle> && !CancelsTween<FrameListenerHandle> &&
              !CancelsTween<TouchListenerHandle> && !CancelsTween<KeyListenerHandle>);
static_assert(CancelsTimer<TimerHandle> && !CancelsTimer<TweenHandle> && !CancelsTimer<FrameListenerHandle> &&
              !CancelsTimer<TouchListenerHandle> && !CancelsTimer<KeyListenerHandle>);
static_assert(RemovesFrameListener<FrameListenerHandle> && !RemovesFrameListener<TouchListenerHandle> &&
              !RemovesFrameListener<KeyListenerHandle> && !RemovesFrameListener<TweenHandle> &&
              !RemovesFrameListener<TimerHandle>);
// Touch and key listeners are both removed through Input, so this is the one call here that
// accepts two kinds; frame listeners go through the Runtime.
static_assert(RemovesInputListener<TouchListenerHandle> && RemovesInputListener<KeyListenerHandle> &&
              !RemovesInputListener<FrameListenerHandle> && !RemovesInputListener<TweenHandle> &&
              !RemovesInputListener<TimerHandle>);
static_assert(JoinsTweenList<TweenHandle> && !JoinsTweenList<TimerHandle>);
static_assert(JoinsTimerList<TimerHandle> && !JoinsTimerList<TweenHandle>);

// ---- the scoped listeners ----

struct LifetimeFixture : ::testing::Test {
    Runtime rt{1};
    long frame = 0;
    int frames = 0, touches = 0, keys = 0;

    // Passes an absolute time worked out from the frame count, 16.67 ms for frame 1 and 1000 ms
    // for frame 60, so rounding does not add up over many steps.
    void step() {
        ++frame;
        rt.frame(frame * 1000.0 / 60);
    }
    // One frame with a tap on the empty stage and a press of "menu".
    void poke() {
        // Both phases reach a touch listener, so one poke adds 2 to touches but 1 to frames and 1
        // to keys. They are queued before step() because the frame is what delivers them.
        rt.input().queueTouch(TouchPhase::Began, 0, 10, 10);
        rt.input().queueTouch(TouchPhase::Ended, 0, 10, 10);
        rt.input().queueKey("menu", KeyPhase::Up);
        step();
    }
    // Adds one listener of each kind, so the list grows by 3. The handles are dropped, which
    // leaves the removal to the list itself.
    void listen(Listeners& l) {
        l.onFrame([this](double) { ++frames; });
        l.onTouch([this](const TouchEvent&) {
            ++touches;
            return true;
        });
        l.onKey([this](const KeyEvent&) {
            ++keys;
            return true;
        });
    }
    // The counts are totals since the fixture was built, not since the last check.
    void expectCalls(int f, int t, int k) {
        EXPECT_EQ(frames, f);
        EXPECT_EQ(touches, t);
        EXPECT_EQ(keys, k);
    }
};

TEST_F(LifetimeFixture, ListenersRemoveTheirFrameTouchAndKeyListenersWhenTheyGo) {
    int unscoped = 0;
    rt.addFrameListener([&](double) { ++unscoped; });
    {
        // Lives in an inner block so that its destructor runs before the later pokes.
        Listeners scoped(rt);
        listen(scoped);
        EXPECT_EQ(scoped.size(), 3u);
        poke();
        expectCalls(1, 2, 1);
    }
    poke();
    poke();
    expectCalls(1, 2, 1);
    // One call came while the scoped list existed and two after it had gone.
    EXPECT_EQ(unscoped, 3) << "a listener added outside the list stays";
}

TEST_F(LifetimeFixture, AMovedListenersKeepsThemUntilItGoes) {
    // Held by pointers so that the test chooses when each list is destroyed, the moved-from one
    // first.
    auto source = std::make_unique<Listeners>(rt);
    listen(*source);
    auto moved = std::make_unique<Listeners>(std::move(*source));
    // The source has to end up empty, or its destructor would remove entries that now belong to
    // the new list.
    EXPECT_EQ(source->size(), 0u);
    EXPECT_EQ(moved->size(), 3u);
    source.reset();  // the moved-from list removes nothing
    poke();
    expectCalls(1, 2, 1);
    moved.reset();
    poke();
    expectCalls(1, 2, 1);
}

TEST_F(LifetimeFixture, RemovingOneListenerLeavesTheOthers) {
    Listeners scoped(rt);
    listen(scoped);
    int other = 0;
    FrameListenerHandle f = scoped.onFrame([&](double) { ++other; });
    // The latest key listener is called first and this one returns true, so if it stayed it would
    // also keep the key from the listener of listen(). Adding 100 tells a stray key call from a
    // stray frame call, which adds 1.
    KeyListenerHandle k = scoped.onKey([&](const KeyEvent&) {
        other += 100;
        return true;
    });
    scoped.remove(f);
    scoped.remove(k);
    scoped.remove(f);  // twice does nothing
    EXPECT_EQ(scoped.size(), 3u);
    poke();
    EXPECT_EQ(other, 0);
    expectCalls(1, 2, 1);
}

// Uses no fixture, because the runtime has to be destroyed in the middle of the test.
TEST(Lifetime, ListenersThatOutliveTheirRuntimeGoQuietly) {
    auto rt = std::make_unique<Runtime>(1);
    Listeners scoped(*rt);
    int calls = 0;
    scoped.onFrame([&](double) { ++calls; });
    scoped.onKey([&](const KeyEvent&) { return ++calls > 0; });
    rt.reset();
    // With the runtime gone, adding hands back a handle that tests false and keeps no entry.
    EXPECT_FALSE(scoped.onFrame([&](double) { ++calls; })) << "nothing left to listen to";
    EXPECT_FALSE(scoped.onTouch([](const TouchEvent&) { return true; }));
    // Moving, clearing and finally destroying a list must all work without the runtime it was made
    // for.
    Listeners moved(std::move(scoped));
    moved.removeAll();
    EXPECT_EQ(calls, 0);
}

// ---- handles of one kind at run time ----

TEST_F(LifetimeFixture, RemovingAFrameListenerLeavesTheTouchListenerOfTheSameId) {
    FrameListenerHandle f = rt.addFrameListener([this](double) { ++frames; });
    TouchListenerHandle t = rt.input().addTouchListener([this](const TouchEvent&) {
        ++touches;
        return true;
    });
    // Equal ids are the premise of the test: with different ids, a removal that reached into the
    // wrong kind would find nothing to remove and go unnoticed.
    ASSERT_EQ(f.id, t.id) << "each kind counts from 1 on its own";
    rt.removeFrameListener(f);
    poke();
    expectCalls(0, 2, 0);

    // And the other way round.
    FrameListenerHandle f2 = rt.addFrameListener([this](double) { ++frames; });
    KeyListenerHandle k = rt.input().addKeyListener([this](const KeyEvent&) { return ++keys > 0; });
    ASSERT_EQ(f2.id, k.id);
    rt.input().removeListener(k);
    poke();
    // The second frame listener ran once, the touch listener heard two more phases, and the
    // removed key listener heard nothing.
    expectCalls(1, 4, 0);
}

TEST_F(LifetimeFixture, CancellingATweenOrATimerLeavesTheOtherKindOfTheSameId) {
    auto r = rt.stage().newRect(0, 0, 5, 5);
    int tweenDone = 0, timerFired = 0;
    TweenHandle tw = rt.tweens().to(r, TweenTo{.x = 1.0f}, 100, [&] { ++tweenDone; });
    // A count of 0 sets no limit: the timer repeats every 50 ms until it is cancelled.
    TimerHandle tm = rt.timers().start(50, [&](const TimerEvent&) { ++timerFired; }, 0);
    ASSERT_EQ(tw.id, tm.id);
    rt.tweens().cancel(tw);
    // Sixty steps make 1000 ms, which is 1000 / 50 = 20 firings and far beyond the 100 ms of the
    // cancelled tween.
    for (int i = 0; i < 60; ++i) step();
    EXPECT_EQ(tweenDone, 0);
    EXPECT_EQ(timerFired, 20);
    TweenHandle tw2 = rt.tweens().to(r, TweenTo{.x = 2.0f}, 100, [&] { ++tweenDone; });
    // Adds 100 so that a firing in spite of the cancel would show as 120 and not pass for one more
    // tick of the repeating timer.
    TimerHandle tm2 = rt.timers().after(10, [&] { timerFired += 100; });
    ASSERT_EQ(tw2.id, tm2.id);
    rt.timers().cancel(tm2);
    // Stops the repeating timer as well, so the count must still be 20 after another second.
    rt.timers().cancel(tm);
    for (int i = 0; i < 60; ++i) step();
    // The one completion is that of the second tween, which shares its id with a cancelled timer.
    EXPECT_EQ(tweenDone, 1);
    EXPECT_EQ(timerFired, 20);
}

}  // namespace
