// The letterbox in whole pixels: where the content, a strip below it and the
// bars lie on surfaces of every shape, where a finger lands, and the whole
// multiples of the content an area takes.
#include "engine/letterbox.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace eng {
void PrintTo(const PixelBox& b, std::ostream* os) { *os << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")"; }
}  // namespace eng

using namespace eng;

namespace {

std::vector<PixelBox> barsOf(const LetterboxPixels& p) { return {p.bars, p.bars + p.barCount}; }

TEST(Letterbox, ContentAndBarsInWholePixelsOnEveryShape) {
    struct Case {
        const char* what;
        int w, h;
        PixelBox content;
        std::vector<PixelBox> bars;
    } cases[] = {
        {"the content's own shape", 640, 960, {0, 0, 640, 960}, {}},
        {"landscape", 1400, 480, {540, 0, 860, 480}, {{0, 0, 540, 480}, {860, 0, 1400, 480}}},
        {"portrait", 320, 800, {0, 160, 320, 640}, {{0, 0, 320, 160}, {0, 640, 320, 800}}},
        {"a full HD screen", 1920, 1080, {600, 0, 1320, 1080}, {{0, 0, 600, 1080}, {1320, 0, 1920, 1080}}},
        // Offsets of half a pixel: both edges round the same way, the
        // content keeps its 320 pixels.
        {"an odd width", 1001, 480, {341, 0, 661, 480}, {{0, 0, 341, 480}, {661, 0, 1001, 480}}},
        {"a bar of less than half a pixel", 321, 480, {1, 0, 321, 480}, {{0, 0, 1, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LetterboxPixels p = letterboxPixels(fitContent(c.w, c.h), c.w, c.h);
        EXPECT_EQ(p.content, c.content);
        EXPECT_EQ(barsOf(p), c.bars);
    }
}

// With a strip below the content (a banner of 50 units), the content and
// the strip are fitted together: on a screen taller than the column the
// content keeps its size and the strip lies right under it; elsewhere the
// content shrinks until the strip fits. Never does the strip overlap it.
TEST(Letterbox, AStripBelowTheContentOnEveryShape) {
    struct Case {
        const char* what;
        int w, h;
        float strip;
        float scale;  // the content's, and the strip's
        PixelBox content, stripBox;
        std::vector<PixelBox> bars;
    } cases[] = {
        {"the headless area, no strip", 320, 480, 0, 1, {0, 0, 320, 480}, {}, {}},
        {"the headless area: the content shrinks above the strip", 320, 480, 50, 480.0f / 530, {15, 0, 305, 435},
         {15, 435, 305, 480}, {{0, 0, 15, 480}, {305, 0, 320, 480}}},
        {"a window of twice the area: the same, twice the size", 640, 960, 50, 960.0f / 530, {30, 0, 610, 869},
         {30, 869, 610, 960}, {{0, 0, 30, 960}, {610, 0, 640, 960}}},
        {"a phone of 19.5 by 9, no strip", 1080, 2340, 0, 3.375f, {0, 360, 1080, 1980}, {},
         {{0, 0, 1080, 360}, {0, 1980, 1080, 2340}}},
        {"a phone of 19.5 by 9: the strip in the bar below, the content its full size", 1080, 2340, 50, 3.375f,
         {0, 276, 1080, 1896}, {0, 1896, 1080, 2064}, {{0, 0, 1080, 276}, {0, 2064, 1080, 2340}}},
        {"a phone of 16 by 9", 1080, 1920, 50, 3.375f, {0, 66, 1080, 1686}, {0, 1686, 1080, 1854},
         {{0, 0, 1080, 66}, {0, 1854, 1080, 1920}}},
        {"a tablet of 16 by 10, taller than 2:3 but less than the column", 1200, 1920, 50, 1920.0f / 530,
         {20, 0, 1180, 1739}, {20, 1739, 1180, 1920}, {{0, 0, 20, 1920}, {1180, 0, 1200, 1920}}},
        {"landscape", 1920, 1080, 50, 1080.0f / 530, {634, 0, 1286, 978}, {634, 978, 1286, 1080},
         {{0, 0, 634, 1080}, {1286, 0, 1920, 1080}}},
        {"the column's own shape", 320, 530, 50, 1, {0, 0, 320, 480}, {0, 480, 320, 530}, {}},
        {"a strip of no height is none", 320, 480, -5, 1, {0, 0, 320, 480}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Letterbox box = fitContent(c.w, c.h, c.strip);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
        LetterboxPixels p = letterboxPixels(box, c.w, c.h);
        EXPECT_EQ(p.content, c.content);
        EXPECT_EQ(p.strip, c.stripBox);
        EXPECT_EQ(barsOf(p), c.bars);
        if (c.stripBox.empty()) {
            EXPECT_FALSE(box.onStrip(c.w / 2.0f, c.h - 1.0f));
            continue;
        }
        // A finger in the strip's middle is on it, at the banner's middle in
        // content units; one on the content's bottom line, or in the bar
        // beside the strip or below it, is not.
        const PixelBox& s = c.stripBox;
        float midX = (s.x0 + s.x1) / 2.0f, midY = (s.y0 + s.y1) / 2.0f;
        EXPECT_TRUE(box.onStrip(midX, midY));
        Vec2 at = box.toContent(midX, midY);
        EXPECT_NEAR(at.x, 160, 0.5f);
        EXPECT_NEAR(at.y, 480 + c.strip / 2, 0.5f);
        EXPECT_FALSE(box.onStrip(midX, p.content.y1 - 0.5f));
        EXPECT_LT(box.toContent(midX, p.content.y1 - 0.5f).y, 480);
        if (s.x0 > 0) EXPECT_FALSE(box.onStrip(s.x0 - 0.5f, midY));
        if (s.y1 < c.h) EXPECT_FALSE(box.onStrip(midX, s.y1 + 0.5f));
    }
}

TEST(Letterbox, WholeMultiplesOfTheContentWithinAnArea) {
    struct Case {
        int w, h, multiple;
    } cases[] = {
        {640, 960, 2}, {639, 960, 1}, {1920, 1032, 2}, {3824, 2112, 4}, {320, 480, 1}, {100, 100, 1}, {0, 0, 1}, {-5, 900, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(wholeMultipleWithin(c.w, c.h), c.multiple) << c.w << " by " << c.h;
}

}  // namespace
