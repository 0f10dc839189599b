/*
 * Turns a font name into a file through fontconfig, opens it with SDL_ttf at a whole pixel size,
 * and measures or draws text with it. Measuring and drawing both go through font(), which asks
 * fileFor(), which calls lookUp() for a name not seen before. Files, opened fonts and sizes are
 * each remembered, failures included, so a failed search or opening is not repeated. A lookup
 * first joins the thread prepare() may have started, because both use the same map and
 * configuration.
 */
#include "engine/backends/sdl/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>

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
        // One line is measured without drawing. Wrapped text is rendered and its surface measured,
        // so the size agrees with what render() returns.
        if (wrap == 0 && text.find('\n') == std::string::npos) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(f, text.c_str(), &w, &h) == 0) sz = {static_cast<float>(w), static_cast<float>(h)};
        } else if (SDL_Surface* s = render(text, st, scale)) {
            sz = {static_cast<float>(s->w), static_cast<float>(s->h)};
            SDL_FreeSurface(s);
        }
    }
    // The whole cache is dropped once it has passed 4096 entries. The new key then copies its
    // strings, since the view only refers to the caller's.
    if (sizes_.size() > 4096) sizes_.clear();
    sizes_.emplace(TextKey(key), sz);
    return sz;
}

SDL_Surface* FontLibrary::render(const std::string& text, const TextStyle& st, float scale) {
    if (text.empty()) return nullptr;
    TTF_Font* f = font(st.font, pixelSize(st.size, scale));
    if (!f) return nullptr;
    SDL_Color white{255, 255, 255, 255};
    int wrap = wrapPixels(st, scale);
    int align = st.align == TextAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                : st.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_LEFT;
    // Alignment is kept in the font, which other styles share, so it is set before every drawing.
    TTF_SetFontWrappedAlign(f, align);
    SDL_Surface* s = nullptr;
    // The same test as in layoutPixels(). With a newline but no box, wrap is 0 and lines break
    // only at newlines.
    if (wrap == 0 && text.find('\n') == std::string::npos)
        s = TTF_RenderUTF8_Blended(f, text.c_str(), white);
    else
        s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrap));
    return s;
}

Vec2 FontLibrary::measure(const std::string& text, const TextStyle& style) {
    return layoutPixels(text, style, 1.0f);
}

}  // namespace eng::sdl
