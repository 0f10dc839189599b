// The letterbox in whole pixels: where the content and the bars lie on
// surfaces of every shape, and the whole multiples of the content an area takes.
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

TEST(Letterbox, WholeMultiplesOfTheContentWithinAnArea) {
    struct Case {
        int w, h, multiple;
    } cases[] = {
        {640, 960, 2}, {639, 960, 1}, {1920, 1032, 2}, {3824, 2112, 4}, {320, 480, 1}, {100, 100, 1}, {0, 0, 1}, {-5, 900, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(wholeMultipleWithin(c.w, c.h), c.multiple) << c.w << " by " << c.h;
}

}  // namespace
