// Fonts: the names the game asks for are mapped onto installed fonts found
// through fontconfig, opened with SDL_ttf at whole pixel sizes, and used both
// to measure texts (in content units, at scale 1) and to render them at the
// content scale of the screen they are drawn on. Fontconfig is started at the
// first lookup, or ahead of it on a thread of its own after prepare().
//
// Text in a box is broken into lines here, as SDL_ttf's wrapped lettering
// breaks it, and lettered line by line: SDL_ttf itself measures the whole
// rest of the text for every line it makes, so that its time grows with the
// square of the text's length (eight seconds for 100 KB in the alert's box).
// The lines, the size and every pixel come out as SDL_ttf's own.
#pragma once

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/display.h"

namespace eng::sdl {

// What a laid-out text depends on: font, pixel size, wrap width in pixels
// (0: one line), alignment and the text itself. Caches are keyed by TextKey
// and looked up by a TextKeyView of the text being drawn, so that a lookup
// builds no string.
struct TextKeyView {
    std::string_view font;
    int px = 0, wrap = 0, align = 0;
    std::string_view text;
    bool operator==(const TextKeyView& o) const {
        return px == o.px && wrap == o.wrap && align == o.align && font == o.font && text == o.text;
    }
};
struct TextKey {
    explicit TextKey(const TextKeyView& v) : font(v.font), px(v.px), wrap(v.wrap), align(v.align), text(v.text) {}
    TextKeyView view() const { return {font, px, wrap, align, text}; }
    std::string font;
    int px, wrap, align;
    std::string text;
};
struct TextKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TextKeyView& k) const;
    std::size_t operator()(const TextKey& k) const { return (*this)(k.view()); }
};
struct TextKeyEqual {
    using is_transparent = void;
    static TextKeyView viewOf(const TextKeyView& v) { return v; }
    static TextKeyView viewOf(const TextKey& k) { return k.view(); }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return viewOf(a) == viewOf(b);
    }
};

// A text broken into lines for a box `wrap` pixels wide (0: only at line
// ends), as SDL_ttf's wrapped lettering breaks it: each line's bytes (the
// character that ended a line is left out), and the size of the lettering,
// which is 0 by 0 when SDL_ttf would letter nothing (a text of no width, or
// one too large for a surface).
struct WrappedLines {
    struct Line {
        std::size_t begin = 0, end = 0;
    };
    std::vector<Line> lines;
    int width = 0, height = 0;
    int lineSkip = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Breaks `text` (up to its first NUL) for `wrap` pixels in `font`, aligned as
// `align` (which decides the width of a single left-aligned line). Time and
// the bytes given to SDL_ttf grow with the text's length: each line is
// measured on a window of the text after it, a few times the length of what
// fits, instead of on the whole rest. `shaped`, when given, adds the bytes
// handed to SDL_ttf to measure or size.
WrappedLines wrapLines(TTF_Font* font, const char* text, int wrap, TextAlign align, std::size_t* shaped = nullptr);

// The lines lettered as SDL_ttf's TTF_RenderUTF8_Blended_Wrapped letters
// them, in white on transparent (caller frees it), or null.
SDL_Surface* letterLines(TTF_Font* font, const char* text, const WrappedLines& lines, TextAlign align);

class FontLibrary : public TextMeasurer {
public:
    FontLibrary();
    ~FontLibrary() override;
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Starts fontconfig and finds the game's fonts on a thread of its own,
    // so that the first text need not wait for them (the window calls it
    // before it makes its renderer). Lookups wait for it to finish; nothing
    // else may use fontconfig meanwhile (two threads in it at once race, as
    // ThreadSanitizer shows), and in the game nothing else does.
    void prepare();
    // The font file that stands in for a font name ("Rockwell" ...).
    std::string fileFor(const std::string& fontName);
    // The opened font at a pixel size, or null when no font can be opened.
    TTF_Font* font(const std::string& fontName, int pixelSize);

    // Size in pixels of `text` laid out in `style` at `scale` pixels per unit.
    Vec2 layoutPixels(const std::string& text, const TextStyle& style, float scale);
    // White text on a transparent surface (caller frees it), or null.
    SDL_Surface* render(const std::string& text, const TextStyle& style, float scale);

    Vec2 measure(const std::string& text, const TextStyle& style) override;
    Vec2 letteringSize(const std::string& text, const TextStyle& style) override;

    static int pixelSize(float size, float scale);
    // The key of `text` in `style` at `scale`; it refers to both.
    static TextKeyView keyOf(const std::string& text, const TextStyle& style, float scale);

    // The bytes handed to SDL_ttf so far to measure or size texts in boxes.
    std::size_t shapedBytes() const { return shaped_; }

private:
    // The stand-in's file, from fc_ (started when null).
    std::string lookUp(const std::string& fontName);
    void waitForPrepare();

    std::thread preparing_;  // owns fc_ and files_ while it runs
    std::map<std::string, std::string> files_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::unordered_map<TextKey, Vec2, TextKeyHash, TextKeyEqual> sizes_;
    std::size_t shaped_ = 0;
    bool ttfReady_ = false;
    FcConfig* fc_ = nullptr;  // our own, so that it is freed with us
};

}  // namespace eng::sdl
