// The font library: a library prepared ahead (fontconfig on its own thread)
// finds the very files a library that looks each name up when asked finds,
// and one that goes while it prepares waits for its thread; a text in a box
// comes out as SDL_ttf's own wrapping makes it, at a cost that grows with
// its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// ---- text in a box ----

namespace {

// Words of ordinary lengths, some of two and three bytes, for `bytes` bytes;
// `lineEvery` > 0 puts a line end after every so many words.
std::string prose(size_t bytes, int lineEvery = 0) {
    static const char* const kWords[] = {"the",   "balloon", "café", "naïve", "popcorn", "über", "levels",
                                         "—",     "sweet",   "a",    "jelly", "bursts",  "office", "affluent"};
    std::string s;
    unsigned n = 1;
    for (int i = 1; s.size() < bytes; ++i) {
        n = n * 1103515245u + 12345u;
        s += kWords[(n >> 16) % std::size(kWords)];
        s += lineEvery > 0 && i % lineEvery == 0 ? "\n" : (n >> 8) % 9 == 0 ? ". " : " ";
    }
    return s;
}

struct BoxStyle {
    const char* font;
    float size, box;
    TextAlign align;
};

}  // namespace

// The lines, the size and every pixel of a text in a box as SDL_ttf's own
// wrapped lettering makes them, for the game's boxes and odd texts alike:
// line ends of every kind, blanks and tabs, words longer than the box,
// ligatures, letters of two to four bytes, byte order marks, ill-formed
// UTF-8, and texts long enough that each line is measured on a window.
TEST(FontLibrary, TextInABoxIsLaidOutAndLetteredAsSdlTtfDoesIt) {
    const BoxStyle styles[] = {
        {"Architects Daughter", 15, 228, TextAlign::Center},  // the alert's message
        {"Gill Sans MT Condensed", 14, 130, TextAlign::Left},  // the card's pitch
        {"Rockwell", 25, 340, TextAlign::Left},                // the splash's credit line
        {"Architects Daughter", 12, 120, TextAlign::Right},
        {"No Such Face", 16, 90, TextAlign::Left},             // the fallback
        {"Rockwell", 18, 0, TextAlign::Center},                // no box: lines at line ends
    };
    const std::string texts[] = {
        "There is a new version available in the app store, to maximize gameplay experience, it's advisable to "
        "update your version. Now with five new modes.",
        "Pop your way through a hundred skies.",
        "More Apps by this developer",
        "one",
        "first line\nsecond line\n\nafter a blank line\n",
        "\nstarts with a line end",
        "windows\r\nline ends\r\rand old ones",
        "\n\n",
        "tabs\tand  double  blanks   and trailing blanks   ",
        "     ",
        "Antidisestablishmentarianismfloccinaucinihilipilificationsupercalifragilistic words",
        "office affluent fiddle ffi ffl fjord",
        "café naïve über — ☃ 🎈 ĀĒĪŌŪ ǕǗǙ 中文字符测试 한국어",
        "\xEF\xBB\xBF" "byte order \xEF\xBB\xBF" "marks",
        "\xEF\xBB\xBF",
        "ill \xC3( formed \x80\x80 utf \xF0\x9F\x8E 8 \xFF\xFE end",
        prose(1500),
        prose(3000, 7),
        std::string(300, '\n') + "after many line ends",
        std::string(600, 'w'),
        [] {
            std::string s;
            for (int i = 0; i < 40; ++i) s += "marks\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF between ";
            return s;
        }(),
    };
    sdl::FontLibrary fonts;
    for (const BoxStyle& bs : styles) {
        for (float scale : {1.0f, 2.0f}) {
            TextStyle st;
            st.font = bs.font;
            st.size = bs.size;
            st.boxWidth = bs.box;
            st.align = bs.align;
            TTF_Font* f = fonts.font(st.font, sdl::FontLibrary::pixelSize(st.size, scale));
            ASSERT_TRUE(f);
            int wrap = bs.box > 0 ? static_cast<int>(std::lround(bs.box * scale)) : 0;
            for (size_t i = 0; i < std::size(texts); ++i) {
                const std::string& text = texts[i];
                SCOPED_TRACE(std::string(bs.font) + " " + std::to_string(bs.size) + " in " + std::to_string(wrap) +
                             " px, text " + std::to_string(i));
                if (wrap == 0 && text.find('\n') == std::string::npos) continue;  // one line: SDL_ttf's own
                TTF_SetFontWrappedAlign(f, bs.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                           : bs.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                          : TTF_WRAPPED_ALIGN_LEFT);
                SDL_Surface* want =
                    TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
                SDL_Surface* got = fonts.render(text, st, scale);
                Vec2 size = fonts.layoutPixels(text, st, scale);
                if (!want) {
                    EXPECT_FALSE(got);
                    EXPECT_EQ(size.x, 0);
                    EXPECT_EQ(size.y, 0);
                } else {
                    EXPECT_EQ(size.x, want->w);
                    EXPECT_EQ(size.y, want->h);
                    ASSERT_TRUE(got);
                    ASSERT_EQ(got->w, want->w);
                    ASSERT_EQ(got->h, want->h);
                    ASSERT_EQ(got->format->format, want->format->format);
                    int differ = 0;
                    for (int y = 0; y < want->h; ++y)
                        differ += std::memcmp(static_cast<Uint8*>(got->pixels) + y * got->pitch,
                                              static_cast<Uint8*>(want->pixels) + y * want->pitch,
                                              static_cast<size_t>(want->w) * 4) != 0;
                    EXPECT_EQ(differ, 0) << "rows that differ, of " << want->h;
                }
                SDL_FreeSurface(want);
                SDL_FreeSurface(got);
            }
        }
    }
}

