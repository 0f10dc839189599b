// fq_pagegen: draws the fourteen how-to-play pages with the game's own
// renderer from the board's real tiles and pieces, and writes each as
// inspageN.jpg (300 by 400) and inspageN@2x.jpg (600 by 800, drawn at scale
// 2 rather than enlarged, so it stays sharp on high-density screens).
//
//   fq_pagegen --res DIR [--out DIR] [--draft]
//
// DIR is the resource folder holding the piece images; the pages go into
// --out, which defaults to DIR. A page whose text would leave the page, or
// that names an image the folder lacks, fails the run before anything is
// written; --draft writes the pages all the same, to look at the fault.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/backends/headless/headless_host.h"
#include "engine/runtime.h"
#include "pages.h"

namespace {

namespace fs = std::filesystem;
using namespace fq::pages;

struct Options {
    std::string res, out;
    bool draft = false;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: fq_pagegen --res DIR [--out DIR] [--draft]\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--draft") {
            o.draft = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        if (a == "--res") o.res = argv[++i];
        else if (a == "--out") o.out = argv[++i];
        else usage();
    }
    if (o.res.empty()) usage();
    if (o.out.empty()) o.out = o.res;
    return o;
}

std::string at2x(const std::string& name) {
    auto dot = name.rfind('.');
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

// The renderer quietly skips what it cannot draw and crops what leaves the
// page, so the generator checks for itself: every image exists at both
// sizes, every shape but the backdrop lies on the page, and so does every
// text, measured at both scales.
void checkScene(const eng::DisplayObject& obj, eng::sdl::FontLibrary& fonts, const Options& o, int page,
                std::vector<std::string>& faults) {
    auto fail = [&](const std::string& what) { faults.push_back("page " + std::to_string(page) + ": " + what); };
    if (obj.kind() == eng::Kind::Group) {
        for (const auto& c : static_cast<const eng::Group&>(obj).children()) checkScene(*c, fonts, o, page, faults);
        return;
    }
    if (obj.kind() == eng::Kind::Image) {
        const auto& file = static_cast<const eng::ImageObject&>(obj).file;
        for (const auto& f : {file, at2x(file)})
            if (!fs::exists(fs::path(o.res) / f)) fail("no image " + f + " in " + o.res);
    }
    if (obj.kind() != eng::Kind::Text) {
        eng::Bounds b = obj.contentBounds();
        if (!obj.props.flag("backdrop") &&
            (b.xMin < -0.5f || b.yMin < -0.5f || b.xMax > kPageW + 0.5f || b.yMax > kPageH + 0.5f))
            fail("a shape reaches past the page, to (" + std::to_string(b.xMin) + ", " + std::to_string(b.yMin) +
                 ") - (" + std::to_string(b.xMax) + ", " + std::to_string(b.yMax) + ")");
        return;
    }
    const auto& t = static_cast<const eng::TextObject&>(obj);
    eng::Vec2 s1 = fonts.layoutPixels(t.text(), t.style, 1), s2 = fonts.layoutPixels(t.text(), t.style, 2);
    float w = std::max({s1.x, s2.x / 2, t.style.boxWidth}), h = std::max(s1.y, s2.y / 2);
    eng::Affine m = t.contentTransform();
    for (float fx : {0.f, 1.f}) {
        for (float fy : {0.f, 1.f}) {
            eng::Vec2 p = m.apply({(fx - t.anchorX) * w, (fy - t.anchorY) * h});
            if (p.x < 1 || p.y < 1 || p.x > kPageW - 1 || p.y > kPageH - 1) {
                fail("text \"" + t.text().substr(0, 30) + "\" leaves the page");
                return;
            }
        }
    }
}

void savePage(SDL_Surface* full, float scale, const std::string& path) {
    int w = static_cast<int>(kPageW * scale), h = static_cast<int>(kPageH * scale);
    SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!page) throw std::runtime_error(std::string("cannot make a page: ") + SDL_GetError());
    SDL_Rect src{0, 0, w, h};
    SDL_SetSurfaceBlendMode(full, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(full, &src, page, nullptr);
    int rc = IMG_SaveJPG(page, path.c_str(), 90);
    SDL_FreeSurface(page);
    if (rc != 0) throw std::runtime_error("cannot write " + path + ": " + IMG_GetError());
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    auto start = std::chrono::steady_clock::now();
    try {
        fs::create_directories(o.out);
        eng::Runtime rt(1);
        eng::headless::HeadlessHost host(rt, o.res, "");
        eng::sdl::FontLibrary fonts;
        setMeasurer(&fonts);
        struct Unset {
            ~Unset() { setMeasurer(nullptr); }
        } unset;
        const auto& pages = allPages();
        std::vector<std::string> faults;
        for (size_t i = 0; i < pages.size(); ++i) {
            auto g = rt.stage().newGroup();
            pages[i](*g);
            checkScene(*g, fonts, o, static_cast<int>(i) + 1, faults);
            g->removeSelf();
        }
        for (const auto& f : faults) std::fprintf(stderr, "fq_pagegen: %s\n", f.c_str());
        if (!faults.empty() && !o.draft) return 1;
        // All pages at one scale, then at the next: the host keeps one
        // renderer per scale and decodes each image once for it.
        for (float scale : {1.f, 2.f}) {
            for (size_t i = 0; i < pages.size(); ++i) {
                int n = static_cast<int>(i) + 1;
                auto g = rt.stage().newGroup();
                pages[i](*g);
                std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> full(host.renderSurface(scale),
                                                                              SDL_FreeSurface);
                if (!full) throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
                std::string name = "inspage" + std::to_string(n) + (scale == 1 ? ".jpg" : "@2x.jpg");
                savePage(full.get(), scale, (fs::path(o.out) / name).string());
                g->removeSelf();
            }
        }
        if (!faults.empty()) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fq_pagegen: %s\n", e.what());
        return 1;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("fq_pagegen: %zu pages at two sizes in %.0f ms\n", allPages().size(), ms);
    return 0;
}
