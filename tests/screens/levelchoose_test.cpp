// The level selection: the boxes of a page as the kept progress says (number,
// best score, dimmed when locked), the frame of each page (arrows, page
// number, dots, home), the page turns both ways, a level started from its
// box, the ways back, and the taps that must do nothing: on a locked box and
// during a slide.
#include "screens/levelchoose.h"

#include <gtest/gtest.h>

#include "menu_fixture.h"

using namespace eng;

namespace {

// The helpers below depend on how the screen nests its objects: the root holds the page and then
// the frame, the page holds the boxes, and a box holds its square and then its frame image.
struct LevelChooseTest : MenuFixture {
    game::LevelChoose levelchoose{rt, gameconfig, kit, keysound, promotions};
    std::vector<std::pair<std::string, int>> started;  // onLevel's mode and level
    int homes = 0, backs = 0;

    void SetUp() override {
        levelchoose.onLevel = [this](game::Mode mode, int level) { started.emplace_back(game::modeCode(mode), level); };
        levelchoose.onHome = [this] { ++homes; };
        levelchoose.onBack = [this] { ++backs; };
        // Sends the keys of the fixture to this screen, so key("back") reaches its onKey.
        keysTo(levelchoose);
    }

    // The casts here are unchecked, so a change in the order of the children breaks these helpers
    // without a clear message. The groups are looked up afresh on each call, which keeps them
    // right after a page turn.
    Group& page() { return static_cast<Group&>(*levelchoose.root()->child(0)); }
    Group& frame() { return static_cast<Group&>(*levelchoose.root()->child(1)); }
    // Boxes count from 1 as the levels do, children from 0.
    Group& box(int k) { return static_cast<Group&>(*page().child(k - 1)); }
    ImageObject& boxFrame(int k) { return static_cast<ImageObject&>(*box(k).child(1)); }
    // The place follows the page, so during a slide it is where the box stands at that moment.
    Vec2 centreOfBox(int k) { return boxFrame(k).localToContent(0, 0); }
    // Shown and slid into place.
    // The mode by its code, as the progress file keys it.
    void showSettled(const std::string& mode, int p) {
        // The code must name a mode, "1" to "5" here, because the result is dereferenced without a
        // test.
        levelchoose.show(*game::modeOfCode(mode), p, "right");
        // 200 ms is the whole slide in. The sounds up to then are dropped, so a test starts with
        // an empty list.
        advance(200);
        played();
    }
    // The page number the frame shows ("" when none).
    std::string pageNumber() {
        // Finds the number by its length of one character, which sets it apart from the title.
        // This holds while page numbers have a single digit.
        for (auto* t : membersOf<TextObject>(frame()))
            if (t->text().size() == 1) return t->text();
        return "";
    }
    // Every level of `mode` unlocked, as if each had been won.
    void unlockAll(const std::string& mode) {
        // Starts from the current progress and changes just the unlocked marks of one mode, so
        // best scores stay as they are. Call it before showing the page, which reads the file when
        // it is built.
        nlohmann::json t = gameconfig.openLevelMenuStats();
        for (auto& [id, entry] : t[mode].items()) entry["unlocked"] = "T";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before a page reads it.
        std::ofstream(folders.docs() / "levels.json") << t.dump();
    }
};

// Columns and rows are 63 apart. The places are relative to the page, which rests at x -5, so the
// first column stands at 35 on the screen and the last at 287.
const float kColumnsX[] = {40, 103, 166, 229, 292};
const float kRowsY[] = {48, 111, 174, 237, 300};

TEST_F(LevelChooseTest, WithTheShippedProgressEveryModeOpensWithOnlyBoxOneNumberedAndNoScore) {
    const struct {
        const char* mode;
        const char* title;
    } cases[] = {{"1", "Relaxed Mode : Choose level box."},
                 {"2", "Easy Mode : Choose level box."},
                 {"3", "Medium Mode : Choose level box."},
                 {"4", "Hard Mode : Choose level box."},
                 {"5", "Expert Mode : Choose level box."}};
    const auto fonts = gameconfig.getfont();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The same screen is shown for the five modes in turn without being freed, so each showing
        // must replace the contents of the one before.
        showSettled(c.mode, 1);

        TextObject* title = text(frame(), c.title);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(frame().child(0), title) << "the title lies at the back of the frame";
        EXPECT_TRUE(title->embossed);
        EXPECT_EQ(title->style.font, fonts[0]);
        EXPECT_FLOAT_EQ(title->style.size, 16);
        EXPECT_FLOAT_EQ(title->x, 160);
        EXPECT_FLOAT_EQ(title->y, 0);
        EXPECT_FLOAT_EQ(title->anchorY, 0) << "(160, 0) is its top edge: it hangs from the screen's top";

        ASSERT_EQ(page().numChildren(), 25);
        for (int k = 1; k <= 25; ++k) {
            // Boxes run row by row: for box 13, 12 % 5 = 2 gives column x 166 and 12 / 5 = 2 gives
            // row y 174.
            EXPECT_FLOAT_EQ(box(k).x, kColumnsX[(k - 1) % 5]) << "box " << k;
            EXPECT_FLOAT_EQ(box(k).y, kRowsY[(k - 1) / 5]) << "box " << k;
            auto* square = dynamic_cast<RectObject*>(box(k).child(0));
            ASSERT_NE(square, nullptr);
            EXPECT_FLOAT_EQ(square->width, 50);
            EXPECT_FLOAT_EQ(square->fill.color.a, 0.4f);
            EXPECT_EQ(boxFrame(k).file, "whitebox1.png");
            EXPECT_FLOAT_EQ(boxFrame(k).width, 65);
        }

        // Box 1: its number, no score, and it takes touches as a level box.
        auto numbers = membersOf<TextObject>(box(1));
        // A best score would be a second text in the box.
        ASSERT_EQ(numbers.size(), 1u) << "no best score before the level is won";
        EXPECT_EQ(numbers[0]->text(), "1");
        EXPECT_EQ(numbers[0]->style.font, fonts[2]);
        EXPECT_FLOAT_EQ(numbers[0]->style.size, 27);
        EXPECT_FLOAT_EQ(numbers[0]->alpha, 0.8f);
        // Full blue tells the white number from the yellow score, whose blue is 0.
        EXPECT_FLOAT_EQ(numbers[0]->fill.color.b, 1);
        EXPECT_FLOAT_EQ(numbers[0]->y, -12);
        EXPECT_FLOAT_EQ(boxFrame(1).alpha, 1);
        ASSERT_EQ(levelchoose.boxes().size(), 25u);
        // boxes() runs parallel to the children of the page: entry k - 1 describes box k and
        // points to the same frame image.
        EXPECT_EQ(levelchoose.boxes()[0].frame.get(), &boxFrame(1));
        EXPECT_EQ(levelchoose.boxes()[0].level, 1);
        EXPECT_TRUE(levelchoose.boxes()[0].open);
        EXPECT_TRUE(boxFrame(1).hasTouchListener());
        // modeCode gives a C string, so the characters are compared, not the pointers.
        EXPECT_STREQ(game::modeCode(levelchoose.mode()), c.mode);

        // The rest are locked: dimmed, blank and without marks.
        for (int k = 2; k <= 25; ++k) {
            EXPECT_TRUE(membersOf<TextObject>(box(k)).empty()) << "box " << k;
            EXPECT_FLOAT_EQ(boxFrame(k).alpha, 0.5f) << "box " << k;
            EXPECT_FALSE(levelchoose.boxes()[static_cast<size_t>(k - 1)].open) << "box " << k;
            EXPECT_FALSE(boxFrame(k).hasTouchListener()) << "box " << k;
        }
    }
}

