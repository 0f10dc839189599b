#include "engine/backends/sdl/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace eng::sdl {

namespace {

// The game's three lettering styles and the free fonts that stand in for
// them: a sturdy slab serif for titles and numbers, a friendly hand-drawn
// face for ordinary text, a condensed sans for small print.
struct StandIn {
    const char* name;
    const char* pattern;
};
constexpr StandIn kStandIns[] = {
    {"Rockwell", "Roboto Slab:style=Bold"},
    {"Architects Daughter", "Comic Neue:style=Regular"},
    {"Gill Sans MT Condensed", "Gillius ADF No2 Cond:style=Condensed"},
};
constexpr const char* kFallback = "DejaVu Sans:style=Book";

// Both substitutions must precede FcFontMatch, which then picks the nearest installed font, not
// necessarily the family named. Empty means no file was found.
std::string match(FcConfig* config, const char* pattern) {
    std::string file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return file;
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* found = FcFontMatch(config, pat, &result);
    if (found) {
        FcChar8* f = nullptr;
        // The string belongs to the found pattern, so it is copied before that pattern is
        // destroyed.
        if (FcPatternGetString(found, FC_FILE, 0, &f) == FcResultMatch && f) file = reinterpret_cast<char*>(f);
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return file;
}

}  // namespace

FontLibrary::FontLibrary() {
    ttfReady_ = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ttfReady_) std::fprintf(stderr, "fonts: SDL_ttf could not start: %s\n", TTF_GetError());
}

FontLibrary::~FontLibrary() {
    // The thread writes members freed below, and destroying a thread still joinable would end the
    // program.
    waitForPrepare();
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (fc_) FcConfigDestroy(fc_);
}

void FontLibrary::prepare() {
    // A finished thread stays joinable until a lookup joins it, so a second call does nothing in
    // either state.
    if (preparing_.joinable() || fc_) return;
    preparing_ = std::thread([this] {
        // This calls lookUp() directly: fileFor() would make the thread join itself.
        for (const auto& s : kStandIns) files_[s.name] = lookUp(s.name);
    });
}

void FontLibrary::waitForPrepare() {
    if (preparing_.joinable()) preparing_.join();
}

std::string FontLibrary::lookUp(const std::string& fontName) {
    const char* pattern = kFallback;
    for (const auto& s : kStandIns)
        if (fontName == s.name) pattern = s.pattern;
    if (!fc_) fc_ = FcInitLoadConfigAndFonts();
    std::string file = fc_ ? match(fc_, pattern) : std::string{};
    if (file.empty() && fc_) file = match(fc_, kFallback);
    if (file.empty()) std::fprintf(stderr, "fonts: no font found for \"%s\"\n", fontName.c_str());
    return file;
}

std::string FontLibrary::fileFor(const std::string& fontName) {
    waitForPrepare();
    auto it = files_.find(fontName);
    if (it != files_.end()) return it->second;
    return files_[fontName] = lookUp(fontName);
}

int FontLibrary::pixelSize(float size, float scale) {
    return std::max(1, static_cast<int>(std::lround(size * scale)));
}

TTF_Font* FontLibrary::font(const std::string& fontName, int px) {
    std::string file = fileFor(fontName);
    // Keyed by file, so two names that fall back to the same file share one opened font per size.
    auto key = std::make_pair(file, px);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = (ttfReady_ && !file.empty()) ? TTF_OpenFont(file.c_str(), px) : nullptr;
    if (!f && ttfReady_) std::fprintf(stderr, "fonts: cannot open %s: %s\n", file.c_str(), TTF_GetError());
    fonts_[key] = f;
    return f;
}

// 0 means no box, so a very narrow box is held at 1: a width of 0.4 at scale 1 rounds to 0 and
// becomes 1.
static int wrapPixels(const TextStyle& st, float scale) {
    return st.boxWidth > 0 ? std::max(1, static_cast<int>(std::lround(st.boxWidth * scale))) : 0;
}

std::size_t TextKeyHash::operator()(const TextKeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string_view>{}(k.font));
    mix(static_cast<std::size_t>(k.px) * 31 + static_cast<std::size_t>(k.align));
    mix(static_cast<std::size_t>(k.wrap));
    return h;
}

