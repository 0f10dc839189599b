// The window's size at launch, for screens of every kind: the largest whole
// multiple of the content whose window, frame and all, fits the usable area.
#include "engine/backends/sdl/window_host.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowSize, TheLargestWholeMultipleThatFitsTheUsableArea) {
    struct Case {
        const char* what;
        int usableW, usableH, multiple;
    } cases[] = {
        {"a full HD screen, nothing taken", 1920, 1080, 2},
        {"a full HD screen less a top panel", 1920, 1053, 2},
        {"a full HD screen less a dock, the frame just fitting", 1920, 1008, 2},
        {"a full HD screen less a deep dock", 1920, 1000, 1},
        {"a laptop less its taskbar", 1366, 728, 1},
        {"an old monitor", 800, 600, 1},
        {"exactly the content", 320, 480, 1},
        {"smaller than the content", 200, 300, 1},
        {"nothing usable", 0, 0, 1},
        {"a 4K screen less its taskbar", 3840, 2112, 4},
        {"a portrait full HD screen: the width decides", 1080, 1920, 3},
        {"a 1440p screen", 2560, 1400, 2},
        {"a narrow tall area: the frame's width decides", 655, 2000, 1},
        {"one point wider than that", 656, 2000, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::sdl::defaultWindowMultiple(c.usableW, c.usableH), c.multiple) << c.what;
}

}  // namespace
