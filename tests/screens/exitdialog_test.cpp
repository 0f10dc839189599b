// The quit confirmation: its look and place once popped in, the random
// message under a fixed title line, the back key that opens and closes it
// with the main screen behind, and its two answers (the modal lock is
// the navigator's: tests/app/navigator_test.cpp).
#include "screens/exitdialog.h"

#include <set>

#include "menu_fixture.h"
#include "screens/mainscreen.h"

using namespace game;
using namespace eng;

namespace {

// Used in two ways: a shown message is looked up in the set, and the messages collected over 24
// seeds must equal the whole set. A message added to the dialog therefore has to be added here
// too.
const std::set<std::string> kMessages = {"Oh! Come on quit already ?", "Are you sure ?"};

// The base fixture is built before the dialog and destroyed after it, so rt, gameconfig, kit and
// keysound outlive the dialog that is given them.
struct ExitDialogTest : MenuFixture {
    ExitDialog dialog{rt, gameconfig, kit, keysound};
    int closed = 0, quits = 0;

    ExitDialogTest() {
        dialog.onClosed = [this] { ++closed; };
        dialog.onQuit = [this] { ++quits; };
    }
    // The message line: the text at (160, 210).
    std::string message() {
        // The message is found by its place because its words vary from one opening to the next.
        // Exact comparison works here since 160 and 210 are whole numbers that a float holds
        // exactly.
        for (auto* t : membersOf<TextObject>(*dialog.box()))
            if (t->x == 160 && t->y == 210) return t->text();
        return "";
    }
    std::string title() {
        for (auto* t : membersOf<TextObject>(*dialog.box()))
            if (t->x == 160 && t->y == 235) return t->text();
        return "";
    }
};

TEST_F(ExitDialogTest, PopsOutOfTheCornerIntoItsPlace) {
    dialog.show();
    // Read before any time passes, so this is the starting scale. The pop then overshoots to 1.2
    // at 150 ms and is back at 1 by 350 ms (150 + 200).
    EXPECT_NEAR(dialog.box()->xScale, 0.01f, 1e-6);
    advance(150);
    EXPECT_NEAR(dialog.box()->xScale, 1.2f, 1e-3);
    advance(200);
    EXPECT_FLOAT_EQ(dialog.box()->xScale, 1);
    advance(2000);
    EXPECT_FLOAT_EQ(dialog.box()->xScale, 1) << "a hold of 0: it stays";
    EXPECT_FLOAT_EQ(dialog.box()->alpha, 1);

    // The first row takes whichever message was drawn for this opening; the other three texts are
    // fixed. The places are checked after the pop has ended, because localToContent takes the
    // scale of the box into account.
    struct Case {
        std::string text;
        float x, y, size;
    } cases[] = {{message(), 160, 210, 14},
                 {"Quit Fizzlum Quirk ?", 160, 235, 12},
                 {"[ Quit Please ]", 100, 285, 14},
                 {"[ No ]", 250, 285, 14}};
    EXPECT_EQ(kMessages.count(cases[0].text), 1u);
    for (const auto& c : cases) {
        auto* t = text(*dialog.box(), c.text);
        ASSERT_TRUE(t) << c.text;
        Vec2 at = t->localToContent(0, 0);
        EXPECT_FLOAT_EQ(at.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.text;
        EXPECT_FLOAT_EQ(t->style.size, c.size) << c.text;
        EXPECT_EQ(t->style.font, "Architects Daughter") << c.text;
        // With channels of at most 1, a sum of 3 means that red, green and blue are all full.
        EXPECT_EQ(t->fill.color.r + t->fill.color.g + t->fill.color.b, 3) << c.text << " is white";
    }

    auto rects = membersOf<RectObject>(*dialog.box());
    ASSERT_EQ(rects.size(), 1u);
    const RectObject& panel = *rects[0];
    EXPECT_EQ(panel.x, 160);
    EXPECT_EQ(panel.y, 240);
    EXPECT_EQ(panel.width, 280);
    EXPECT_EQ(panel.height, 150);
    EXPECT_TRUE(panel.fill.gradient);
    EXPECT_EQ(panel.fill.direction, GradientDirection::Down);
    EXPECT_FLOAT_EQ(panel.fill.color.r, 0.58f);
    EXPECT_FLOAT_EQ(panel.fill.color2.r, 0);
    EXPECT_FLOAT_EQ(panel.strokeWidth, 1);
    EXPECT_FLOAT_EQ(panel.strokeColor.g, 0.41f);
    EXPECT_EQ(dialog.box()->child(0), &panel) << "the panel lies under the texts";

    auto lines = membersOf<LineObject>(*dialog.box());
    ASSERT_EQ(lines.size(), 1u);
    const LineObject& line = *lines[0];
    ASSERT_EQ(line.points.size(), 2u);
    // The points are relative to the line object, so they are converted before being compared with
    // screen places. The rule runs from x 30 to 290 at y 260, between the title at 235 and the
    // answers at 285.
    Vec2 from = line.localToContent(line.points[0].x, line.points[0].y);
    Vec2 to = line.localToContent(line.points[1].x, line.points[1].y);
    EXPECT_FLOAT_EQ(from.x, 30);
    EXPECT_FLOAT_EQ(from.y, 260);
    EXPECT_FLOAT_EQ(to.x, 290);
    EXPECT_FLOAT_EQ(to.y, 260);
    EXPECT_FLOAT_EQ(lines[0]->strokeColor.b, 0.39f);
}

TEST_F(ExitDialogTest, MessageChangesBetweenOpeningsTitleNever) {
    std::set<std::string> seen;
    // Seeding before show() fixes the draw for that opening, so the test gives the same result on
    // each run. 24 seeds leave room for both messages to turn up.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        rt.random().seed(seed);
        dialog.show();
        seen.insert(message());
        EXPECT_EQ(title(), "Quit Fizzlum Quirk ?") << "seed " << seed;
    }
    EXPECT_EQ(seen, kMessages);

    // The config is changed in place, and the dialog is shown again because the title is put
    // together when it opens.
    gameconfig.getAppConfig().title = "Other Name";
    dialog.show();
    EXPECT_EQ(title(), "Quit Other Name ?") << "the title line comes from the app config";
}

TEST_F(ExitDialogTest, ShowingTwiceLeavesOneDialog) {
    dialog.show();
    // The second show() comes 100 ms into the first pop, well before its end at 350 ms, so the two
    // openings overlap.
    advance(100);
    dialog.show();
    advance(400);
    EXPECT_EQ(dialog.root()->numChildren(), 1);
    // Six children are one panel, one line and four texts. Leftovers of the first opening would
    // raise the number.
    EXPECT_EQ(dialog.box()->numChildren(), 6);
    EXPECT_EQ(membersOf<RectObject>(*dialog.box()).size(), 1u);
    EXPECT_FLOAT_EQ(dialog.box()->xScale, 1) << "the second pop ends in place too";
    EXPECT_EQ(closed, 0);
}

// Keys reach the window in front only, as the app's navigator passes them:
// the main screen until the dialog opens, then the dialog.
TEST_F(ExitDialogTest, BackOpensOverTheMainScreenAndClosesAgain) {
    MainScreen main{rt, gameconfig, kit, keysound, particles, promotions};
    Screen* top = &main;
    // The lambda holds a reference to top, so changing the pointer is enough to send the next key
    // to the other screen.
    keys.onKey([&top](const KeyEvent& k) { return top->onKey(k); });
    main.onExit = [&] {
        top = &dialog;
        dialog.show();
    };
    // This replaces the counting handler of the fixture, so it has to count the closing itself.
    dialog.onClosed = [&] {
        ++closed;
        top = &main;
    };
    main.show();
    advance(1000);

    for (const char* name : {"back", "menu"}) {
        SCOPED_TRACE(name);
        key(name);
        EXPECT_EQ(top, &dialog);
        EXPECT_EQ(dialog.box()->numChildren(), 6);
        advance(400);
        key(name);
        EXPECT_EQ(top, &main);
        // The box is empty right after the key, with no time advanced: closing has no slide to
        // wait for.
        EXPECT_EQ(dialog.box()->numChildren(), 0);
    }
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(quits, 0);

    // A key going down, or another key, leaves the dialog open.
    dialog.show();
    EXPECT_FALSE(dialog.onKey({"back", KeyPhase::Down}));
    EXPECT_FALSE(dialog.onKey({"volumeUp", KeyPhase::Up}));
}

TEST_F(ExitDialogTest, QuitPleaseEndsTheGameAtOnce) {
    dialog.show();
    advance(400);
    // played() hands over the sounds so far and clears them, so the count at the end covers the
    // tap alone.
    played();
    tap(centre(*text(*dialog.box(), "[ Quit Please ]")));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(count(played(), "select"), 1);
}

TEST_F(ExitDialogTest, NoClosesTheDialog) {
    dialog.show();
    advance(400);
    played();
    // The text belongs to the box, which is emptied when the touch ends, so this pointer must not
    // be used after the release.
    auto* no = text(*dialog.box(), "[ No ]");
    press(centre(*no));
    EXPECT_EQ(closed, 0) << "it acts when the touch ends";
    release(centre(*no));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(dialog.box()->numChildren(), 0);
    EXPECT_EQ(count(played(), "select"), 1);

    // Touches on the texts with no id, or the panel, do nothing.
    dialog.show();
    advance(400);
    tap({160, 210});
    tap({160, 240});
    // Still 1 from the first half of the test: neither tap added a closing.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(quits, 0);
}

}  // namespace
