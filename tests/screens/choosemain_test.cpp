// The mode selection: its six controls and their entrance, a mode opening the
// level selection of that mode, the ways back to the main screen (home, the
// back and menu keys, even mid-wobble), a second tap during the slide, and a
// touch taken away from a control.
#include "screens/choosemain.h"

#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "screens/levelchoose.h"

using namespace eng;

namespace {

// Joins the mode selection to a real level selection, so a test can follow a tap through the slide
// to the screen that comes next. onMode and onHome record their calls in modes, homes and
// tweensAtHome. Tests move time with advance() or step(), and played() hands over the sounds since
// it was last asked.
struct ChooseMainTest : MenuFixture {
    game::ChooseMain choosemain{rt, gameconfig, keysound, particles, effects, promotions};
    game::LevelChoose levelchoose{rt, gameconfig, kit, keysound, promotions};
    std::vector<std::string> modes;  // the codes of the modes onMode was called with
    int homes = 0;
    // Starts at a value no test expects, so a callback that never ran cannot pass for zero running
    // tweens.
    size_t tweensAtHome = 99;  // tweens still running when the main screen was asked for

    void SetUp() override {
        choosemain.onMode = [this](game::Mode mode) {
            modes.push_back(game::modeCode(mode));
            // Opens page 1, coming in from the right.
            levelchoose.show(mode, 1, "right");
        };
        choosemain.onHome = [this] {
            ++homes;
            // Counted inside the callback, because a look after it would not tell whether the
            // wobble had stopped before or after the call.
            tweensAtHome = rt.tweens().running();
        };
        keysTo(choosemain);
    }

    // Fetched on each use, since leaving the screen puts a fresh group in place of the old one.
    Group& screen() { return static_cast<Group&>(*choosemain.root()->child(0)); }
    // Looks a button up by its label and not by its index, because a pressed button moves to the
    // front and changes the order. Returns null when no button carries the label.
    Group* modeButton(const std::string& label) {
        for (auto* g : membersOf<Group>(screen()))
            if (text(*g, label)) return g;
        return nullptr;
    }
    // Shown, and landed after its entrance.
    void showLanded() {
        choosemain.show();
        // Longer than the 650 ms after which the entrance test finds every tween finished.
        advance(700);
        played();
    }
};

// Expected values of this test, a separate type from game::ModeRow, which the last test uses.
struct ModeRow {
    const char* label;
    const char* description;
    const char* balloon;
    float y;
};
// Written out by hand instead of read from game::modeTable(), so an unintended change to that
// table fails a test. The rows are 65 apart: 75, 140, 205, 270, 335.
const ModeRow kModeRows[] = {
    {"Relaxed Mode", "No Timer Special", "candya.png", 75},
    {"Easy", "Easier than usual", "candyb.png", 140},
    {"Medium", "Standard normal mode", "candyc.png", 205},
    {"Hard", "More salt and pepper", "candyd.png", 270},
    {"Expert", "Perception Pattern Incarnate", "candye.png", 335},
};

TEST_F(ChooseMainTest, HoldsTheHomeButtonAndFiveTiltedModeButtonsThatDropInTogether) {
    // No time passes before the checks below, so they see the members at the very start of their
    // entrance.
    choosemain.show();
    std::vector<std::string> sounds = played();
    EXPECT_EQ(count(sounds, "bonus"), 1) << "the snow starts with its chime";
    EXPECT_EQ(count(sounds, "laglag"), 1);

    ASSERT_EQ(screen().numChildren(), 6) << "without a promotion: the home button and five modes";
    auto* home = dynamic_cast<ImageObject*>(screen().child(0));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->file, "homebtn2.png");
    EXPECT_TRUE(home->hasTouchListener());
    EXPECT_FLOAT_EQ(home->width, 43);
    EXPECT_FLOAT_EQ(home->height, 50);
    EXPECT_FLOAT_EQ(home->x, 30);
    EXPECT_FLOAT_EQ(home->y, 30);