// What laying out a text in a box hands SDL_ttf to shape grows with the
// text's length, whatever the text: eight times the text, eight times the
// bytes (SDL_ttf's own wrapping shapes the rest of the text for every line:
// sixty-four times as many).
TEST(FontLibrary, TheWorkOfLayingOutATextInABoxGrowsWithItsLength) {
    struct Case {
        const char* name;
        std::string (*make)(size_t bytes);
    } cases[] = {
        {"prose", [](size_t n) { return prose(n); }},
        {"prose in short lines", [](size_t n) { return prose(n, 3); }},
        {"line ends only", [](size_t n) { return std::string(n, '\n'); }},
        {"one long word", [](size_t n) { return std::string(n, 'm'); }},
        {"ill-formed bytes", [](size_t n) { return std::string(n, '\x80'); }},
    };
    TextStyle st;
    st.font = "Architects Daughter";
    st.size = 15;
    st.boxWidth = 228;
    st.align = TextAlign::Center;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t shaped[2] = {0, 0};
        const size_t lengths[2] = {4 * 1024, 32 * 1024};
        for (int i = 0; i < 2; ++i) {
            sdl::FontLibrary fonts;
            EXPECT_GT(fonts.measure(c.make(lengths[i]), st).y, 0);
            shaped[i] = fonts.shapedBytes();
        }
        EXPECT_GT(shaped[0], lengths[0]);
        EXPECT_LT(static_cast<double>(shaped[1]) / static_cast<double>(shaped[0]), 8 * 1.25);
        EXPECT_LT(shaped[1], 100 * lengths[1]);
    }
}

// The lettering of a boxed text is as wide as its widest line, not as the
// box its lines are laid across; a text on one line is as wide as measured.
TEST(FontLibrary, TheLetteringOfABoxedTextIsAsWideAsItsWidestLine) {
    sdl::FontLibrary fonts;
    TextStyle one;
    one.font = "Rockwell";
    one.size = 20;
    int wide = 0, narrow = 0, h = 0;
    TTF_Font* f = fonts.font("Rockwell", sdl::FontLibrary::pixelSize(20, 1));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(TTF_SizeUTF8(f, "Fizzlum", &wide, &h), 0);
    ASSERT_EQ(TTF_SizeUTF8(f, "Quirk", &narrow, &h), 0);
    EXPECT_EQ(fonts.letteringSize("Fizzlum", one).x, fonts.measure("Fizzlum", one).x);

    for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        TextStyle box = one;
        box.boxWidth = 300;
        box.align = align;
        // Two lines, "Fizzlum" and "Quirk", in a box far wider than both.
        Vec2 whole = fonts.measure("Fizzlum\nQuirk", box);
        Vec2 lettering = fonts.letteringSize("Fizzlum\nQuirk", box);
        EXPECT_EQ(whole.x, 300);
        EXPECT_EQ(lettering.y, whole.y);
        EXPECT_EQ(lettering.x, static_cast<float>(std::max(wide, narrow)));
        // Broken at the blank, in a box just wider than the longer word: the
        // blank that ends the first line is no part of the lettering.
        TextStyle tight = box;
        tight.boxWidth = static_cast<float>(wide + 4);
        Vec2 broken = fonts.letteringSize("Fizzlum Quirk", tight);
        EXPECT_EQ(broken.y, lettering.y) << "two lines";
        EXPECT_EQ(broken.x, static_cast<float>(std::max(wide, narrow)));
    }
}
