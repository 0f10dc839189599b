// Tween sequences: a run written in order moves its objects frame by frame
// and calls back exactly as the same run written as nested completions, its
// actions come where they stand, and it stops with its list or its objects.
#include "engine/tween_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime.h"

using namespace eng;

namespace {

struct SequenceFixture : ::testing::Test {
    Runtime rt{3};
    TweenList list{rt.tweens()};
    long frame = 0;
    std::vector<std::string> log;

    void step() {
        ++frame;
        rt.frame(frame * Runtime::kFrameMs);
    }
    void advance(double ms) {
        double end = rt.now() + ms;
        while ((frame + 1) * Runtime::kFrameMs <= end + 1e-9) step();
    }
    std::function<void()> note(std::string what) {
        return [this, what] { log.push_back(what + " at " + std::to_string(frame)); };
    }
};

// The same three-step run, once in order and once as the nested completions
// the screens used to write, side by side on twin objects, with a plain
// tween beside them whose completion falls in the same frames. Lengths that
// are not whole frames make each step start late by a part of a frame, so
// the two must start every step in the same frame to stay together.
TEST_F(SequenceFixture, RunsFrameForFrameAsNestedCompletionsDo) {
    auto a = rt.stage().newRect(0, 0, 5, 5);
    auto b = rt.stage().newRect(0, 0, 5, 5);
    auto other = rt.stage().newRect(0, 0, 5, 5);
    const TweenTo first{.x = 100.0f, .alpha = 0.5f}, second{.x = 40.0f, .rotation = 90.0f},
        third{.xScale = 2.0f, .yScale = 2.0f};

    auto l = list.weak();
    TweenManager& tw = rt.tweens();
    list.add(tw.to(b, first, 110, [&, l] {
        log.push_back("nested step 1 at " + std::to_string(frame));
        l.add(tw.to(b, second, 95, [&, l] {
            l.add(tw.to(b, third, 50, [&] { log.push_back("nested done at " + std::to_string(frame)); }));
        }));
    }));
    TweenSequence(list)
        .to(a, first, 110)
        .then(note("sequence step 1"))
        .to(a, second, 95)
        .to(a, third, 50)
        .then(note("sequence done"))
        .start();
    list.add(tw.to(other, TweenTo{.y = 10.0f}, 110, note("beside")));

    for (int f = 0; f < 30; ++f) {
        step();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(a->x, b->x);
        EXPECT_EQ(a->rotation, b->rotation);
        EXPECT_EQ(a->xScale, b->xScale);
        EXPECT_EQ(a->alpha, b->alpha);
    }
    EXPECT_FLOAT_EQ(a->x, 40);
    EXPECT_FLOAT_EQ(a->xScale, 2);
    // Completions in the order the tweens were started: the nested run
    // first, then the sequence, then the one started after both.
    EXPECT_EQ(log, (std::vector<std::string>{"nested step 1 at 7", "sequence step 1 at 7", "beside at 7",
                                             "nested done at 16", "sequence done at 16"}));
}

// An action first runs at start; actions side by side run in order, between
// the tweens around them; a sequence without tweens runs all at once.
TEST_F(SequenceFixture, ActionsRunWhereTheyStand) {
    auto r = rt.stage().newRect(0, 0, 5, 5);
    TweenSequence(list)
        .then(note("first"))
        .to(r, TweenTo{.x = 10.0f}, 100)
        .then(note("second"))
        .then([&] { log.push_back("x " + std::to_string(static_cast<int>(r->x))); })
        .to(r, TweenTo{.x = 20.0f}, 0)
        .then(note("third"))
        .start();
    EXPECT_EQ(log, std::vector<std::string>{"first at 0"});
    advance(200);
    EXPECT_EQ(log, (std::vector<std::string>{"first at 0", "second at 6", "x 10", "third at 7"}));

    log.clear();
    TweenSequence(list).then(note("alone")).then(note("and after")).start();
    EXPECT_EQ(log, (std::vector<std::string>{"alone at 12", "and after at 12"}));
}

// The run stops where it stands when its list is cancelled or destroyed, or
// when the object of the tween under way or of the next one has gone; nothing
// after it happens, and the other runs go on.
TEST_F(SequenceFixture, StopsWithItsListOrItsObjects) {
    using Cut = std::function<void(std::unique_ptr<TweenList>&, Ref<RectObject>&, Ref<RectObject>&)>;
    struct Case {
        const char* what;
        Cut cut;
        bool reachesBetween;  // the first tween had finished
    } cases[] = {
        {"the list cancelled", [](auto& l, auto&, auto&) { l->cancelAll(); }, false},
        {"the list destroyed", [](auto& l, auto&, auto&) { l.reset(); }, false},
        {"the object under way removed", [](auto&, auto& a, auto&) { a->removeSelf(); }, false},
        {"the next object removed", [](auto&, auto&, auto& b) { b->removeSelf(); }, true},
        {"the next object released",
         [](auto&, auto&, auto& b) {
             b->removeSelf();
             b.reset();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt2{3};
        auto own = std::make_unique<TweenList>(rt2.tweens());
        TweenList others{rt2.tweens()};
        auto a = rt2.stage().newRect(0, 0, 5, 5);
        auto b = rt2.stage().newRect(0, 0, 5, 5);
        auto beside = rt2.stage().newRect(0, 0, 5, 5);
        std::vector<std::string> seen;
        TweenSequence(*own)
            .to(a, TweenTo{.x = 50.0f}, 100)
            .then([&] { seen.push_back("between"); })
            .to(b, TweenTo{.x = 50.0f}, 100)
            .then([&] { seen.push_back("done"); })
            .start();
        TweenSequence(others).to(beside, TweenTo{.x = 50.0f}, 300).then([&] { seen.push_back("other"); }).start();
        double t = 0;
        for (int f = 0; f < 3; ++f) rt2.frame(t += Runtime::kFrameMs);
        c.cut(own, a, b);
        for (int f = 0; f < 30; ++f) rt2.frame(t += Runtime::kFrameMs);
        if (c.reachesBetween)
            EXPECT_EQ(seen, (std::vector<std::string>{"between", "other"}));
        else
            EXPECT_EQ(seen, std::vector<std::string>{"other"});
        if (b) EXPECT_FLOAT_EQ(b->x, 0) << "the second tween never moved its object";
        EXPECT_FLOAT_EQ(beside->x, 50);
        EXPECT_EQ(rt2.tweens().running(), 0u);
    }
}

}  // namespace