TEST_F(LevelChooseTest, AWonLevelShowsItsBestInYellowAndOpensTheNextOfItsModeAlone) {
    showSettled("3", 1);  // built once before the win: the next page reads the file afresh
    // The arguments are the mode, the level and the score. The box shows the score with a
    // thousands comma, 12500 as "12,500".
    gameconfig.UpdateLevelCompletion("3", 1, 12500);

    showSettled("3", 1);
    TextObject* best = text(box(1), "12,500");
    ASSERT_NE(best, nullptr);
    EXPECT_FLOAT_EQ(best->fill.color.r, 1);
    EXPECT_FLOAT_EQ(best->fill.color.g, 1);
    EXPECT_FLOAT_EQ(best->fill.color.b, 0);
    EXPECT_FLOAT_EQ(best->alpha, 0.8f);
    EXPECT_EQ(best->style.font, gameconfig.getfont()[2]);
    EXPECT_FLOAT_EQ(best->style.size, 14);
    EXPECT_FLOAT_EQ(best->y, 10) << "under the number";
    EXPECT_NE(text(box(1), "1"), nullptr);

    auto second = membersOf<TextObject>(box(2));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->text(), "2");
    // Winning level 1 opens level 2 and no further: box 3 is still dimmed below.
    EXPECT_TRUE(levelchoose.boxes()[1].open);
    EXPECT_TRUE(boxFrame(2).hasTouchListener());
    EXPECT_FLOAT_EQ(boxFrame(3).alpha, 0.5f);

    // The progress is kept per mode, so the win in mode 3 must leave the other four as shipped.
    for (std::string other : {"1", "2", "4", "5"}) {
        SCOPED_TRACE(other);
        showSettled(other, 1);
        EXPECT_EQ(membersOf<TextObject>(box(1)).size(), 1u) << "no score in another mode";
        EXPECT_TRUE(membersOf<TextObject>(box(2)).empty());
        EXPECT_FLOAT_EQ(boxFrame(2).alpha, 0.5f);
    }
}