// Sizes are rounded first, so close scales share a key: unboxed text of size 12 gives 12 px at
// both 1.0 and 1.01.
TextKeyView FontLibrary::keyOf(const std::string& text, const TextStyle& st, float scale) {
    return {st.font, pixelSize(st.size, scale), wrapPixels(st, scale), static_cast<int>(st.align), text};
}

Vec2 FontLibrary::layoutPixels(const std::string& text, const TextStyle& st, float scale) {
    if (text.empty()) return {0, 0};
    TextKeyView key = keyOf(text, st, scale);
    int px = key.px, wrap = key.wrap;
    auto it = sizes_.find(key);
    if (it != sizes_.end()) return it->second;
    Vec2 sz{0, 0};
    if (TTF_Font* f = font(st.font, px)) {
        if (wrap == 0 && text.find('\n') == std::string::npos) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(f, text.c_str(), &w, &h) == 0) sz = {static_cast<float>(w), static_cast<float>(h)};
        } else {
            WrappedLines lines = wrapLines(f, text.c_str(), wrap, st.align, &shaped_);
            if (!lines.empty()) sz = {static_cast<float>(lines.width), static_cast<float>(lines.height)};
        }
    }
    if (sizes_.size() > 4096) sizes_.clear();
    sizes_.emplace(TextKey(key), sz);
    return sz;
}

SDL_Surface* FontLibrary::render(const std::string& text, const TextStyle& st, float scale) {
    if (text.empty()) return nullptr;
    TTF_Font* f = font(st.font, pixelSize(st.size, scale));
    if (!f) return nullptr;
    int wrap = wrapPixels(st, scale);
    if (wrap == 0 && text.find('\n') == std::string::npos)
        return TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    WrappedLines lines = wrapLines(f, text.c_str(), wrap, st.align, &shaped_);
    return letterLines(f, text.c_str(), lines, st.align);
}

// ---- lines in a box ----

namespace {

// SDL_ttf's reading of one character of UTF-8 (its UTF8_getch): how an
// ill-formed sequence reads, and how many bytes it takes, decide where the
// lines break, so the text is read here exactly as there.
constexpr Uint32 kUnknownChar = 0xFFFD;

Uint32 readChar(const unsigned char* p, std::size_t left, std::size_t& used) {
    Uint32 ch = kUnknownChar;
    std::size_t more = 0;
    const unsigned char b = p[0];
    if (b >= 0xFC) {
        if ((b & 0xFE) == 0xFC) ch = b & 0x01u, more = 5;
    } else if (b >= 0xF8) {
        if ((b & 0xFC) == 0xF8) ch = b & 0x03u, more = 4;
    } else if (b >= 0xF0) {
        if ((b & 0xF8) == 0xF0) ch = b & 0x07u, more = 3;
    } else if (b >= 0xE0) {
        if ((b & 0xF0) == 0xE0) ch = b & 0x0Fu, more = 2;
    } else if (b >= 0xC0) {
        if ((b & 0xE0) == 0xC0) ch = b & 0x1Fu, more = 1;
    } else if ((b & 0x80) == 0) {
        ch = b;
    }
    std::size_t rest = left - 1;
    const unsigned char* q = p;
    while (more > 0 && rest > 0) {
        ++q;
        if ((*q & 0xC0) != 0x80) {
            ch = kUnknownChar;
            break;
        }
        ch = (ch << 6) | (*q & 0x3Fu);
        --rest;
        --more;
    }
    if (more > 0 || (ch >= 0xD800 && ch <= 0xDFFF) || ch == 0xFFFE || ch == 0xFFFF || ch > 0x10FFFF) ch = kUnknownChar;
    used = left - rest;
    return ch;
}

// How much of the rest of a text fits on a line. SDL_ttf's wrapping asks
// TTF_MeasureUTF8 with the whole rest of the text, which shapes all of it
// (HarfBuzz) to count the glyphs that fit in the width: that is where its
// time goes with the square of the length. The count depends only on the
// glyphs up to the first that does not fit, and the shaping of a glyph only
// on a few characters after it, so a window of the rest gives the same
// count once it reaches well past that glyph:
//  - a glyph comes from at most kBytesPerGlyph bytes (one character of
//    UTF-8, or a ligature of the fonts' two or three letters), so the
//    glyph that ended the count lies within (count + 1) * kBytesPerGlyph
//    bytes, and the window must reach kContextBytes further;
//  - a line end stops the line whatever the count, so when one comes
//    early, the window need only show that everything up to it fits;
//  - a window that reaches the end of the text is the very question
//    SDL_ttf asks (every text shorter than the first window is laid out
//    by the same calls as SDL_ttf's own).
// A window too short for its answer is doubled and asked again; the next
// line starts from what this one needed.
constexpr std::size_t kBytesPerGlyph = 4, kContextBytes = 64, kFirstWindow = 256;

class LineFitter {
public:
    LineFitter(TTF_Font* font, int wrap, std::size_t* shaped) : font_(font), wrap_(wrap), shaped_(shaped) {}

