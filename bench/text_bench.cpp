// Laying out long texts: 1, 10 and 100 KB of words measured as the headless
// driver measures a text box (scale 1) and lettered as the window letters it
// (scale 2), in the alert's message box, in the promotion card's pitch box
// and on one line. The cost should grow with the length, not its square:
// each figure about ten times the one before.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <string>

#include "engine/backends/sdl/fonts.h"

using namespace eng;

namespace {

// Words of ordinary lengths, some with letters of two and three bytes, and
// a full stop now and then: no line breaks, so that nothing but the box
// decides where the lines go.
std::string prose(size_t bytes, unsigned salt) {
    static const char* const kWords[] = {"the",    "balloon", "café",  "naïve", "popcorn", "über",
                                         "levels", "—",       "sweet", "a",     "jelly",   "bursts"};
    std::string s = std::to_string(salt) + " ";
    unsigned n = salt * 7 + 1;
    while (s.size() < bytes) {
        n = n * 1103515245u + 12345u;
        s += kWords[(n >> 16) % std::size(kWords)];
        s += (n >> 8) % 9 == 0 ? ". " : " ";
    }
    // Whole characters only: back off to the start of the one the size cuts.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

// The alert's message (app.cpp's alert style, the alert's inner width), the
// card's pitch (promotions.cpp) and the card's title on one line.
TextStyle style(int which) {
    TextStyle st;
    if (which == 0) {
        st.font = "Architects Daughter";
        st.size = 15;
        st.boxWidth = 228;
        st.align = TextAlign::Center;
    } else if (which == 1) {
        st.font = "Gill Sans MT Condensed";
        st.size = 14;
        st.boxWidth = 130;
        st.boxHeight = 59;
    } else {
        st.font = "Gill Sans MT Condensed";
        st.size = 15;
    }
    return st;
}

const char* const kStyleNames[] = {"alert message", "card pitch", "one line"};

// Each pass lays out a text not seen before, so that no cache answers.
void BM_MeasureText(benchmark::State& state) {
    size_t bytes = static_cast<size_t>(state.range(0)) * 1024;
    TextStyle st = style(static_cast<int>(state.range(1)));
    sdl::FontLibrary fonts;
    fonts.measure("warm up", st);  // opens the font
    unsigned salt = 0;
    Vec2 size{};
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = prose(bytes, ++salt);
        state.ResumeTiming();
        size = fonts.measure(text, st);
        benchmark::DoNotOptimize(size);
    }
    state.SetLabel(kStyleNames[state.range(1)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["h"] = size.y;
}

void BM_LetterText(benchmark::State& state) {
    size_t bytes = static_cast<size_t>(state.range(0)) * 1024;
    TextStyle st = style(static_cast<int>(state.range(1)));
    sdl::FontLibrary fonts;
    if (SDL_Surface* s = fonts.render("warm up", st, 2)) SDL_FreeSurface(s);
    unsigned salt = 0;
    int h = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = prose(bytes, ++salt);
        state.ResumeTiming();
        SDL_Surface* s = fonts.render(text, st, 2);
        h = s ? s->h : 0;
        SDL_FreeSurface(s);
    }
    state.SetLabel(kStyleNames[state.range(1)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["h"] = h;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int which : {0, 1, 2})
        for (int kb : {1, 10, 100}) b->Args({kb, which});
}

BENCHMARK(BM_MeasureText)->Apply(sizes)->Unit(benchmark::kMillisecond);
// One line of 100 KB is wider than any surface SDL makes: only the boxes.
BENCHMARK(BM_LetterText)
    ->Args({1, 0})->Args({10, 0})->Args({100, 0})
    ->Args({1, 1})->Args({10, 1})->Args({100, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