    const auto fonts = gameconfig.getfont();
    for (int k = 0; k < 5; ++k) {
        const ModeRow& row = kModeRows[k];
        SCOPED_TRACE(row.label);
        // Child 0 is the home button, so mode k is child k + 1. The dynamic cast gives null for a
        // member of the wrong kind, and the assertion then stops the test before it is used.
        auto* b = dynamic_cast<Group*>(screen().child(k + 1));
        ASSERT_NE(b, nullptr) << "the modes follow the home button in the table's order";
        EXPECT_FLOAT_EQ(b->x, 100);
        EXPECT_FLOAT_EQ(b->y, row.y);
        // The tilt is drawn at random, so only its range can be checked.
        EXPECT_GE(b->rotation, -9);
        EXPECT_LE(b->rotation, 9);
        EXPECT_TRUE(b->hasTouchListener());
        ASSERT_EQ(b->numChildren(), 5);

        auto* plate = dynamic_cast<RectObject*>(b->child(0));
        ASSERT_NE(plate, nullptr);
        EXPECT_FLOAT_EQ(plate->x, 55);
        EXPECT_FLOAT_EQ(plate->y, 20);
        EXPECT_FLOAT_EQ(plate->width, 150);
        EXPECT_FLOAT_EQ(plate->height, 35);
        EXPECT_FLOAT_EQ(plate->fill.color.a, 0.5f);
        EXPECT_FLOAT_EQ(plate->strokeWidth, 1);
        EXPECT_FLOAT_EQ(plate->strokeColor.r, 0.9f);

        auto* label = dynamic_cast<TextObject*>(b->child(1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), row.label);
        EXPECT_TRUE(label->embossed);
        EXPECT_EQ(label->style.font, fonts[0]);
        EXPECT_FLOAT_EQ(label->style.size, 18);
        EXPECT_FLOAT_EQ(label->fill.color.r, 1);
        EXPECT_FLOAT_EQ(label->anchorX, 0) << "placed by its top-left corner";
        EXPECT_FLOAT_EQ(label->anchorY, 0);
        EXPECT_FLOAT_EQ(label->x, 0);
        EXPECT_FLOAT_EQ(label->y, 0);

        auto* description = dynamic_cast<TextObject*>(b->child(2));
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->text(), row.description);
        EXPECT_TRUE(description->embossed);
        EXPECT_EQ(description->style.font, fonts[2]);
        // Size 13 (no measurer here shrinks a long one), its top clear of
        // the label's descenders.
        EXPECT_FLOAT_EQ(description->style.size, 13);
        EXPECT_FLOAT_EQ(description->fill.color.g, 0.9f);
        EXPECT_FLOAT_EQ(description->anchorX, 0);
        EXPECT_FLOAT_EQ(description->x, 10);
        EXPECT_FLOAT_EQ(description->y, 23);

        auto* frame = dynamic_cast<ImageObject*>(b->child(3));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->file, "bigwhitebox.png");
        EXPECT_FLOAT_EQ(frame->width, 160);
        EXPECT_FLOAT_EQ(frame->height, 45);
        EXPECT_FLOAT_EQ(frame->anchorX, 0);
        EXPECT_FLOAT_EQ(frame->x, -22);
        EXPECT_FLOAT_EQ(frame->y, -1);

        auto* balloon = dynamic_cast<ImageObject*>(b->child(4));
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(balloon->file, row.balloon);
        EXPECT_FLOAT_EQ(balloon->width, 40);
        EXPECT_FLOAT_EQ(balloon->anchorX, 0);
        EXPECT_FLOAT_EQ(balloon->x, -55);
        EXPECT_FLOAT_EQ(balloon->y, -3);
    }

    std::vector<float> tilts;
    for (const auto& c : screen().children()) {
        EXPECT_FLOAT_EQ(c->xScale, 3) << "every member starts at three times its size";
        // Kept in child order, which holds until the end of the test because nothing is touched;
        // the landing check pairs them by index.
        tilts.push_back(c->rotation);
    }
    // The scale falls from 3 past its goal to 0.8 before it settles at 1. One common value at 200
    // ms shows that no member starts later than another.
    advance(200);
    for (const auto& c : screen().children()) EXPECT_NEAR(c->xScale, 0.8f, 1e-4) << "all at the same time";
    advance(450);
    for (int i = 0; i < 6; ++i) {
        auto& c = *screen().child(i);
        EXPECT_FLOAT_EQ(c.xScale, 1);
        EXPECT_FLOAT_EQ(c.yScale, 1);
        EXPECT_FLOAT_EQ(c.rotation, tilts[static_cast<size_t>(i)]) << "lands at its own tilt";
    }
    EXPECT_EQ(rt.tweens().running(), 0u);
}