TEST_F(LevelChooseTest, EachPageHasItsBoxesArrowsPageNumberAndDots) {
    // A locked box has no text, so without this the lookups of the numbers by at(0) would throw.
    unlockAll("2");
    // The 60 levels fill pages of 25, 25 and 10. The ends lack the arrow that would lead past
    // them, and as many dots are white as the page number says.
    const struct {
        int page;
        int firstLevel, boxes;
        bool left, right;
        int whiteDots;
    } cases[] = {{1, 1, 25, false, true, 1}, {2, 26, 25, true, true, 2}, {3, 51, 10, true, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        showSettled("2", c.page);

        ASSERT_EQ(page().numChildren(), c.boxes);
        for (int k = 1; k <= c.boxes; ++k) {
            // On page 3 the first level is 51, so box 10 must show 51 + 10 - 1 = 60.
            EXPECT_EQ(membersOf<TextObject>(box(k)).at(0)->text(), std::to_string(c.firstLevel + k - 1));
            EXPECT_EQ(levelchoose.boxes().at(static_cast<size_t>(k - 1)).level, c.firstLevel + k - 1);
            EXPECT_FLOAT_EQ(box(k).y, kRowsY[(k - 1) / 5]);
        }
        if (c.boxes == 10) {
            EXPECT_FLOAT_EQ(box(10).y, 111) << "ten boxes in two rows";
        }

        ImageObject* left = image(frame(), "leftarrow.png");
        ImageObject* right = image(frame(), "rightarrow.png");
        // Checked with ASSERT so that the blocks below run for exactly the arrows the page should
        // have.
        ASSERT_EQ(left != nullptr, c.left);
        ASSERT_EQ(right != nullptr, c.right);
        if (left) {
            EXPECT_FLOAT_EQ(left->x, 20);
            EXPECT_FLOAT_EQ(left->y, 355);
            EXPECT_FLOAT_EQ(left->width, 40);
            EXPECT_TRUE(left->hasTouchListener());
        }
        if (right) {
            EXPECT_FLOAT_EQ(right->x, 265);
            EXPECT_FLOAT_EQ(right->y, 355);
            EXPECT_FLOAT_EQ(right->height, 40);
            EXPECT_TRUE(right->hasTouchListener());
        }

        TextObject* number = text(frame(), std::to_string(c.page));
        ASSERT_NE(number, nullptr);
        // The number moves with the page and stands 2 to the left of its dot: on page 3 it is at
        // 138 + 30 = 168 and the dot at 125 + 45 = 170.
        EXPECT_FLOAT_EQ(number->x, 138 + (c.page - 1) * 15.0f);
        EXPECT_FLOAT_EQ(number->y, 360);
        EXPECT_FLOAT_EQ(number->style.size, 16);

        auto dots = membersOf<CircleObject>(frame());
        ASSERT_EQ(dots.size(), 3u);
        for (int k = 1; k <= 3; ++k) {
            CircleObject& d = *dots[static_cast<size_t>(k - 1)];
            EXPECT_FLOAT_EQ(d.x, 125 + k * 15.0f);
            EXPECT_FLOAT_EQ(d.y, 375);
            EXPECT_FLOAT_EQ(d.radius, 5);
            // The dots fill up to the current page instead of marking it alone: page 2 gives
            // white, white, black.
            float shade = k <= c.whiteDots ? 1.0f : 0.0f;
            EXPECT_FLOAT_EQ(d.fill.color.r, shade) << "dot " << k;
            EXPECT_FLOAT_EQ(d.fill.color.g, shade) << "dot " << k;
            EXPECT_FLOAT_EQ(d.fill.color.b, shade) << "dot " << k;
        }

        ImageObject* home = image(frame(), "homebtn.png");
        ASSERT_NE(home, nullptr);
        EXPECT_FLOAT_EQ(home->x, 40);
        EXPECT_FLOAT_EQ(home->y, 440);
        EXPECT_FLOAT_EQ(home->width, 40);
        EXPECT_TRUE(home->hasTouchListener());
    }
}

TEST_F(LevelChooseTest, ATapOnALockedBoxDoesNothingAndTheBoxDoesNotGrow) {
    showSettled("1", 1);
    // With the shipped progress just level 1 is open, so box 7 is locked.
    Vec2 at = centreOfBox(7);
    press(at);
    EXPECT_FLOAT_EQ(boxFrame(7).xScale, 1);
    EXPECT_FLOAT_EQ(box(7).xScale, 1);
    release(at);
    // Longer than a slide of 200 ms, so a level started late would be noticed too.
    advance(500);
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(started.empty());
    EXPECT_FLOAT_EQ(page().x, -5) << "the page stays";
    EXPECT_EQ(page().numChildren(), 25);

    // The counter-check: without it, a screen that had stopped taking touches would pass as well.
    tap(centreOfBox(1));
    advance(300);
    EXPECT_EQ(started.size(), 1u) << "the screen still takes touches";
}

TEST_F(LevelChooseTest, AnOpenBoxStartsItsLevelOnceThePageHasSlidOutLeft) {
    // Winning level 1 opens level 2, so the test can tell the level of the box from a fixed 1.
    gameconfig.UpdateLevelCompletion("4", 1, 800);
    showSettled("4", 1);
    Vec2 at = centreOfBox(2);
    press(at);
    EXPECT_FLOAT_EQ(boxFrame(2).xScale, 1) << "a level box does not grow";
    EXPECT_TRUE(played().empty());
    release(at);
    // The whole list is compared: one click, which comes when the touch ends.
    EXPECT_EQ(played(), std::vector<std::string>{"select"});

    advance(100);
    EXPECT_TRUE(started.empty());
    // The page goes from -5 to -320, so halfway it is at -162.5. The tolerance allows for the
    // length of a frame.
    EXPECT_NEAR(page().x, (-5 - 320) / 2.0f, 2) << "halfway out to the left";
    // 210 ms in all, just past the end of the 200 ms slide.
    advance(110);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::make_pair(std::string("4"), 2));
    EXPECT_EQ(page().numChildren(), 0) << "freed before the level starts";
    EXPECT_EQ(frame().numChildren(), 0);
    EXPECT_FLOAT_EQ(page().x, 0);
    // A slide still running here would go on moving a page that has been emptied.
    EXPECT_EQ(rt.tweens().running(), 0u);
}

