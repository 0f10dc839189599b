// The frame loop: what one frame runs and in which order, what waits for the
// next frame, notices delivered between frames, and the work under way off
// the event thread that a headless run waits for.
#include "engine/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace eng;
using Log = std::vector<std::string>;

namespace {

TEST(Frame, InputThenNoticesThenTimersThenTweensThenFrameListeners) {
    Runtime rt{1};
    Log log;
    // The callback keeps a reference to the log and a copy of the pointer to the literal, so it
    // stays valid after note returns.
    auto note = [&log](const char* what) { return [&log, what] { log.push_back(what); }; };
    // Added in an order unlike the one they run in.
    rt.addFrameListener([&](double) { log.push_back("frame listener"); });
    auto a = rt.stage().newRect(0, 0, 5, 5);
    auto b = rt.stage().newRect(0, 0, 5, 5);
    // Both tweens end within the single frame below. The one lasting 10 is still reported before
    // the one lasting 5, because tweens are processed in the order they were started.
    rt.tweens().to(a, TweenTo{.x = 1.0f}, 10, note("tween started first"));
    rt.tweens().to(b, TweenTo{.x = 1.0f}, 5, note("tween started second"));
    // Timers go by due time first and by creation order only among equals, so this one, made
    // first, fires last.
    rt.timers().after(10, note("timer due at 10"));
    rt.timers().after(5, note("timer due at 5, made first"));
    rt.timers().after(5, note("timer due at 5, made second"));
    rt.post(note("posted"));
    // The outcome enters the same queue as posted notices, so it runs between the two posts around
    // it.
    WorkTicket ticket = rt.startWork();
    ticket.finish(note("outcome of work"));
    rt.post(note("posted after the outcome"));
    rt.input().addTouchListener([&](const TouchEvent&) {
        log.push_back("touch");
        return true;
    });
    rt.input().addKeyListener([&](const KeyEvent&) {
        log.push_back("key");
        return true;
    });
    // Queued input reaches its listeners only when a frame runs.
    rt.input().queueTouch(TouchPhase::Began, 0, 300, 300);
    rt.input().queueKey("menu", KeyPhase::Up);

    // The argument is the clock's new time in milliseconds, about 16.7 here, which is past both
    // timers and both tweens.
    rt.frame(1000.0 / 60);
    EXPECT_EQ(log, (Log{"touch", "key", "posted", "outcome of work", "posted after the outcome",
                        "timer due at 5, made first", "timer due at 5, made second", "timer due at 10",
                        "tween started first", "tween started second", "frame listener"}));
}

TEST(Frame, WhatAFrameAddsOrPostsRunsInTheNextOne) {
    Runtime rt{1};
    Log log;
    // Each stage of the frame posts a notice.
    auto postFrom = [&](const char* where) { rt.post([&log, where] { log.push_back(std::string("notice from ") + where); }); };
    rt.input().addTouchListener([&](const TouchEvent&) {
        log.push_back("touch");
        postFrom("touch");
        return true;
    });
    rt.input().addKeyListener([&](const KeyEvent&) {
        log.push_back("key");
        postFrom("key");
        return true;
    });
    // A notice that posts another must not extend the batch being delivered, or a notice that
    // always reposts itself would keep the frame from ending.
    rt.post([&] {
        log.push_back("notice");
        postFrom("notice");
    });
    rt.timers().after(1, [&] {
        log.push_back("timer");
        postFrom("timer");
    });
    auto r = rt.stage().newRect(500, 500, 5, 5);
    rt.tweens().to(r, TweenTo{.x = 1.0f}, 1, [&] {
        log.push_back("tween");
        postFrom("tween");
    });
    // The listener runs in both frames. The flag limits its post and its addition to the first
    // one.
    bool added = false;
    rt.addFrameListener([&](double) {
        log.push_back("frame listener");
        if (added) return;
        added = true;
        postFrom("frame listener");
        rt.addFrameListener([&](double) { log.push_back("added frame listener"); });
    });
    rt.input().queueTouch(TouchPhase::Began, 0, 10, 10);
    rt.input().queueKey("menu", KeyPhase::Up);

    rt.frame(100);
    // Touch and key run before the notices, yet what they post is absent here. The batch of a
    // frame is therefore settled before its input is handled.
    EXPECT_EQ(log, (Log{"touch", "key", "notice", "timer", "tween", "frame listener"}));
    log.clear();
    rt.frame(200);
    // The waiting notices arrive in the order they were posted, and the added listener runs after
    // the one that added it.
    EXPECT_EQ(log, (Log{"notice from touch", "notice from key", "notice from notice", "notice from timer",
                        "notice from tween", "notice from frame listener", "frame listener",
                        "added frame listener"}));
}

TEST(Frame, AFrameListenerRemovedDuringThePassIsNotCalled) {
    Runtime rt{1};
    Log log;
    // The handles are declared ahead of the listeners because the lambdas capture them by
    // reference and read them only during a frame, when they have been assigned.
    FrameListenerHandle second, self;
    rt.addFrameListener([&](double) {
        log.push_back("first");
        // The second frame repeats this removal with a handle that is already gone, which must
        // have no effect.
        rt.removeFrameListener(second);
    });
    second = rt.addFrameListener([&](double) { log.push_back("second"); });
    self = rt.addFrameListener([&](double) {
        log.push_back("self");
        rt.removeFrameListener(self);
    });
    rt.frame(10);
    rt.frame(20);
    // The first frame logs "first" and "self", and the second only "first". A listener may remove
    // itself while it is being called.
    EXPECT_EQ(log, (Log{"first", "self", "first"}));
}

TEST(Frame, NoticesDeliveredBetweenFramesLeaveTheClockStill) {
    Runtime rt{1};
    Log log;
    // This puts the clock at 100, so the timer below is due at 101 and the tween runs from 100 to
    // 200.
    rt.frame(100);
    uint64_t frames = rt.frameCount();
    rt.timers().after(1, [&] { log.push_back("timer"); });
    rt.addFrameListener([&](double) { log.push_back("frame listener"); });
    auto r = rt.stage().newRect(0, 0, 5, 5);
    rt.tweens().to(r, TweenTo{.x = 50.0f}, 100);
    rt.post([&] {
        log.push_back("arrived");
        rt.post([&] { log.push_back("posted by the notice"); });
    });

    // Only the notices already waiting are delivered. The one posted from inside the batch stays
    // queued for the next frame.
    rt.deliverNotices();
    EXPECT_EQ(log, (Log{"arrived"}));
    EXPECT_DOUBLE_EQ(rt.now(), 100);
    EXPECT_EQ(rt.frameCount(), frames);
    EXPECT_FLOAT_EQ(r->x, 0) << "no tween moved";

    rt.frame(150);
    EXPECT_EQ(log, (Log{"arrived", "posted by the notice", "timer", "frame listener"}));
    // At 150 the tween is halfway through its 100 milliseconds, so x is half of 50.
    EXPECT_FLOAT_EQ(r->x, 25);
}

// ---- work under way off the event thread ----

TEST(Work, ATicketEndsItsWorkOnceWhetherFinishedDroppedOrMoved) {
    auto box = std::make_shared<Mailbox>();
    int outcomes = 0;
    {
        // Constructing a ticket on a mailbox is what registers a piece of work. The pending count
        // then goes from 2 to 1 when c finishes and to 0 when b is destroyed.
        WorkTicket a(box), b(box);
        EXPECT_EQ(box->pending(), 2);
        {
            WorkTicket c(std::move(a));
            EXPECT_EQ(box->pending(), 2) << "moving a ticket is no new work";
            c.finish([&] { ++outcomes; });
            EXPECT_EQ(box->pending(), 1);
            c.finish([&] { outcomes += 10; });  // a second finish does nothing
        }
        EXPECT_EQ(box->pending(), 1) << "neither a finished ticket nor a moved-from one ends other work";
    }  // b goes unfinished
    EXPECT_EQ(box->pending(), 0);
    // A limit of 0 still succeeds, because nothing is pending.
    EXPECT_TRUE(box->waitIdle(0));
    // Finishing only queues the outcome. It runs when the taken notices are called, so outcomes is
    // still 0 before this loop, and would end at 11 had the second finish counted.
    for (auto& n : box->take()) n();
    EXPECT_EQ(outcomes, 1) << "a dropped ticket brings no outcome";
}

TEST(Work, ATicketThatOutlivesItsRuntimeFinishesIntoNothing) {
    auto rt = std::make_unique<Runtime>(1);
    WorkTicket ticket = rt->startWork();
    EXPECT_TRUE(rt->workPending());
    // The runtime goes while the ticket is still open. Finishing afterwards must neither touch the
    // destroyed runtime nor run the outcome on the spot.
    rt.reset();
    int outcomes = 0;
    ticket.finish([&] { ++outcomes; });
    EXPECT_EQ(outcomes, 0);
}

TEST(Work, WaitingForWorkEndsAtOnceWithoutWorkAtItsLimitWithWorkAndWhenTheWorkEnds) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    Runtime rt{1};
    auto start = Clock::now();
    // The limit is ten seconds, so returning within two shows that no wait took place, with ample
    // room for a slow machine.
    EXPECT_TRUE(rt.waitForWork(10000));
    EXPECT_LT(Clock::now() - start, milliseconds(2000)) << "no work: no wait";

