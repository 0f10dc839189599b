// Tweens: values at given times, completion order, cancellation, what
// happens to a tween whose object goes away, and the lists that cancel the
// tweens they hold when they go.
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace eng;

namespace {

// Base for these tests: a clock the test sets by hand, a stage and a manager. `now` has to be
// declared before `tweens`, because members are initialised in declaration order and the manager
// is built from it.
struct TweenFixture : ::testing::Test {
    double now = 0;
    Ref<Stage> stage = std::make_shared<Stage>();
    TweenManager tweens{now};

    // Jumps straight to t with a single update, however far that is. Tweens whose ends lie between
    // the old time and t therefore all come due in the same update.
    void runTo(double t) {
        now = t;
        tweens.update(now);
    }
};

TEST_F(TweenFixture, ValuesMoveLinearlyAndEndExactly) {
    auto r = stage->newRect(10, 20, 5, 5);
    r->alpha = 0.2f;
    tweens.to(r, TweenTo{.x = 110.0f, .rotation = 90.0f, .alpha = 1.0f}, 400);
    // Expected values are start + (end - start) * t / 400. At t = 100 a quarter has passed, so x
    // is 10 + 100 / 4 = 35 and alpha is 0.2 + 0.8 / 4 = 0.4. The row at 1000 checks that nothing
    // overshoots or drifts once the tween is over.
    struct Case {
        double t;
        float x, rot, alpha;
    } cases[] = {{0, 10, 0, 0.2f}, {100, 35, 22.5f, 0.4f}, {200, 60, 45, 0.6f}, {399, 109.75f, 89.775f, 0.998f},
                 {400, 110, 90, 1}, {1000, 110, 90, 1}};
    for (const auto& c : cases) {
        runTo(c.t);
        EXPECT_NEAR(r->x, c.x, 1e-3) << "at " << c.t;
        EXPECT_NEAR(r->rotation, c.rot, 1e-3) << "at " << c.t;
        EXPECT_NEAR(r->alpha, c.alpha, 1e-4) << "at " << c.t;
        EXPECT_FLOAT_EQ(r->y, 20) << "y is not animated";
    }
}

TEST_F(TweenFixture, StartValuesAreTakenWhenADelayedTweenBegins) {
    auto r = stage->newRect(0, 0, 5, 5);
    TweenParams p;
    p.to.x = 100.0f;
    p.time = 100;
    p.delay = 50;
    tweens.to(r, p);
    // 25 ms is still inside the 50 ms delay, so the change to x below comes before the tween reads
    // its start value.
    runTo(25);
    r->x = 50;  // moved by someone else before the tween starts
    runTo(50);
    EXPECT_FLOAT_EQ(r->x, 50);
    runTo(100);
    // 50 ms into a 100 ms run, halfway from 50 to 100. Had the start value been read when the
    // tween was created, x would be 50 here.
    EXPECT_FLOAT_EQ(r->x, 75);
}

TEST_F(TweenFixture, CompletionsFireInStartOrderEvenWhenEndingTogether) {
    auto a = stage->newRect(0, 0, 5, 5);
    auto b = stage->newRect(0, 0, 5, 5);
    std::vector<std::string> order;
    // The tween started first is the longer one, and it moves the object created second. Sorting
    // completions by end time or by object would therefore give the opposite order.
    tweens.to(b, TweenTo{.x = 1.0f}, 300, [&] { order.push_back("first-started"); });
    tweens.to(a, TweenTo{.x = 1.0f}, 100, [&] { order.push_back("second-started"); });
    runTo(50);
    EXPECT_TRUE(order.empty());
    runTo(400);  // both are due in one frame
    EXPECT_EQ(order, (std::vector<std::string>{"first-started", "second-started"}));
}

TEST_F(TweenFixture, ChainedTweenStartsFromWhereThePreviousEnded) {
    auto r = stage->newRect(0, 0, 5, 5);
    // The second tween is started from inside the update that ends the first. It must read y after
    // the final value of 100 has been written, or the halfway check at 150 would not give 50.
    tweens.to(r, TweenTo{.y = 100.0f}, 100, [&] { tweens.to(r, TweenTo{.y = 0.0f}, 100); });
    runTo(100);
    EXPECT_FLOAT_EQ(r->y, 100);
    runTo(150);
    EXPECT_FLOAT_EQ(r->y, 50);
    runTo(200);
    EXPECT_FLOAT_EQ(r->y, 0);
}

TEST_F(TweenFixture, CancelStopsWhereItIsAndIsHarmlessTwice) {
    auto r = stage->newRect(0, 0, 5, 5);
    bool called = false;
    auto h = tweens.to(r, TweenTo{.x = 100.0f}, 100, [&] { called = true; });
    runTo(50);
    tweens.cancel(h);
    tweens.cancel(h);
    runTo(200);
    EXPECT_FLOAT_EQ(r->x, 50);
    EXPECT_FALSE(called);
    EXPECT_FALSE(tweens.isRunning(h));
    tweens.cancel(TweenHandle{});  // an empty handle
}

TEST_F(TweenFixture, ACompletionMayCancelALaterTweenOfTheSameFrame) {
    auto r = stage->newRect(0, 0, 5, 5);
    bool secondCalled = false;
    // Declared ahead of both tweens because the first callback captures it by reference. It is
    // filled in afterwards, and read only when that callback runs at 100.
    TweenHandle second;
    tweens.to(r, TweenTo{.x = 1.0f}, 100, [&] { tweens.cancel(second); });
    second = tweens.to(r, TweenTo{.y = 1.0f}, 100, [&] { secondCalled = true; });
    runTo(100);
    EXPECT_FALSE(secondCalled);
}

TEST_F(TweenFixture, RemovedObjectStopsItsTweensWithoutCallback) {
    auto group = stage->newGroup();
    // The test keeps its own reference to the member, so the object is still alive after the
    // removal. Leaving the stage is what ends the tween here, not destruction.
    auto r = group->newRect(0, 0, 5, 5);
    bool called = false;
    tweens.to(r, TweenTo{.x = 100.0f}, 100, [&] { called = true; });
    runTo(50);
    group->removeSelf();  // the parent goes, the member with it
    runTo(100);
    EXPECT_FALSE(called);
    EXPECT_FLOAT_EQ(r->x, 50);
    EXPECT_EQ(tweens.running(), 0u);
    // A removed object takes no new tweens either.
    EXPECT_FALSE(tweens.to(r, TweenTo{.x = 1.0f}, 10));
}

TEST_F(TweenFixture, ObjectDestroyedOutrightStopsItsTween) {
    bool called = false;
    {
        // The test's reference ends with this scope, unlike in the test above, so the manager is
        // later updated with no outside holder of the object.
        auto r = stage->newRect(0, 0, 5, 5);
        tweens.to(r, TweenTo{.x = 100.0f}, 100, [&] { called = true; });
        r->removeSelf();
    }
    runTo(200);
    EXPECT_FALSE(called);
}

TEST_F(TweenFixture, ListCancelsEverythingItHolds) {
    auto r = stage->newRect(0, 0, 5, 5);
    TweenList list(tweens);
    int done = 0;
    list.add(tweens.to(r, TweenTo{.x = 1.0f}, 100, [&] { ++done; }));
    list.add(tweens.to(r, TweenTo{.y = 1.0f}, 200, [&] { ++done; }));
    // This completion adds 10 where the list's add 1, so a total of exactly 10 shows that neither
    // listed tween finished and the outside one did so once.
    auto outside = tweens.to(r, TweenTo{.alpha = 0.5f}, 100, [&] { done += 10; });
    list.cancelAll();
    list.cancelAll();
    runTo(300);
    EXPECT_EQ(done, 10);
    EXPECT_FALSE(tweens.isRunning(outside));
}

TEST_F(TweenFixture, ZeroDurationCompletesAtTheNextUpdate) {
    auto r = stage->newRect(0, 0, 5, 5);
    bool called = false;
    // The clock stays at 0 for the update that follows, so the tween has to land on its end value
    // with no time elapsed.
    tweens.to(r, TweenTo{.xScale = 2.0f}, 0, [&] { called = true; });
    runTo(0);
    EXPECT_TRUE(called);
    EXPECT_FLOAT_EQ(r->xScale, 2);
}

// The lists below hold tweens of 100 ms on one object; `done` counts completions.
struct TweenListFixture : TweenFixture {
    Ref<RectObject> r = stage->newRect(0, 0, 5, 5);
    int done = 0;
    // Hands back the handle that add() returns, so a test can ask about one tween while the list
    // holds it.
    TweenHandle start(TweenList& list, double ms = 100) {
        return list.add(tweens.to(r, TweenTo{.x = 100.0f}, ms, [this] { ++done; }));
    }
};

TEST_F(TweenListFixture, DestroyingAListCancelsWhatItHoldsAndNothingElse) {
    TweenHandle held, outside;
    float stoppedAt = 0;
    {
        TweenList list(tweens);
        held = start(list);
        start(list, 300);
        outside = tweens.to(r, TweenTo{.y = 10.0f}, 100, [this] { done += 100; });
        runTo(50);
        // Two tweens of different lengths drive the same x, so the stopping point is recorded
        // rather than worked out. The later run to 400 passes both of their ends.
        stoppedAt = r->x;
        EXPECT_GT(stoppedAt, 0);
    }
    EXPECT_FALSE(tweens.isRunning(held));
    EXPECT_TRUE(tweens.isRunning(outside));
    runTo(400);
    EXPECT_EQ(done, 100) << "only the tween outside the list completed";
    EXPECT_FLOAT_EQ(r->x, stoppedAt) << "the list's tweens stopped where they were";
    EXPECT_EQ(tweens.running(), 0u);
}

TEST_F(TweenListFixture, AMovedListKeepsItsTweensAndTheDestinationCancelsThem) {
    // Both lists are held by pointer so that the test decides when each destructor runs.
    auto source = std::make_unique<TweenList>(tweens);
    TweenHandle a = start(*source);
    TweenHandle b = start(*source, 300);
    auto moved = std::make_unique<TweenList>(std::move(*source));
    EXPECT_EQ(moved->size(), 2u);
    source.reset();  // the moved-from list cancels nothing
    EXPECT_TRUE(tweens.isRunning(a));
    EXPECT_TRUE(tweens.isRunning(b));
    runTo(100);
    EXPECT_EQ(done, 1);
    moved.reset();
    EXPECT_FALSE(tweens.isRunning(b));
    runTo(400);
    // The tween of 300 ms would have raised this to 2 by now if destroying the destination had not
    // cancelled it.
    EXPECT_EQ(done, 1);
}

TEST_F(TweenListFixture, AMovedFromListStaysUsable) {
    TweenList source(tweens);
    start(source);
    TweenList moved(std::move(source));
    TweenHandle later = start(source);  // a moved-from list takes new tweens
    EXPECT_EQ(source.size(), 1u);
    source.cancelAll();
    EXPECT_FALSE(tweens.isRunning(later));
    runTo(100);
    EXPECT_EQ(done, 1) << "the moved tween still completes";
}

TEST_F(TweenListFixture, MoveAssignmentCancelsTheTargetsOldTweens) {
    TweenList target(tweens);
    TweenHandle old = start(target);
    TweenHandle kept;
    {
        TweenList other(tweens);
        kept = start(other, 200);
        target = std::move(other);
    }
    EXPECT_FALSE(tweens.isRunning(old));
    EXPECT_TRUE(tweens.isRunning(kept)) << "the assigned tweens outlive the list they came from";
    TweenList& same = target;
    target = std::move(same);  // assigning a list to itself keeps its tweens
    EXPECT_TRUE(tweens.isRunning(kept));
    runTo(200);
    // At 200 the kept tween has just ended. A count of 2 would mean the old one had also run to
    // its end at 100.
    EXPECT_EQ(done, 1);
}

TEST_F(TweenListFixture, AChainedTweenJoinsItsListAndGoesWithIt) {
    auto list = std::make_unique<TweenList>(tweens);
    TweenList::Weak weak = list->weak();
    TweenHandle chained;
    list->add(tweens.to(r, TweenTo{.x = 100.0f}, 100, [&] {
        chained = weak.add(tweens.to(r, TweenTo{.x = 0.0f}, 100, [this] { ++done; }));
    }));
    runTo(100);
    ASSERT_TRUE(tweens.isRunning(chained));
    // The finished first tween still counts towards the size beside the chained one.
    EXPECT_EQ(list->size(), 2u);
    list.reset();
    EXPECT_FALSE(tweens.isRunning(chained));
    runTo(300);
    EXPECT_EQ(done, 0);
}

TEST_F(TweenListFixture, AWeakReferenceToAListThatHasGoneCancelsWhatIsAddedThroughIt) {
    TweenList::Weak weak;
    EXPECT_TRUE(weak.expired());
    {
        TweenList list(tweens);
        weak = list.weak();
        EXPECT_FALSE(weak.expired());
    }
    EXPECT_TRUE(weak.expired());
    // The tween is already started when add() is called, so add() has to cancel it. It does so
    // before any update, which is why x is still 0 at the end.
    TweenHandle h = weak.add(tweens.to(r, TweenTo{.x = 100.0f}, 100, [this] { ++done; }));
    EXPECT_FALSE(tweens.isRunning(h));
    runTo(200);
    EXPECT_EQ(done, 0);
    EXPECT_FLOAT_EQ(r->x, 0);
}

// Uses no fixture, since the fixture's manager would outlive every list local to a test. The
// manager is held by pointer here and destroyed first, so the calls below and both list
// destructors run after it has gone.
TEST(TweenListLifetime, AListThatOutlivesItsManagerGoesQuietly) {
    double now = 0;
    auto stage = std::make_shared<Stage>();
    auto r = stage->newRect(0, 0, 5, 5);
    auto manager = std::make_unique<TweenManager>(now);
    TweenList list(*manager);
    TweenList::Weak weak = list.weak();
    list.add(manager->to(r, TweenTo{.x = 1.0f}, 100));
    TweenHandle last = manager->to(r, TweenTo{.x = 1.0f}, 100);
    manager.reset();
    // Nothing here may reach the manager that has gone.
    weak.add(last);
    list.add(TweenHandle{last.id + 1});
    TweenList moved(std::move(list));
    moved.cancelAll();
    EXPECT_EQ(moved.size(), 0u);
}

}  // namespace
