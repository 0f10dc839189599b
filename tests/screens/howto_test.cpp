// The how-to-play guide: its panel and the way it drops in, leafing through
// the fourteen pages and the bounds at both ends, the close slide and the
// snowfall that stops while it is open.
#include "screens/howto.h"

#include "menu_fixture.h"

using namespace game;
using namespace eng;

namespace {

struct HowToTest : MenuFixture {
    HowTo howto{rt, gameconfig, kit, keysound, particles};
    int closed = 0;

    HowToTest() {
        howto.onClosed = [this] { ++closed; };
    }
    bool snowing() { return particles.facility().isActive("snowing"); }
    // Matches the start of the text, since the page number after it changes. The result is null
    // when the panel holds no such line, as after closing.
    TextObject* header() {
        for (auto* t : membersOf<TextObject>(*howto.panel()))
            if (t->text().rfind("How to Play - Page ", 0) == 0) return t;
        return nullptr;
    }
    // Lists every image but the close button, so a picture left over from an earlier page would
    // show up as a second entry.
    std::vector<std::string> pictures() {
        std::vector<std::string> out;
        for (auto* i : membersOf<ImageObject>(*howto.panel()))
            if (i->file != "exit.png") out.push_back(i->file);
        return out;
    }
    // Where each control stands once the panel is in place.
    Vec2 nextAt() const { return {260, 455}; }
    // The panel rests at (160, 240), and a control's offset is added to that: Previous at (-90,
    // 215) gives (70, 455), Next at (100, 215) gives (260, 455), and the close button at (140,
    // -215) gives (300, 25). These places hold only once the drop has ended.
    Vec2 previousAt() const { return {70, 455}; }
    Vec2 closeAt() const { return {300, 25}; }
    void open() {
        howto.show();
        // The drop takes 550 ms (300 + 100 + 150), so 600 ms is just past its end.
        advance(600);
    }
};

TEST_F(HowToTest, PanelDropsInWithItsElementsInPlace) {
    howto.show();
    EXPECT_FLOAT_EQ(howto.panel()->x, 160);
    EXPECT_FLOAT_EQ(howto.panel()->y, -400);
    // The times add up: the panel is below its place at 300 ms, above it at 400 ms and at rest
    // from 550 ms. The last row checks that it stays there.
    struct Step {
        double ms;
        float y;
    } drop[] = {{300, 270}, {100, 210}, {150, 240}, {500, 240}};
    for (const auto& s : drop) {
        advance(s.ms);
        EXPECT_NEAR(howto.panel()->y, s.y, 0.5) << "after another " << s.ms << " ms";
    }

    const Group& p = *howto.panel();
    // At least the panel, three texts, the close button and the page picture.
    ASSERT_GE(p.numChildren(), 6);
    auto* panel = dynamic_cast<RectObject*>(p.child(0));
    ASSERT_TRUE(panel) << "the black panel lies under everything";
    EXPECT_EQ(panel->x, 0);
    EXPECT_EQ(panel->y, 0);
    EXPECT_EQ(panel->width, 300);
    EXPECT_EQ(panel->height, 460);
    EXPECT_EQ(panel->cornerRadius, 0);
    EXPECT_FLOAT_EQ(panel->fill.color.r + panel->fill.color.g + panel->fill.color.b, 0);

    // The places are relative to the centre of the panel, so the header at (-10, -210) stands at
    // (150, 30) on the screen.
    struct Case {
        std::string text;
        float x, y, size;
    } texts[] = {{"How to Play - Page 1 of 14", -10, -210, 16}, {"Next", 100, 215, 20}, {"Previous", -90, 215, 20}};
    for (const auto& c : texts) {
        auto* t = text(p, c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(t->x, c.x) << c.text;
        EXPECT_EQ(t->y, c.y) << c.text;
        EXPECT_EQ(t->style.size, c.size) << c.text;
        EXPECT_EQ(t->style.font, "Architects Daughter") << c.text;
        EXPECT_EQ(t->fill.color.r + t->fill.color.g + t->fill.color.b, 3) << c.text << " is white";
    }

    auto* close = image(p, "exit.png");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->x, 140);
    EXPECT_EQ(close->y, -215);
    EXPECT_EQ(close->width, 25);
    EXPECT_EQ(close->height, 27);
    EXPECT_FLOAT_EQ(close->fill.color.r, 0.81f);
    EXPECT_FLOAT_EQ(close->fill.color.g, 0.7f);
    EXPECT_FLOAT_EQ(close->fill.color.b, 0.12f);

    auto* picture = image(p, "inspage1.jpg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(p.child(p.numChildren() - 1), picture) << "the page is the last element";
    EXPECT_EQ(picture->x, 0);
    EXPECT_EQ(picture->y, 0);
    EXPECT_EQ(picture->width, 300);
    // A picture 400 high on a panel 460 high leaves a strip of 30 above and below. The header at
    // -210 lies in the upper one and the controls at 215 in the lower one.
    EXPECT_EQ(picture->height, 400);

    // The fixed places the other tests tap at are where the controls are.
    EXPECT_NEAR(centre(*text(p, "Next")).x, nextAt().x, 1);
    EXPECT_NEAR(centre(*text(p, "Next")).y, nextAt().y, 1);
    EXPECT_NEAR(centre(*close).x, closeAt().x, 1);
    EXPECT_NEAR(centre(*close).y, closeAt().y, 1);
}

TEST_F(HowToTest, LeafsThroughAllFourteenPagesAndBack) {
    open();
    // An ASSERT inside the lambda returns from the lambda alone, so the leafing goes on after a
    // failure. The text lookup finds hidden controls as well, which is why isVisible can be read
    // on the end pages.
    auto check = [&](int n) {
        SCOPED_TRACE("page " + std::to_string(n));
        EXPECT_EQ(howto.page(), n);
        ASSERT_TRUE(header());
        EXPECT_EQ(header()->text(), "How to Play - Page " + std::to_string(n) + " of 14");
        // Comparing the whole list proves that the picture of the page just left is gone.
        EXPECT_EQ(pictures(), std::vector<std::string>{"inspage" + std::to_string(n) + ".jpg"});
        EXPECT_EQ(text(*howto.panel(), "Next")->isVisible, n < 14);
        EXPECT_EQ(text(*howto.panel(), "Previous")->isVisible, n >= 2);
    };
    check(1);
    tap(previousAt());  // hidden on page 1
    check(1);
    for (int n = 2; n <= 14; ++n) {
        tap(nextAt());
        check(n);
    }
    tap(nextAt());  // hidden on page 14
    check(14);
    for (int n = 13; n >= 1; --n) {
        tap(previousAt());
        check(n);
    }
    // 28 taps have gone by: 13 turns each way and one on a hidden control at each end.
    EXPECT_EQ(closed, 0);
}

TEST_F(HowToTest, ControlsGrowWhilePressedAndClickWhenLetGo) {
    open();
    played();
    // The same object is read again after the page has turned, so the test relies on a turn
    // keeping the Next text instead of building a new one.
    auto* next = text(*howto.panel(), "Next");
    press(nextAt());
    EXPECT_FLOAT_EQ(next->xScale, 1.2f);
    EXPECT_EQ(howto.page(), 1) << "a page turns when the touch ends";
    release(nextAt());
    EXPECT_FLOAT_EQ(next->xScale, 1);
    EXPECT_EQ(howto.page(), 2);
    EXPECT_EQ(count(played(), "select"), 1);

    // Pressed on the control and let go elsewhere: the press is given up,
    // the control shrinks back and nothing turns or clicks.
    press(nextAt());
    // (160, 240) is the middle of the panel, far from the control.
    release({160, 240});
    EXPECT_FLOAT_EQ(next->xScale, 1);
    EXPECT_EQ(howto.page(), 2);
    EXPECT_EQ(count(played(), "select"), 0);
}

TEST_F(HowToTest, SnowStopsWhileOpenAndFallsAgainAfterTheCloseSlide) {
    particles.letitsnow();
    ASSERT_TRUE(snowing());
    // Drops the sounds of the first snowfall, so the chime counted later can only come from the
    // restart.
    played();
    open();
    EXPECT_FALSE(snowing());
    // Two turns lead to page 3, so that starting on page 1 after reopening shows a real reset.
    tap(nextAt());
    tap(nextAt());

    tap(closeAt());
    advance(100);
    EXPECT_EQ(closed, 0) << "the panel is still sliding up";
    EXPECT_FALSE(snowing());
    tap(closeAt());  // a second touch on the way out changes nothing
    howto.close();
    // 250 ms after the first touch the slide is over. Neither the second touch nor the direct
    // close() may have started it afresh or reported a second closing.
    advance(150);
    EXPECT_EQ(closed, 1);
    EXPECT_FLOAT_EQ(howto.panel()->y, 0) << "a fresh panel";
    EXPECT_EQ(howto.panel()->numChildren(), 0);
    EXPECT_TRUE(snowing());
    EXPECT_EQ(count(played(), "bonus"), 1) << "the snow starts again with its chime";
    // Leaves time for a late second report, which would raise the count to 2.
    advance(1000);
    EXPECT_EQ(closed, 1);

    // Opened again it starts on page 1.
    open();
    EXPECT_FALSE(snowing());
    EXPECT_EQ(howto.page(), 1);
    EXPECT_EQ(header()->text(), "How to Play - Page 1 of 14");
    EXPECT_EQ(pictures(), std::vector<std::string>{"inspage1.jpg"});
}

TEST_F(HowToTest, ShowingAgainLeavesOnePanel) {
    open();
    // Moves to page 2 first, so the page 1 expected below must come from showing again.
    tap(nextAt());
    howto.show();
    advance(600);
    EXPECT_EQ(howto.root()->numChildren(), 1);
    EXPECT_EQ(howto.panel()->numChildren(), 6);
    EXPECT_EQ(howto.page(), 1);
    EXPECT_FLOAT_EQ(howto.panel()->y, 240);
}

}  // namespace
