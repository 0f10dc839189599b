// Scene graph: membership and order, removal, transforms, bounds and hit
// tests through turned and scaled groups.
#include "engine/display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace eng;

namespace {

// Child 0 is the back and the last index the front. The order runs a b c, then b c a after
// toFront, c b a after toBack, and c d b a once d goes in at index 1. The insert at 99 lands
// behind index 3, which leaves b at 2.
TEST(Display, FrontToBackOrder) {
    auto stage = std::make_shared<Stage>();
    auto g = stage->newGroup();
    auto a = g->newRect(0, 0, 1, 1);
    auto b = g->newRect(0, 0, 1, 1);
    auto c = g->newRect(0, 0, 1, 1);
    EXPECT_EQ(g->indexOf(a.get()), 0);
    a->toFront();
    EXPECT_EQ(g->child(2), a.get());
    c->toBack();
    EXPECT_EQ(g->child(0), c.get());
    auto d = std::make_shared<RectObject>(1, 1, 0);
    g->insert(1, d);
    EXPECT_EQ(g->child(1), d.get());
    g->insert(99, std::make_shared<RectObject>(1, 1, 0));  // clamped to the end
    EXPECT_EQ(g->numChildren(), 5);
    EXPECT_EQ(g->indexOf(b.get()), 2);
}

TEST(Display, InsertingIntoAnotherGroupMovesTheObject) {
    auto stage = std::make_shared<Stage>();
    auto g1 = stage->newGroup();
    auto g2 = stage->newGroup();
    auto r = g1->newRect(0, 0, 1, 1);
    // A move is not a removal: r leaves g1 and gets a new parent, but stays alive because g2 is on
    // the same stage.
    g2->insert(r);
    EXPECT_EQ(g1->numChildren(), 0);
    EXPECT_EQ(r->parent(), g2.get());
    EXPECT_TRUE(r->isAlive());
    // A group cannot go inside its own member.
    auto inner = g2->newGroup();
    inner->insert(g2);
    EXPECT_EQ(g2->parent(), stage.get());
}

TEST(Display, RemovalReleasesTheObjectAndItsMembersForGood) {
    auto stage = std::make_shared<Stage>();
    auto g = stage->newGroup();
    auto inner = g->newGroup();
    auto r = inner->newRect(0, 0, 1, 1);
    bool touched = false;
    r->setTouchListener([&](const TouchEvent&) { return touched = true; });
    // Removing g reaches down through inner to r. The listener goes too, and with it whatever its
    // closure had captured.
    g->removeSelf();
    EXPECT_TRUE(g->isRemoved());
    EXPECT_FALSE(r->isAlive());
    EXPECT_FALSE(r->hasTouchListener());
    EXPECT_EQ(stage->numChildren(), 0);
    // Never shown again, even when someone tries.
    stage->insert(r);
    EXPECT_EQ(stage->numChildren(), 0);
    EXPECT_FALSE(r->isAlive());
}

TEST(Display, ObjectsOffTheStageAreNotAlive) {
    auto loose = std::make_shared<Group>();
    auto r = loose->newRect(0, 0, 1, 1);
    // Having a parent is not enough to be alive: the chain of parents must end at a stage.
    // Inserting the group later brings its existing members to life with it.
    EXPECT_FALSE(r->isAlive());
    auto stage = std::make_shared<Stage>();
    stage->insert(loose);
    EXPECT_TRUE(r->isAlive());
}

TEST(Display, LocalToContentThroughTurnedAndScaledGroups) {
    auto stage = std::make_shared<Stage>();
    auto outer = stage->newGroup();
    outer->x = 100;
    outer->y = 50;
    outer->rotation = 90;  // clockwise on screen: local +x points down
    auto inner = outer->newGroup();
    inner->x = 10;
    inner->xScale = inner->yScale = 2;
    // From the inside out: (5, 0) doubles to (10, 0), inner's x makes it (20, 0), the quarter turn
    // makes that (0, 20), and outer's position gives (100, 70). Turning before adding inner's
    // offset would give a different point.
    Vec2 p = inner->localToContent(5, 0);
    EXPECT_NEAR(p.x, 100, 1e-4);
    EXPECT_NEAR(p.y, 50 + 10 + 10, 1e-4);
    Vec2 back = inner->contentToLocal(p.x, p.y);
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST(Display, ContentBoundsCoverTurnedMembersAndHonourAnchors) {
    auto stage = std::make_shared<Stage>();
    auto g = stage->newGroup();
    g->x = 50;
    auto r = g->newRect(0, 0, 20, 10);
    r->rotation = 90;
    // By default the anchor is the centre, so the rectangle sits around (50, 0) on the stage.
    // Turned by 90 degrees, its 20 by 10 becomes 10 wide and 20 tall: x 45 to 55, y -10 to 10.
    Bounds b = r->contentBounds();
    EXPECT_NEAR(b.xMin, 45, 1e-4);
    EXPECT_NEAR(b.xMax, 55, 1e-4);
    EXPECT_NEAR(b.yMin, -10, 1e-4);
    EXPECT_NEAR(b.yMax, 10, 1e-4);

    auto topLeft = g->newRect(0, 0, 20, 10);
    // Anchors of 0 put the top left corner on the object's position, so this one covers x 50 to 70
    // and y 0 to 10.
    topLeft->anchorX = topLeft->anchorY = 0;
    Bounds t = topLeft->contentBounds();
    EXPECT_NEAR(t.xMin, 50, 1e-4);
    EXPECT_NEAR(t.yMax, 10, 1e-4);

    // A group's bounds are the union of its members': 45 comes from the turned rectangle, 70 from
    // the other.
    Bounds all = g->contentBounds();
    EXPECT_NEAR(all.xMin, 45, 1e-4);
    EXPECT_NEAR(all.xMax, 70, 1e-4);
    // Hidden members do not count.
    topLeft->isVisible = false;
    EXPECT_NEAR(g->contentBounds().xMax, 55, 1e-4);
}

TEST(Display, HitTestFollowsTheShapeThroughTransforms) {
    auto stage = std::make_shared<Stage>();
    auto g = stage->newGroup();
    g->x = 160;
    g->y = 240;
    g->rotation = 45;
    g->xScale = 2;
    g->yScale = 2;
    auto r = g->newRect(0, 0, 20, 20);  // a 40 by 40 diamond on screen
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {{160, 240, true}, {160, 265, true}, {160, 270, false},
                 {180, 260, false},  // inside the unturned box, outside the diamond
                 {185, 240, true}};
    for (const auto& c : cases) {
        // Hit testing works in the object's own space, so the screen point is taken back through
        // the turn and the scale first. For (180, 260) the offset (20, 20) turns to about (28.3,
        // 0) and halves to (14.1, 0), past the half width of 10. For (160, 265) it comes to about
        // (8.8, 8.8), which is inside.
        Vec2 local = r->contentToLocal(c.x, c.y);
        EXPECT_EQ(r->hitLocal(local), c.hit) << c.x << "," << c.y;
    }
    auto circle = stage->newCircle(0, 0, 10);
    // Both points lie in the circle's 20 by 20 box. Only the distance tells them apart: about 9.9
    // against 11.3, with a radius of 10.
    EXPECT_TRUE(circle->hitLocal({7, 7}));
    EXPECT_FALSE(circle->hitLocal({8, 8}));
}

TEST(Display, PropsKeepGameFields) {
    auto r = std::make_shared<RectObject>(1, 1, 0);
    r->props.set("origx", 27.0);
    r->props.set("ismain", std::string("1"));
    r->props.set("isfruit", true);
    EXPECT_EQ(r->props.num("origx"), 27);
    EXPECT_EQ(r->props.str("ismain"), "1");
    EXPECT_TRUE(r->props.flag("isfruit"));
    // The fallback answers for a key never set, and also for one that holds another type: the
    // number 27 is not turned into text.
    EXPECT_EQ(r->props.num("missing", -1), -1);
    EXPECT_EQ(r->props.str("origx", "none"), "none");  // not a text
}

// A member that stays on top (the alert layer on the stage) is last whatever
// comes in or is brought to the front after it; what moves goes just below it.
TEST(Display, AMemberThatStaysOnTopStaysLast) {
    struct Case {
        const char* name;
        // Changes the group; returns the object that must now sit just below
        // the one on top (null when the one on top was itself moved).
        std::function<Ref<DisplayObject>(Group& g, Group& elsewhere, const Ref<DisplayObject>& firstMember,
                                         const Ref<DisplayObject>& onTop)>
            act;
    } cases[] = {
        {"insert", [](Group& g, Group&, auto&, auto&) {
             auto r = std::make_shared<RectObject>(1, 1, 0);
             g.insert(r);
             return Ref<DisplayObject>(r);
         }},
        {"insert past the end", [](Group& g, Group&, auto&, auto&) {
             auto r = std::make_shared<RectObject>(1, 1, 0);
             g.insert(99, r);
             return Ref<DisplayObject>(r);
         }},
        {"insert from another group", [](Group& g, Group& elsewhere, auto&, auto&) {
             auto r = elsewhere.newRect(0, 0, 1, 1);
             g.insert(r);
             return Ref<DisplayObject>(r);
         }},
        {"newGroup", [](Group& g, Group&, auto&, auto&) { return Ref<DisplayObject>(g.newGroup()); }},
        {"newRect", [](Group& g, Group&, auto&, auto&) { return Ref<DisplayObject>(g.newRect(0, 0, 1, 1)); }},
        {"toFront of another member", [](Group&, Group&, auto& first, auto&) {
             first->toFront();
             return first;
         }},
        {"toFront of the one on top", [](Group&, Group&, auto&, auto& onTop) {
             // Null tells the loop below to skip the check on the next-to-last member, as nothing
             // else was moved.
             onTop->toFront();
             return Ref<DisplayObject>();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = std::make_shared<Stage>();
        auto g = stage->newGroup();
        auto elsewhere = stage->newGroup();
        auto first = g->newRect(0, 0, 1, 1);
        auto onTop = std::make_shared<Group>();
        onTop->staysOnTop = true;
        g->insert(onTop);
        auto last = g->newRect(0, 0, 1, 1);
        // Each case starts from first, last, onTop. If that order fails, ASSERT ends the whole
        // test, since the later checks rest on it.
        ASSERT_EQ(g->child(2), onTop.get()) << "what came after it went below it";
        ASSERT_EQ(g->child(1), last.get());

        Ref<DisplayObject> below = c.act(*g, *elsewhere, first, onTop);
        // Counted after the action, because inserting makes four members while toFront leaves
        // three.
        int n = g->numChildren();
        EXPECT_EQ(g->child(n - 1), onTop.get());
        if (below) {
            EXPECT_EQ(g->child(n - 2), below.get());
        }
        EXPECT_GE(g->indexOf(first.get()), 0) << "nothing was lost";
        EXPECT_GE(g->indexOf(last.get()), 0);
    }
}

TEST(Display, OfTwoMembersThatStayOnTopTheLaterOrTheOneBroughtForwardIsLast) {
    auto stage = std::make_shared<Stage>();
    auto a = stage->newGroup();
    // Set while a is already a member; the next insert honours it, so plain goes in below.
    a->staysOnTop = true;
    auto plain = stage->newGroup();
    auto b = std::make_shared<Group>();
    b->staysOnTop = true;
    stage->insert(b);
    EXPECT_EQ(stage->child(0), plain.get());
    EXPECT_EQ(stage->child(1), a.get());
    EXPECT_EQ(stage->child(2), b.get());
    // Among members that stay on top, toFront still reorders: plain a b becomes plain b a.
    a->toFront();
    EXPECT_EQ(stage->child(2), a.get());
    plain->toFront();
    EXPECT_EQ(stage->child(0), plain.get()) << "a plain member never goes above either";
}

}  // namespace

// Lettering 6 units a character by 10 high, whatever the style.
struct FixedLetters : TextMeasurer {
    Vec2 measure(const std::string& text, const TextStyle&) override {
        return {6.0f * static_cast<float>(text.size()), 10};
    }
};

TEST(Display, TheLetteringBoxIsWhatIsDrawnNotTheBoxItIsWrappedIn) {
    auto stage = std::make_shared<Stage>();
    FixedLetters letters;
    stage->textMeasurer = &letters;
    auto g = stage->newGroup();
    g->x = 100;
    g->y = 50;

    struct Case {
        const char* what;
        TextAlign align;
        float boxWidth;
        float rotation;
        float scale;
        Bounds want;  // content units
    };
    // "abcd": 24 by 10 of lettering.
    const Case cases[] = {
        {"one line, centred on its place", TextAlign::Left, 0, 0, 1, {88, 45, 112, 55, false}},
        {"left in a 100-wide box", TextAlign::Left, 100, 0, 1, {50, 45, 74, 55, false}},
        {"centred in the box", TextAlign::Center, 100, 0, 1, {88, 45, 112, 55, false}},
        {"right in the box", TextAlign::Right, 100, 0, 1, {126, 45, 150, 55, false}},
        {"scaled twice", TextAlign::Left, 0, 0, 2, {76, 40, 124, 60, false}},
        {"turned a quarter: the upright box around it", TextAlign::Left, 0, 90, 1, {95, 38, 105, 62, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = g->newText("abcd", 0, 0, "Rockwell", 12);
        t->style.boxWidth = c.boxWidth;
        t->style.boxHeight = c.boxWidth > 0 ? 10 : 0;
        t->style.align = c.align;
        t->rotation = c.rotation;
        t->xScale = t->yScale = c.scale;
        Bounds b = t->contentLetteringBounds();
        ASSERT_FALSE(b.empty);
        EXPECT_NEAR(b.xMin, c.want.xMin, 1e-3);
        EXPECT_NEAR(b.yMin, c.want.yMin, 1e-3);
        EXPECT_NEAR(b.xMax, c.want.xMax, 1e-3);
        EXPECT_NEAR(b.yMax, c.want.yMax, 1e-3);
        t->removeSelf();
    }
    stage->textMeasurer = nullptr;
}

// Half a unit a character for each point of size, but glyphs hinted a tenth
// wider at pixel sizes that are a multiple of 3, as a face may draw them.
struct HintedLetters : TextMeasurer {
    Vec2 measure(const std::string& text, const TextStyle& style) override {
        float px = std::round(style.size);
        float w = 0.5f * px * static_cast<float>(text.size());
        if (static_cast<int>(px) % 3 == 0) w *= 1.1f;
        return {w, px};
    }
};

// A text is as wide as the widest of its drawings at 1, 2 and 3 pixels a
// unit, and takes a point off its size at a time until it fits a width.
TEST(Display, ATextShrinksAPointAtATimeUntilItFitsAsDrawnAtEveryScale) {
    auto stage = std::make_shared<Stage>();
    HintedLetters letters;
    stage->textMeasurer = &letters;
    auto t = stage->newText("abcdefghij", 0, 0, "Rockwell", 20);  // 10 characters
    // Size 20: 100 at 1 and 2 pixels a unit, 110 at 3 (60 pixels).
    EXPECT_FLOAT_EQ(t->drawnWidth(), 110);

    // Size 19 is 104.5 wide as drawn (57 pixels at 3 a unit), 18 is 99
    // at every scale, 15 to 17 are 82.5 to 93.5, 14 is 77.
    struct Case {
        float width, least;
        bool fits;
        float size;
    } cases[] = {
        {110, 8, true, 20},   // fits already
        {100, 8, true, 18},   // 19 is too wide at 3 pixels a unit only
        {80, 8, true, 14},
        {40, 10, false, 10},  // stops at the least size, too wide still
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        t->style.size = 20;
        EXPECT_EQ(t->shrinkToWidth(c.width, c.least), c.fits);
        EXPECT_FLOAT_EQ(t->style.size, c.size);
        if (c.fits) {
            EXPECT_LE(t->drawnWidth(), c.width);
        }
    }

    // A boxed text wraps instead, and nothing is measured off the stage.
    auto boxed = stage->newBoxText("abcdefghij", 0, 0, 50, 0, "Rockwell", 20);
    EXPECT_TRUE(boxed->shrinkToWidth(10));
    EXPECT_FLOAT_EQ(boxed->style.size, 20);
    auto loose = std::make_shared<TextObject>("abcdefghij", TextStyle{"Rockwell", 20});
    EXPECT_FLOAT_EQ(loose->drawnWidth(), 0);
    EXPECT_TRUE(loose->shrinkToWidth(10));
    EXPECT_FLOAT_EQ(loose->style.size, 20);
    stage->textMeasurer = nullptr;
}