TEST_F(LevelChooseTest, ArrowsTurnThePagesBothWaysWithTheNewPageSlidingInFromTheArrowsSide) {
    // Going forward, the old page leaves to -320 and the new one comes from 320. Going back, both
    // signs are turned round.
    const struct {
        int from;
        const char* arrow;
        int to;
        float outTo, inFrom;
    } cases[] = {{1, "rightarrow.png", 2, -320, 320},
                 {2, "rightarrow.png", 3, -320, 320},
                 {3, "leftarrow.png", 2, 320, -320},
                 {2, "leftarrow.png", 1, 320, -320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.arrow);
        // Mode 5 has the shipped progress, so this also shows that pages of locked levels can be
        // leafed through.
        showSettled("5", c.from);
        ImageObject* arrow = image(frame(), c.arrow);
        ASSERT_NE(arrow, nullptr);
        // Taken before the press, so that press and release hit the same spot whatever the arrow
        // does in between.
        Vec2 at = arrow->localToContent(0, 0);
        press(at);
        EXPECT_FLOAT_EQ(arrow->xScale, 1.2f) << "an arrow grows while held";
        release(at);
        EXPECT_FLOAT_EQ(arrow->xScale, 1);
        EXPECT_EQ(played(), std::vector<std::string>{"select"});

        advance(100);
        // Forward the middle is (-5 - 320) / 2 = -162.5, back it is (-5 + 320) / 2 = 157.5.
        EXPECT_NEAR(page().x, (-5 + c.outTo) / 2, 2) << "the old page halfway out";
        EXPECT_EQ(pageNumber(), std::to_string(c.from));
        // Steps one frame at a time to stop at the change of pages, while the new page still
        // stands at its start. The limit of 12 ends the loop if the page does not turn, and the
        // ASSERT below then reports it.
        for (int i = 0; i < 12 && pageNumber() == std::to_string(c.from); ++i) step();
        ASSERT_EQ(pageNumber(), std::to_string(c.to));
        EXPECT_FLOAT_EQ(page().x, c.inFrom) << "the new page starts off screen on the arrow's side";
        advance(100);
        // The way in has its middle at 157.5 going forward and at -162.5 going back.
        EXPECT_NEAR(page().x, (c.inFrom - 5) / 2, 2);
        advance(110);
        EXPECT_FLOAT_EQ(page().x, -5);
        EXPECT_NE(text(frame(), "Expert Mode : Choose level box."), nullptr) << "the same mode";
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(homes, 0);
    }
}