    // The count TTF_MeasureUTF8(rest) would give, or false where it fails.
    bool count(const char* rest, std::size_t restLen, int& count) {
        std::size_t want = next_;
        for (;;) {
            std::size_t end = std::min(want, restLen), lineEnd = 0;
            for (std::size_t i = 0; i < end && want < restLen; ++i) {
                if (rest[i] == '\n' || rest[i] == '\r') {
                    lineEnd = i + 1;  // the bytes up to and with it
                    end = std::min(restLen, kBytesPerGlyph * lineEnd + kContextBytes);
                    break;
                }
            }
            window_.assign(rest, end);
            if (shaped_) *shaped_ += end;
            int extent = 0;
            count = 0;
            if (TTF_MeasureUTF8(font_, window_.c_str(), wrap_, &extent, &count) < 0) return false;
            const std::size_t reach = (static_cast<std::size_t>(count) + 1) * kBytesPerGlyph + kContextBytes;
            bool whole = end == restLen;
            bool ended = reach <= end;
            // The window holds at least lineEnd glyphs, each shaped as in the
            // whole text: if that many fit, the line runs to its end.
            bool toLineEnd = lineEnd > 0 && static_cast<std::size_t>(count) >= lineEnd;
            if (whole || ended || toLineEnd) {
                next_ = std::max(kFirstWindow, reach + reach / 4);
                return true;
            }
            // (With a line end in the window one of the above holds; were
            // it not so, the whole rest is asked.)
            want = lineEnd > 0 ? restLen : std::max(want, end) * 2;
        }
    }

private:
    TTF_Font* font_;
    int wrap_;
    std::size_t* shaped_;
    std::size_t next_ = kFirstWindow;
    std::string window_;
};

// SDL_ttf letters a surface no larger than this (its AllocateAlignedPixels:
// rows of whole 16-byte blocks, all of it under 2 GB).
bool surfaceFits(int width, int height) {
    constexpr std::size_t kAlign = 15;
    const std::size_t pitch = ((static_cast<std::size_t>(width) + kAlign) * 4 + kAlign) & ~kAlign;
    const std::size_t limit = static_cast<std::size_t>(SDL_MAX_SINT32);
    return pitch <= limit && static_cast<std::size_t>(height) <= (limit - sizeof(void*) - kAlign) / pitch;
}

// Lays `line` (white on transparent) over `into` at (x, y), as SDL_ttf puts
// each glyph on a surface: the alpha of what is there and of what comes
// are joined bit by bit; anything outside `into` is cut off.
void layOver(SDL_Surface* into, const SDL_Surface* line, int x, int y) {
    int x0 = std::max(0, x), x1 = std::min(into->w, x + line->w);
    int y0 = std::max(0, y), y1 = std::min(into->h, y + line->h);
    for (int row = y0; row < y1; ++row) {
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(into->pixels) + row * into->pitch);
        const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(line->pixels) + (row - y) * line->pitch);
        for (int col = x0; col < x1; ++col) dst[col] |= src[col - x];
    }
}

}  // namespace