TEST_F(ChooseMainTest, ChoosingHardOpensTheLevelSelectionOfModeFourOnItsFirstPageFromTheRight) {
    showLanded();
    Group* hard = modeButton("Hard");
    ASSERT_NE(hard, nullptr);
    // Taken before the press, so growing cannot shift the point, and the release lands where the
    // press did.
    Vec2 at = centre(*hard);

    press(at);
    EXPECT_FLOAT_EQ(hard->xScale, 1.2f);
    // Hard was child 4, after home, Relaxed, Easy and Medium; index 5 is the last of six, the one
    // drawn on top.
    EXPECT_EQ(screen().child(5), hard) << "the touched control comes to the front";
    EXPECT_TRUE(played().empty()) << "nothing sounds until the touch ends";
    release(at);
    const double released = rt.now();
    EXPECT_FLOAT_EQ(hard->xScale, 1);
    EXPECT_EQ(played(), std::vector<std::string>{"select"});

    advance(200);
    EXPECT_TRUE(modes.empty()) << "the screen slides away first";
    EXPECT_NEAR(screen().x, -240, 1) << "halfway to -480";
    // Goes frame by frame to catch the moment the callback comes, which one long advance() would
    // blur. The limit of 30 ends the loop if it never comes.
    for (int i = 0; i < 30 && modes.empty(); ++i) step();
    ASSERT_EQ(modes, std::vector<std::string>{"4"});
    EXPECT_GE(rt.now() - released, 400 - 1e-6) << "once the 400 ms slide is over";
    // Together with the line above this allows one frame only: the first at or after 400 ms.
    EXPECT_LT(rt.now() - released, 400 + Runtime::kFrameMs);
    EXPECT_EQ(screen().numChildren(), 0) << "freed before the level selection came";

    // The level selection of "Hard", page 1, just placed off to the right.
    auto& page = static_cast<Group&>(*levelchoose.root()->child(0));
    auto& frame = static_cast<Group&>(*levelchoose.root()->child(1));
    EXPECT_FLOAT_EQ(page.x, 320);
    EXPECT_NE(text(frame, "Hard Mode : Choose level box."), nullptr);
    EXPECT_NE(text(frame, "1"), nullptr);
    EXPECT_NE(image(frame, "rightarrow.png"), nullptr);
    // Page 1 has no page before it, so only the right arrow is there.
    EXPECT_EQ(image(frame, "leftarrow.png"), nullptr);
    EXPECT_EQ(page.numChildren(), 25);
}

// Home, or the back or menu key even while the buttons still wobble: the
// screen slides away and the main screen is asked for once, with the wobble
// stopped by then.
TEST_F(ChooseMainTest, HomeAndTheBackAndMenuKeysLeaveForTheMainScreenEvenMidWobble) {
    // The three ways run in one fixture, so the count and the unhandled key flag are reset on each
    // turn.
    for (std::string way : {"home", "back", "menu"}) {
        SCOPED_TRACE(way);
        homes = 0;
        rt.input().clearBackUnhandled();
        choosemain.show();
        // Well inside the entrance, so its tweens are still running when the player leaves.
        advance(100);
        ASSERT_GT(rt.tweens().running(), 0u) << "still wobbling";
        played();
        if (way == "home") {
            tap(centre(*screen().child(0)));
            EXPECT_EQ(count(played(), "select"), 1);
        } else {
            key(way);
            EXPECT_FALSE(rt.input().backUnhandled()) << "the key counts as handled";
            EXPECT_TRUE(played().empty()) << "a key makes no click";
        }
        // 380 ms is short of the 400 ms slide; the next 40 take the clock to 420, past its end.
        advance(380);
        EXPECT_EQ(homes, 0);
        advance(40);
        EXPECT_EQ(homes, 1);
        EXPECT_EQ(tweensAtHome, 0u) << "free cancelled the wobble before the main screen came";
        EXPECT_EQ(screen().numChildren(), 0);
        EXPECT_FLOAT_EQ(screen().x, 0) << "a fresh group waits for the next show";
        EXPECT_TRUE(modes.empty());

        // Once left, the keys are not the screen's any more.
        key("back");
        advance(500);
        // Here the flag must be set: the key reached no screen that took it.
        EXPECT_TRUE(rt.input().backUnhandled());
        EXPECT_EQ(homes, 1);
    }
}

TEST_F(ChooseMainTest, OnlyTheReleaseOfBackOrMenuIsHandled) {
    showLanded();
    // Calls onKey() directly to see its return value, where false means the key was not taken.
    EXPECT_FALSE(choosemain.onKey({"back", KeyPhase::Down}));
    EXPECT_FALSE(choosemain.onKey({"menu", KeyPhase::Down}));
    EXPECT_FALSE(choosemain.onKey({"search", KeyPhase::Up}));
    // Longer than a slide, so a departure wrongly started by one of these keys would show in the
    // checks below.
    advance(500);
    EXPECT_EQ(homes, 0);
    EXPECT_EQ(screen().numChildren(), 6);
    EXPECT_FLOAT_EQ(screen().x, 0);
}

