// The heads-up display: where the boxes' values stand, first as the level
// builds them and then as play rewrites them.
#include <gtest/gtest.h>

#include "../board/level_fixture.h"

using namespace game;

namespace {

// Dragging cell 8 (column 2, row 3: "b") right makes a run of three "b".
const std::vector<std::string> kBoard = {
    "a c d e a",
    "c d e a c",
    "a b d b b",
    "d e a c d",
    "e a c d e",
};

// Texts 8 units a character wide and one and a half times their size high, so
// that a centre and a top edge tell apart (a value of size 16 is 24 high).
struct BlockLetters : eng::TextMeasurer {
    eng::Vec2 measure(const std::string& text, const eng::TextStyle& style) override {
        return {8.0f * static_cast<float>(text.size()), 1.5f * style.size};
    }
};

struct HudFixture : LevelFixture {
    BlockLetters letters;
    void SetUp() override {
        LevelFixture::SetUp();
        rt.stage().textMeasurer = &letters;
    }
    void TearDown() override {
        level.reset();
        rt.stage().textMeasurer = nullptr;
    }
};

// A box is a group of a rectangle, the value, a band and the caption.
eng::Bounds valueBounds(const Level& level, Level::Layer box) {
    auto layer = level.layer(box);
    EXPECT_EQ(layer->numChildren(), 1);
    auto* group = static_cast<eng::Group*>(layer->child(0));
    auto* value = group->child(1);
    EXPECT_EQ(value->kind(), eng::Kind::Text);
    return value->contentBounds();
}

// Each value is first centred at (0, 5) of its box, but the time, whose left
// and top edges stand at (0, -4). The score's later values, written by the
// ticker, stand with their top edge at -4, where the first one's was (a
// value of size 13 is 19.5 high here).
TEST_F(HudFixture, BoxValuesStandWhereTheHudPutsThemFirstAndLater) {
    startDrawn(kBoard, 10, 60, 100000);
    struct Centre {
        const char* box;
        Level::Layer layer;
        float x, y;
    } centred[] = {
        {"score at (50, 38)", Level::ScoreBox, 50, 43},
        {"moves at (152, 45)", Level::MovesBox, 152, 50},
        {"target at (152, 75)", Level::TargetBox, 152, 80},
    };
    for (const auto& c : centred) {
        eng::Bounds b = valueBounds(*level, c.layer);
        EXPECT_FLOAT_EQ(b.centre().x, c.x) << c.box;
        EXPECT_FLOAT_EQ(b.centre().y, c.y) << c.box;
    }
    eng::Bounds time = valueBounds(*level, Level::TimeBox);
    EXPECT_FLOAT_EQ(time.xMin, 152) << "the time at (152, 15)";
    EXPECT_FLOAT_EQ(time.yMin, 11);

    drag(8, "right");
    ASSERT_TRUE(settle());
    advance(1000);  // the ticker catches up with the award
    ASSERT_EQ(level->readout().hud["score"], "150");
    eng::Bounds score = valueBounds(*level, Level::ScoreBox);
    EXPECT_FLOAT_EQ(score.yMin, 34) << "38 - 4";
    EXPECT_FLOAT_EQ(score.yMax, 53.5);
    EXPECT_FLOAT_EQ(score.centre().x, 50);
}

// The objectives panel lies over the options button: a touch that lands
// anywhere on the panel reaches nothing below it, neither to open the menu
// nor to press the button. Once the panel has gone the button works.
TEST_F(HudFixture, TheObjectivesPanelTakesEveryTouchThatLandsOnIt) {
    int asked = 0;
    level->onOptions = [&](const eng::Ref<eng::Group>&) { ++asked; };
    startDrawn(kBoard, 10, -1, 100000, false);
    advance(600);  // the panel has dropped in
    ASSERT_TRUE(level->readout().objectivesOpen);
    eng::DisplayObject* button = level->layer(Level::OptionsButton)->child(0);
    ASSERT_NE(button, nullptr);
    struct {
        const char* name;
        float x1, y1, x2, y2;
    } touches[] = {
        {"a tap where the button lies", 50, 70, 50, 70},
        {"a drag that begins there", 50, 70, 200, 300},
        {"a drag over the panel that ends there", 160, 240, 50, 70},
        {"a tap on the panel's edge over the button", 12, 60, 12, 60},
    };
    for (const auto& t : touches) {
        SCOPED_TRACE(t.name);
        rt.input().queueTouch(eng::TouchPhase::Began, 0, t.x1, t.y1);
        step();
        EXPECT_FLOAT_EQ(button->xScale, 1) << "the button under the panel is not pressed";
        rt.input().queueTouch(eng::TouchPhase::Moved, 0, t.x2, t.y2);
        rt.input().queueTouch(eng::TouchPhase::Ended, 0, t.x2, t.y2);
        step();
        EXPECT_EQ(asked, 0);
    }
    EXPECT_TRUE(level->readout().objectivesOpen);

    closeObjectives();
    touch(50, 70, 50, 70);
    EXPECT_EQ(asked, 1);
}

}  // namespace
