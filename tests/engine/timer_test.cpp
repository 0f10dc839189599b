// Timers: due order, repetition, pause and resume, cancellation from inside
// callbacks, timers tied to an object, and the lists that cancel the timers
// they hold when they go.
#include "engine/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace eng;

namespace {

struct TimerFixture : ::testing::Test {
    // Has to come before timers, which is constructed from it, because members are initialised in
    // the order they are declared.
    double now = 0;
    TimerManager timers{now};

    long frames = 0;

    // Frames of 1000/60 ms up to t.
    void runTo(double t) {
        // t is a point in time, not a length, so a t already passed runs nothing. The small
        // tolerance lets a frame that falls on t run in spite of rounding, and working out the
        // time from the frame count keeps errors from adding up.
        while ((frames + 1) * 1000.0 / 60 <= t + 1e-9) {
            ++frames;
            now = frames * 1000.0 / 60;
            timers.update(now);
        }
    }
};

TEST_F(TimerFixture, FiresByDueTimeThenCreation) {
    std::vector<std::string> order;
    // Created first but due last, so creation order alone would give the wrong result.
    timers.after(30, [&] { order.push_back("late"); });
    timers.after(20, [&] { order.push_back("early-1"); });
    timers.after(20, [&] { order.push_back("early-2"); });
    runTo(40);  // two frames; at the second, all three are due together
    EXPECT_EQ(order, (std::vector<std::string>{"early-1", "early-2", "late"}));
}

TEST_F(TimerFixture, OneShotFiresOnceAtTheFirstFrameAtOrAfterItsDelay) {
    int fired = 0;
    double firedAt = -1;
    timers.after(100, [&] {
        ++fired;
        firedAt = now;
    });
    // The last frame run is the fifth, at 83.3 ms.
    runTo(99);
    EXPECT_EQ(fired, 0);
    runTo(1000);
    EXPECT_EQ(fired, 1);
    EXPECT_NEAR(firedAt, 100, 1e-6);  // 100 ms is exactly six frames
}

TEST_F(TimerFixture, RepeatingCountsAndEndsOrRunsForever) {
    std::vector<int> counts;
    auto limited = timers.start(100, [&](const TimerEvent& e) { counts.push_back(e.count); }, 3);
    int forever = 0;
    timers.start(1000, [&](const TimerEvent&) { ++forever; }, 0);
    runTo(10000);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(timers.isActive(limited));
    // The tenth firing is due at 10000, which is exactly frame 600. If each period were counted
    // from a late firing, the tenth would fall outside the run.
    EXPECT_EQ(forever, 10);  // no drift over ten seconds
}

TEST_F(TimerFixture, AShortRepeatingTimerFiresOnceAFrame) {
    int ticks = 0;
    timers.start(5, [&](const TimerEvent&) { ++ticks; }, 0);
    runTo(1000);
    // Three periods of 5 ms pass within one frame, but they are not made up for: 60 frames give 60
    // calls, not 200.
    EXPECT_EQ(ticks, 60);
}

TEST_F(TimerFixture, PauseKeepsTheRemainingTime) {
    int fired = 0;
    double firedAt = 0;
    auto h = timers.after(1000, [&] {
        ++fired;
        firedAt = now;
    });
    runTo(400);
    // 400 of the 1000 ms have gone, so 600 remain. Resumed at 5000, the timer is due at 5600, and
    // the second resume must not move that.
    timers.pause(h);
    EXPECT_TRUE(timers.isPaused(h));
    runTo(5000);
    EXPECT_EQ(fired, 0);
    timers.resume(h);
    timers.resume(h);  // twice is harmless
    runTo(5599);
    EXPECT_EQ(fired, 0);
    runTo(5700);
    EXPECT_EQ(fired, 1);
    EXPECT_NEAR(firedAt, 5600, 1000.0 / 60);
}

TEST_F(TimerFixture, CallbacksMayCancelOthersAndThemselves) {
    int a = 0, b = 0, self = 0;
    // Captured by reference and filled in below, after the closure is made but before a frame runs
    // it.
    TimerHandle hb;
    timers.after(10, [&] {
        ++a;
        timers.cancel(hb);
    });
    // Due in the same frame as the timer that cancels it, so a cancellation has to count even for
    // one already due in the update under way.
    hb = timers.after(10, [&] { ++b; });
    TimerHandle hs;
    hs = timers.start(10, [&](const TimerEvent&) {
        ++self;
        timers.cancel(hs);
    }, 0);
    runTo(500);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(self, 1);
    // Cancelling a timer that has already ended does nothing.
    timers.cancel(hs);  // after the fact
}

TEST_F(TimerFixture, TimerStartedInACallbackWaitsForTheNextFrame) {
    int inner = 0;
    timers.after(10, [&] { timers.after(0, [&] { ++inner; }); });
    // Runs one frame, at 16.7 ms. The outer timer fires there, and the inner one, though it has no
    // delay, waits for the frame at 33.3 ms.
    runTo(17);
    EXPECT_EQ(inner, 0);
    runTo(34);
    EXPECT_EQ(inner, 1);
}

TEST_F(TimerFixture, OwnedTimerEndsWithItsObject) {
    auto stage = std::make_shared<Stage>();
    auto r = stage->newRect(0, 0, 1, 1);
    int fired = 0;
    auto h = timers.start(100, [&](const TimerEvent&) { ++fired; }, 0, r);
    runTo(250);
    EXPECT_EQ(fired, 2);
    // r still holds the object, so it is the removal from the stage that ends the timer and not
    // the object's destruction.
    r->removeSelf();
    runTo(1000);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(timers.isActive(h));
}

TEST_F(TimerFixture, ListCancelsItsTimers) {
    TimerList list(timers);
    int fired = 0;
    list.add(timers.after(10, [&] { ++fired; }));
    list.add(timers.start(10, [&](const TimerEvent&) { ++fired; }, 0));
    list.cancelAll();
    runTo(100);
    EXPECT_EQ(fired, 0);
}

// Each list below holds a timer that repeats every 100 ms without end.
struct TimerListFixture : TimerFixture {
    int fired = 0;
    TimerHandle repeating(TimerList& list) {
        return list.add(timers.start(100, [this](const TimerEvent&) { ++fired; }, 0));
    }
};

TEST_F(TimerListFixture, DestroyingAListCancelsWhatItHoldsAndNothingElse) {
    int outside = 0;
    TimerHandle held, oneShot, unlisted;
    {
        TimerList list(timers);
        held = repeating(list);
        // Adds 100 rather than 1, so it would stand out in the count if it fired after the list
        // had gone.
        oneShot = list.add(timers.after(500, [this] { fired += 100; }));
        unlisted = timers.start(100, [&](const TimerEvent&) { ++outside; }, 0);
        runTo(250);
        EXPECT_EQ(fired, 2);
        EXPECT_TRUE(list.anyActive());
    }
    EXPECT_FALSE(timers.isActive(held));
    EXPECT_FALSE(timers.isActive(oneShot));
    runTo(2000);
    EXPECT_EQ(fired, 2) << "nothing of the list fired once it had gone";
    // One call for each 100 ms up to 2000, untouched by the end of the list it was never added to.
    EXPECT_EQ(outside, 20);
    timers.cancel(unlisted);
    runTo(2100);
    EXPECT_EQ(timers.active(), 0u);
}

TEST_F(TimerListFixture, AMovedListKeepsItsTimersAndTheDestinationCancelsThem) {
    auto source = std::make_unique<TimerList>(timers);
    TimerHandle h = repeating(*source);
    auto moved = std::make_unique<TimerList>(std::move(*source));
    EXPECT_FALSE(source->anyActive());
    // The emptied source must not cancel what it gave away when it is destroyed.
    source.reset();
    EXPECT_TRUE(timers.isActive(h));
    EXPECT_TRUE(moved->anyActive());
    runTo(300);
    EXPECT_EQ(fired, 3);
    moved.reset();
    EXPECT_FALSE(timers.isActive(h));
    runTo(1000);
    EXPECT_EQ(fired, 3);
}

TEST_F(TimerListFixture, MoveAssignmentCancelsTheTargetsOldTimers) {
    TimerList target(timers);
    TimerHandle old = repeating(target);
    TimerHandle kept;
    {
        TimerList other(timers);
        kept = repeating(other);
        // Cancels the old timer at once and takes over the kept one, which then outlives the list
        // it came from.
        target = std::move(other);
    }
    EXPECT_FALSE(timers.isActive(old));
    EXPECT_TRUE(timers.isActive(kept));
    runTo(200);
    // Two periods of one timer. If the old one were still running the count would be 4.
    EXPECT_EQ(fired, 2) << "the kept timer alone";
    target.cancelAll();
    EXPECT_FALSE(target.anyActive());
}

TEST(TimerListLifetime, AListThatOutlivesItsManagerGoesQuietly) {
    double now = 0;
    auto manager = std::make_unique<TimerManager>(now);
    TimerList list(*manager);
    list.add(manager->start(10, [](const TimerEvent&) {}, 0));
    // From here on the list must do without the manager: asking, adding, moving and cancelling all
    // have to work with it gone.
    manager.reset();
    EXPECT_FALSE(list.anyActive());
    list.add(TimerHandle{7});
    TimerList moved(std::move(list));
    moved.cancelAll();
    EXPECT_EQ(moved.size(), 0u);
}

}  // namespace