TEST_F(LevelChooseTest, ASecondTapOrAKeyDuringAPageSlideIsIgnored) {
    // With the levels open, box 5 would answer a touch if the slide did not block it, so its
    // silence below means something.
    unlockAll("1");
    showSettled("1", 1);
    tap(image(frame(), "rightarrow.png")->localToContent(0, 0));
    EXPECT_EQ(count(played(), "select"), 1);
    // A quarter of the way through the 200 ms slide out.
    advance(50);

    ImageObject* home = image(frame(), "homebtn.png");
    ASSERT_NE(home, nullptr);
    Vec2 homeAt = home->localToContent(0, 0);
    press(homeAt);
    EXPECT_FLOAT_EQ(home->xScale, 1) << "swallowed: it does not even grow";
    release(homeAt);
    Vec2 boxAt = centreOfBox(5);  // still on the screen as the page slides
    // Box 5 is in the rightmost column, the last to leave on the left. The check makes sure that
    // the tap lands on the screen; a tap beyond the edge would prove nothing.
    ASSERT_GT(boxAt.x, 0);
    tap(boxAt);
    key("back");
    EXPECT_FALSE(rt.input().backUnhandled()) << "the key is swallowed like a touch";
    EXPECT_TRUE(played().empty());

    // Covers the remaining 150 ms of the slide out and the 200 ms of the slide in.
    advance(400);
    EXPECT_EQ(pageNumber(), "2") << "the one tap turned the page";
    EXPECT_EQ(homes, 0);
    EXPECT_EQ(backs, 0);
    EXPECT_TRUE(started.empty());
    EXPECT_FLOAT_EQ(page().x, -5);

    tap(image(frame(), "homebtn.png")->localToContent(0, 0));
    advance(250);
    EXPECT_EQ(homes, 1) << "the new page takes touches again";
}

