// droppov: every child thrown in from three times its size, wobbling, and
// landing at its size and rotation 625 ms later.
#include "effects/effects.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

struct DroppovFixture : ::testing::Test {
    Runtime rt{9};
    game::Effects effects{rt};
    TweenList list{rt.tweens()};
    Ref<Group> group = rt.stage().newGroup();
    double now = 0;
    void runTo(double ms) {
        while (now + Runtime::kFrameMs <= ms + 1e-9) rt.frame(now += Runtime::kFrameMs);
    }
};

TEST_F(DroppovFixture, ChildrenLandAtTheirSizeAndRotationAfter625ms) {
    auto a = group->newRect(10, 10, 5, 5);
    a->rotation = 30;
    auto b = group->newRect(50, 60, 5, 5);
    auto turned = group->newRect(0, 0, 5, 5);
    turned->rotation = 30;
    effects.droppov(group, list);
    EXPECT_FLOAT_EQ(a->xScale, 3);
    turned->rotation = 45;  // turned after the call: it still lands at the rotation it had then
    auto late = group->newRect(0, 0, 5, 5);  // added after the call: no part in it
    runTo(200);
    EXPECT_NEAR(a->xScale, 0.8f, 1e-4);
    EXPECT_FLOAT_EQ(a->rotation, 30) << "the first step does not turn";
    runTo(610);
    EXPECT_GT(list.size(), 5u) << "every step's tween goes into the caller's list";
    runTo(640);
    for (const auto& o : {a, b}) {
        EXPECT_FLOAT_EQ(o->xScale, 1);
        EXPECT_FLOAT_EQ(o->yScale, 1);
    }
    EXPECT_FLOAT_EQ(a->rotation, 30);
    EXPECT_FLOAT_EQ(b->rotation, 0);
    EXPECT_FLOAT_EQ(turned->rotation, 30);
    EXPECT_FLOAT_EQ(a->x, 10) << "positions are not touched";
    EXPECT_FLOAT_EQ(late->xScale, 1);
    EXPECT_EQ(rt.tweens().running(), 0u);
}

TEST_F(DroppovFixture, AnEmptyGroupStartsNothingAndACancelStopsWhereItStands) {
    effects.droppov(group, list);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(rt.tweens().running(), 0u);

    auto a = group->newRect(0, 0, 5, 5);
    effects.droppov(group, list);
    runTo(300);  // in the second step: enlarged again and turning
    float scale = a->xScale;
    list.cancelAll();
    runTo(1000);
    EXPECT_FLOAT_EQ(a->xScale, scale);
    EXPECT_GT(a->xScale, 0.8f);
    EXPECT_LT(a->xScale, 1.2f);
}

}  // namespace
