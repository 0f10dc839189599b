// The font library: a library prepared ahead (fontconfig on its own thread)
// finds the very files a library that looks each name up when asked finds,
// and one that goes while it prepares waits for its thread.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/backends/sdl/fonts.h"

using namespace eng;

namespace {

TEST(FontLibrary, APreparedLibraryFindsTheSameFilesAsOneThatLooksUpWhenAsked) {
    const char* names[] = {"Rockwell", "Architects Daughter", "Gill Sans MT Condensed", "No Such Face"};
    sdl::FontLibrary asked;
    std::string files[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) files[i] = asked.fileFor(names[i]);
    // Fontconfig is not used elsewhere while a library prepares.
    sdl::FontLibrary prepared;
    prepared.prepare();
    prepared.prepare();  // once is enough; again changes nothing
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_FALSE(files[i].empty());
        EXPECT_EQ(prepared.fileFor(names[i]), files[i]);
    }
    // The stand-ins are three different faces, and an unknown name gets the
    // fallback, which none of them is.
    EXPECT_NE(asked.fileFor(names[0]), asked.fileFor(names[1]));
    EXPECT_NE(asked.fileFor(names[1]), asked.fileFor(names[2]));
    EXPECT_NE(asked.fileFor(names[3]), asked.fileFor(names[0]));
    TextStyle style;
    style.font = "Rockwell";
    style.size = 20;
    EXPECT_EQ(prepared.measure("Fizzlum", style).x, asked.measure("Fizzlum", style).x);
    EXPECT_GT(prepared.measure("Fizzlum", style).x, 0);
}

TEST(FontLibrary, GoingWhilePreparingWaitsForTheThread) {
    for (int i = 0; i < 3; ++i) {
        sdl::FontLibrary fonts;
        fonts.prepare();
    }
}

}  // namespace