TEST_F(ChooseMainTest, ASecondModeTappedDuringTheSlideChangesNothing) {
    showLanded();
    Group* hard = modeButton("Hard");
    Group* easy = modeButton("Easy");
    ASSERT_TRUE(hard && easy);
    tap(centre(*hard));
    // Early in the slide: at an even pace 480 in 400 ms is 1.2 per ms, so the screen has moved
    // about 72.
    advance(60);

    // Easy is still on the screen as it slides; the player taps it.
    Vec2 at = centre(*easy);
    // Checks the setup, not the screen: with its centre off the left edge, Easy could not be
    // tapped and the test would prove nothing.
    ASSERT_GT(at.x, 0);
    press(at);
    EXPECT_FLOAT_EQ(easy->xScale, 1.2f) << "the tap reached Easy";
    release(at);
    // The second tap still sounds like any other; what it must not do is start another departure.
    EXPECT_EQ(count(played(), "select"), 2);

    // Enough for a second slide begun during the first to run to its end and call onMode again.
    advance(1000);
    EXPECT_EQ(modes, std::vector<std::string>{"4"}) << "one level selection, for the first mode tapped";
    auto& frame = static_cast<Group&>(*levelchoose.root()->child(1));
    EXPECT_NE(text(frame, "Hard Mode : Choose level box."), nullptr);
    EXPECT_EQ(screen().numChildren(), 0);
    EXPECT_FLOAT_EQ(screen().x, 0) << "the second slide did not go on with the fresh group";
}

TEST_F(ChooseMainTest, ShowingAgainStartsFromAnEmptyScreenWithNewTilts) {
    choosemain.show();
    std::vector<float> first;
    for (const auto& c : screen().children()) first.push_back(c->rotation);
    // Still mid-entrance, so the second show has to clear members that are moving. Six members
    // afterwards, not twelve, shows that it did.
    advance(300);
    choosemain.show();
    ASSERT_EQ(screen().numChildren(), 6);
    std::vector<float> second;
    for (const auto& c : screen().children()) second.push_back(c->rotation);
    // The whole lists are compared, because a single tilt may well come out the same twice.
    EXPECT_NE(first, second) << "tilts are drawn anew";
    advance(700);
    for (const auto& c : screen().children()) EXPECT_FLOAT_EQ(c->xScale, 1);

    tap(centre(*modeButton("Expert")));
    advance(500);
    EXPECT_EQ(modes, std::vector<std::string>{"5"});
}

TEST_F(ChooseMainTest, ATouchTakenAwayFromAControlShrinksItBackAndDoesNothing) {
    showLanded();
    Group* medium = modeButton("Medium");
    ASSERT_NE(medium, nullptr);
    press(centre(*medium));
    ASSERT_FLOAT_EQ(medium->xScale, 1.2f);
    // Ends the touch without a release. The button must shrink as it does on a release, but
    // neither sound nor slide may follow.
    rt.input().cancelTouches(rt.now());
    EXPECT_FLOAT_EQ(medium->xScale, 1);
    // 200 ms more than a slide takes, so a mode chosen by mistake would have been reported by now.
    advance(600);
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(modes.empty());
    EXPECT_FLOAT_EQ(screen().x, 0);

    tap(centre(*medium));
    advance(500);
    EXPECT_EQ(modes, std::vector<std::string>{"3"}) << "the next tap works";
}

}  // namespace

// The modes' table is what both menus show: each row a button in its place
// with its plate, caption and balloon, that opens the level selection of
// that mode (by its code, as the progress file keys it) under its title.
TEST_F(ChooseMainTest, EachRowOfTheModeTableIsAButtonThatOpensTheLevelSelectionOfItsMode) {
    const auto& table = game::modeTable();
    for (size_t k = 0; k < table.size(); ++k) {
        const game::ModeRow& row = table[k];
        SCOPED_TRACE(row.code);
        modes.clear();
        // Shown anew on each turn, because choosing a mode leaves the screen empty.
        showLanded();
        auto* b = dynamic_cast<Group*>(screen().child(static_cast<int>(k) + 1));
        ASSERT_NE(b, nullptr);
        // Children 1, 2 and 4 are the label, the description and the balloon; the plate's
        // rectangle and the frame at 0 and 3 do not depend on the row.
        EXPECT_EQ(static_cast<TextObject*>(b->child(1))->text(), row.plate);
        EXPECT_EQ(static_cast<TextObject*>(b->child(2))->text(), row.caption);
        EXPECT_EQ(static_cast<ImageObject*>(b->child(4))->file, row.balloon);

        tap(centre(*b));
        for (int i = 0; i < 40 && modes.empty(); ++i) step();
        ASSERT_EQ(modes, std::vector<std::string>{row.code});
        EXPECT_EQ(levelchoose.mode(), row.mode);
        auto& frame = static_cast<Group&>(*levelchoose.root()->child(1));
        // For the Hard row this gives "Hard Mode : Choose level box.", the title the earlier test
        // spells out.
        EXPECT_NE(text(frame, std::string(row.pageTitle) + " Mode : Choose level box."), nullptr);
        // Freed on each turn, so a title found on the next one cannot be left over from this mode.
        levelchoose.free();
        played();
    }
}