    WorkTicket ticket = rt.startWork();
    start = Clock::now();
    // Running into the limit returns false and leaves the work pending. The lower bound of 45
    // allows a little timing slack below the 50 asked for.
    EXPECT_FALSE(rt.waitForWork(50));
    EXPECT_GE(Clock::now() - start, milliseconds(45));
    EXPECT_TRUE(rt.workPending());

    std::thread::id ranOn;
    // The ticket moves into the thread's lambda, which is mutable because finish changes the
    // captured ticket.
    std::thread worker([t = std::move(ticket), &ranOn]() mutable {
        std::this_thread::sleep_for(milliseconds(20));
        t.finish([&ranOn] { ranOn = std::this_thread::get_id(); });
    });
    // The worker needs about 20 milliseconds. The long limit is used up only if the end of the
    // work fails to wake the waiter.
    EXPECT_TRUE(rt.waitForWork(10000));
    // The outcome is queued by the time the wait ends; it runs here, on the
    // event thread, not on the worker.
    rt.deliverNotices();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // The checks before this are EXPECT, not ASSERT: leaving the test early would destroy a
    // joinable thread, which terminates the program.
    worker.join();
    EXPECT_FALSE(rt.workPending());
}

// Any length of wait is taken: without work none of them waits, and with work
// the odd ones (NaN, negative) end at once. The sanitizer build reports a
// length that overflows on its way to the clock's deadline.
TEST(Work, WaitsOfAnyLengthAreTakenWithoutOverflow) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    // 1e17 fits a 64-bit integer as milliseconds, but as nanoseconds it is 1e23, far beyond the
    // limit of about 9.2e18.
    const double lengths[] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(), 1e300,
                              1e17, std::numeric_limits<double>::quiet_NaN(), -1e300};
    Runtime rt{1};
    auto start = Clock::now();
    for (double ms : lengths) EXPECT_TRUE(rt.waitForWork(ms)) << ms;
    EXPECT_LT(Clock::now() - start, milliseconds(2000)) << "no work: no wait";
    // The ticket must stay alive to the end of the test, since dropping it would end the work and
    // make the waits return true. The huge lengths are not tried here because they would really
    // wait.
    WorkTicket ticket = rt.startWork();
    for (double ms : {std::numeric_limits<double>::quiet_NaN(), -1e300, -1.0}) EXPECT_FALSE(rt.waitForWork(ms)) << ms;
    EXPECT_LT(Clock::now() - start, milliseconds(2000)) << "nothing to wait for";
}

}  // namespace