TEST_F(LevelChooseTest, HomeAndTheBackAndMenuKeysLeaveThePageToTheLeft) {
    showSettled("2", 2);
    EXPECT_FALSE(levelchoose.onKey({"back", KeyPhase::Down})) << "only the release counts";
    EXPECT_FALSE(levelchoose.onKey({"search", KeyPhase::Up}));
    // Longer than a slide, so a page that had begun to leave would have moved.
    advance(300);
    EXPECT_FLOAT_EQ(page().x, -5);

    for (std::string way : {"home", "back", "menu"}) {
        SCOPED_TRACE(way);
        homes = backs = 0;
        // The last key of each round is left unhandled on purpose, and that mark would otherwise
        // carry over into the next round.
        rt.input().clearBackUnhandled();
        showSettled("2", 2);
        if (way == "home") {
            ImageObject* home = image(frame(), "homebtn.png");
            Vec2 at = home->localToContent(0, 0);
            press(at);
            EXPECT_FLOAT_EQ(home->xScale, 1.2f);
            release(at);
            EXPECT_EQ(played(), std::vector<std::string>{"select"});
        } else {
            key(way);
            EXPECT_FALSE(rt.input().backUnhandled());
        }
        advance(100);
        EXPECT_NEAR(page().x, (-5 - 320) / 2.0f, 2);
        // The handlers wait for the end of the slide; halfway through, neither has been called.
        EXPECT_EQ(homes + backs, 0);
        advance(110);
        EXPECT_EQ(homes, way == "home" ? 1 : 0);
        EXPECT_EQ(backs, way == "home" ? 0 : 1) << "the keys lead to the mode selection";
        EXPECT_EQ(page().numChildren(), 0);
        EXPECT_EQ(frame().numChildren(), 0);

        key("back");
        advance(300);
        EXPECT_TRUE(rt.input().backUnhandled()) << "a screen that has gone hears no key";
        // Still one exit in total: the key pressed after the screen had gone did not add a second.
        EXPECT_EQ(homes + backs, 1);
    }
}

// The app frees the screen it leaves, whatever the screen is doing: a page
// sliding in or away stops there and its end never comes.
TEST_F(LevelChooseTest, FreeStopsThePageSlidesUnderWay) {
    levelchoose.show(game::Mode::Relax, 1, "right");
    // Halfway through the slide in, so there is a running tween for free() to stop.
    advance(100);
    levelchoose.free();
    EXPECT_EQ(rt.tweens().running(), 0u);
    EXPECT_EQ(page().numChildren(), 0);
    EXPECT_EQ(frame().numChildren(), 0);

    showSettled("1", 1);
    tap(image(frame(), "homebtn.png")->localToContent(0, 0));
    // This time the slide out is under way, the one whose end would call onHome.
    advance(100);
    levelchoose.free();
    EXPECT_EQ(rt.tweens().running(), 0u);
    // The slide had 100 ms left, so its end would have come within this time.
    advance(300);
    EXPECT_EQ(homes, 0) << "a freed page's slide does not lead anywhere";
    key("back");
    EXPECT_TRUE(rt.input().backUnhandled());
}

}  // namespace