WrappedLines wrapLines(TTF_Font* font, const char* text, int wrap, TextAlign align, std::size_t* shaped) {
    WrappedLines out;
    if (!font || !text || wrap < 0) return out;
    const std::size_t len = std::strlen(text);
    if (len == 0) return out;
    int width = 0, height = 0;
    if (shaped) *shaped += len;
    if (TTF_SizeUTF8(font, text, &width, &height) < 0 || width == 0) return out;

    // The lines, found as SDL_ttf's TTF_Render_Wrapped_Internal finds them:
    // as many characters as its measure counts, cut back to just after the
    // last blank, tab or line end among them (in the middle of a word when
    // there is none); a line end ends a line at once and is not part of it.
    // Byte order marks count for nothing. Without a box only line ends break.
    LineFitter fitter(font, wrap, shaped);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t pos = 0;
    do {
        const std::size_t start = pos;
        int maxCount = 0;
        if (wrap > 0) {
            if (!fitter.count(text + pos, len - pos, maxCount)) return {};
            if (maxCount == 0) maxCount = 1;
        }
        int chars = 0;
        std::size_t cut = std::string::npos, ended = std::string::npos;
        while (pos < len) {
            std::size_t used = 0;
            Uint32 c = readChar(bytes + pos, len - pos, used);
            pos += used;
            if (c == 0xFEFF || c == 0xFFFE) continue;
            ++chars;
            bool breaks = wrap > 0 ? (c == ' ' || c == '\t' || c == '\r' || c == '\n') : c == '\n';
            if (breaks) {
                cut = pos;
                if (c == '\n' || c == '\r') {
                    ended = pos - 1;
                    break;
                }
            }
            if (chars == maxCount) break;
        }
        if (cut != std::string::npos && pos < len) pos = cut;
        out.lines.push_back({start, ended != std::string::npos ? ended : pos});
    } while (pos < len);

    out.lineSkip = TTF_FontLineSkip(font);
    const int rowHeight = std::max(height, out.lineSkip);
    const int count = static_cast<int>(out.lines.size());
    if (wrap == 0) {
        if (count > 1) {
            width = 0;
            std::string line;
            for (const auto& l : out.lines) {
                line.assign(text + l.begin, l.end - l.begin);
                if (shaped) *shaped += line.size();
                int w = 0, h = 0;
                if (TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) width = std::max(w, width);
            }
        }
    } else {
        // A single line that was not cut keeps its own width when it is
        // aligned left.
        width = count <= 1 && align == TextAlign::Left ? std::min(wrap, width) : wrap;
    }
    height = rowHeight + out.lineSkip * (count - 1);
    if (width <= 0 || !surfaceFits(width, height)) return {};
    out.width = width;
    out.height = height;
    return out;
}

SDL_Surface* letterLines(TTF_Font* font, const char* text, const WrappedLines& lines, TextAlign align) {
    if (!font || lines.empty()) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, lines.width, lines.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // White with no alpha, as SDL_ttf starts a blended surface.
    SDL_FillRect(out, nullptr, 0x00FFFFFFu);
    const SDL_Color white{255, 255, 255, 255};
    std::string line;
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        const auto& l = lines.lines[i];
        if (l.end == l.begin) continue;
        line.assign(text + l.begin, l.end - l.begin);
        // A line of no width (byte order marks only) letters nothing.
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.c_str(), white);
        if (!s) continue;
        int x = align == TextAlign::Right    ? lines.width - s->w
                : align == TextAlign::Center ? lines.width / 2 - s->w / 2
                                             : 0;
        layOver(out, s, x, static_cast<int>(i) * lines.lineSkip);
        SDL_FreeSurface(s);
    }
    return out;
}

Vec2 FontLibrary::measure(const std::string& text, const TextStyle& style) {
    return layoutPixels(text, style, 1.0f);
}

// Lines in a box are lettered across the box's width, each placed by the
// alignment; the lettering itself is as wide as the widest of them, without
// the blanks they were broken at.
Vec2 FontLibrary::letteringSize(const std::string& text, const TextStyle& style) {
    Vec2 whole = measure(text, style);
    TextKeyView key = keyOf(text, style, 1.0f);
    if (whole.x <= 0 || key.wrap == 0) return whole;
    TTF_Font* f = font(style.font, key.px);
    if (!f) return whole;
    WrappedLines lines = wrapLines(f, text.c_str(), key.wrap, style.align, &shaped_);
    int widest = 0;
    std::string line;
    for (const auto& l : lines.lines) {
        line.assign(text, l.begin, l.end - l.begin);
        // The blank a line was broken at is lettered but shows nothing.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
    }
    return {std::min(whole.x, static_cast<float>(widest)), whole.y};
}

}  // namespace eng::sdl
