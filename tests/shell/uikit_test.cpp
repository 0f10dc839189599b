// The UI kit: the pop, the drop with its bounce, the temporary pop, the
// shake and the logo's sway, run on the engine clock frame by frame; what
// runs on the kit's own lists goes with the kit.
#include "shell/uikit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace game;
using namespace eng;

namespace {

struct KitFixture : ::testing::Test {
    Runtime rt{4};
    UiKit kit{rt};
    TweenList list{rt.tweens()};
    long frame = 0;
    void runTo(double ms) {
        while ((frame + 1) * 1000.0 / 60 <= ms + 1e-9) {
            ++frame;
            rt.frame(frame * 1000.0 / 60);
        }
    }
};

TEST_F(KitFixture, PopdotEndsAtFullSizeAndOpacityAndRunsItsAction) {
    auto r = rt.stage().newRect(0, 0, 10, 10);
    r->alpha = 0.01f;
    bool ran = false;
    kit.popdot(list, r, false, [&] { ran = true; });
    EXPECT_FLOAT_EQ(r->xScale, 0.01f);
    EXPECT_FLOAT_EQ(r->alpha, 1);
    runTo(200);
    EXPECT_FLOAT_EQ(r->xScale, 1.5f);
    runTo(400);
    EXPECT_FLOAT_EQ(r->yScale, 1.0f);
    EXPECT_TRUE(ran);
}

TEST_F(KitFixture, PopdownPassesItsMarksAndLandsAfter550ms) {
    auto r = rt.stage().newRect(0, 240, 10, 10);
    kit.popdown(list, r);
    EXPECT_FLOAT_EQ(r->y, -400);
    EXPECT_EQ(r->props.num("origy"), 240);
    runTo(300);
    EXPECT_FLOAT_EQ(r->y, 270);
    runTo(400);
    EXPECT_FLOAT_EQ(r->y, 210);
    runTo(550);
    EXPECT_FLOAT_EQ(r->y, 240);
}

TEST_F(KitFixture, PopGroupTempHoldsFadesAndEmptiesOrStaysWithHoldZero) {
    auto kept = rt.stage().newGroup();
    kept->newRect(0, 0, 5, 5);
    auto temp = rt.stage().newGroup();
    temp->newRect(0, 0, 5, 5);
    temp->y = 100;
    int actions = 0;
    kit.popGroupTemp(kept, 0, [&] { ++actions; });
    kit.popGroupTemp(temp, 1000, [&] { ++actions; }, 1);
    runTo(300);
    EXPECT_EQ(actions, 2) << "the action runs as the hold begins";
    EXPECT_FLOAT_EQ(temp->xScale, 1);
    runTo(300 + 1300);
    EXPECT_FLOAT_EQ(temp->y, 0) << "style 1 drifts to the top while held";
    runTo(300 + 1300 + 550);
    EXPECT_EQ(temp->numChildren(), 0);
    EXPECT_TRUE(temp->isAlive()) << "the group itself stays";
    runTo(10000);
    EXPECT_EQ(kept->numChildren(), 1);
    EXPECT_FLOAT_EQ(kept->alpha, 1);
}

TEST_F(KitFixture, ShakeReturnsExactlyHomeAfterElevenSteps) {
    auto r = rt.stage().newRect(50, 60, 10, 10);
    kit.shakeit(list, r, 10, 50);
    bool moved = false;
    for (int t = 50; t <= 500; t += 50) {
        runTo(t);
        moved |= r->x != 50 || r->y != 60;
        EXPECT_LE(std::abs(r->x - 50), 9);
        EXPECT_LE(std::abs(r->y - 60), 9);
    }
    EXPECT_TRUE(moved);
    runTo(550);
    EXPECT_FLOAT_EQ(r->x, 50);
    EXPECT_FLOAT_EQ(r->y, 60);
    EXPECT_EQ(rt.tweens().running(), 0u);
}

TEST_F(KitFixture, SwayReachesFortyThenMinusFortyAndPausesWithTheTimer) {
    auto logo = rt.stage().newGroup();
    for (int i = 0; i < 32; ++i) logo->newRect(0, 0, 1, 1);
    kit.initdancefruit(logo);
    // One tick a frame: 40 ticks to +40, 80 more to -40.
    runTo(40 * 1000.0 / 60);
    EXPECT_EQ(kit.danceAngle(), 40);
    EXPECT_FLOAT_EQ(logo->child(26)->rotation, 40);
    EXPECT_FLOAT_EQ(logo->child(31)->rotation, 40);
    EXPECT_FLOAT_EQ(logo->child(25)->rotation, 0) << "only members 27 to 32 sway";
    runTo(120 * 1000.0 / 60);
    EXPECT_EQ(kit.danceAngle(), -40);
    kit.dancepause();
    runTo(200 * 1000.0 / 60);
    EXPECT_EQ(kit.danceAngle(), -40);
    kit.danceresume();
    runTo(240 * 1000.0 / 60);
    EXPECT_EQ(kit.danceAngle(), 0);
}

// Every visit of the main screen starts the sway again: it restarts, it
// never runs twice as fast, and the pause holds the one sway there is.
TEST_F(KitFixture, AStartedSwayReplacesTheOneBefore) {
    auto logo = rt.stage().newGroup();
    for (int i = 0; i < 32; ++i) logo->newRect(0, 0, 1, 1);
    kit.initdancefruit(logo);
    runTo(10 * 1000.0 / 60);
    kit.initdancefruit(logo);
    size_t timers = rt.timers().active();
    kit.initdancefruit(logo);
    EXPECT_EQ(rt.timers().active(), timers);
    runTo(30 * 1000.0 / 60);
    EXPECT_EQ(kit.danceAngle(), 20) << "one degree a tick, from the last start";
    kit.dancepause();
    runTo(60 * 1000.0 / 60);
    EXPECT_EQ(kit.danceAngle(), 20);
}

// A temporary pop and the sway run on the kit's own lists: once the kit has
// gone, neither touches its group again nor calls back.
TEST_F(KitFixture, WhatRunsOnTheKitsOwnListsGoesWithIt) {
    auto own = std::make_unique<UiKit>(rt);
    auto temp = rt.stage().newGroup();
    temp->newRect(0, 0, 5, 5);
    auto logo = rt.stage().newGroup();
    for (int i = 0; i < 32; ++i) logo->newRect(0, 0, 1, 1);
    int actions = 0;
    own->popGroupTemp(temp, 1000, [&] { ++actions; });
    own->initdancefruit(logo);
    runTo(100);
    const float scale = temp->xScale;
    const float turn = logo->child(26)->rotation;
    ASSERT_NE(turn, 0);
    own.reset();
    runTo(5000);
    EXPECT_EQ(actions, 0);
    EXPECT_FLOAT_EQ(temp->xScale, scale);
    EXPECT_EQ(temp->numChildren(), 1);
    EXPECT_FLOAT_EQ(logo->child(26)->rotation, turn);
    EXPECT_EQ(rt.tweens().running(), 0u);
    EXPECT_EQ(rt.timers().active(), 0u);
}

}  // namespace
