// Checks the how-to-play pages that tools/pagegen writes into the resource
// folder: all fourteen exist at 300 by 400 and as "@2x" at 600 by 800, they
// decode, they are real pictures rather than flat fills, each page differs
// from every other, and each @2x page is the same page drawn finer, not its
// small page enlarged.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 14;
const std::string kDir = FQ_TEST_RESOURCE_DIR;

// A decoded picture as plain RGB bytes.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    int at(int x, int y, int k) const { return rgb[(static_cast<size_t>(y) * w + x) * 3 + k]; }
};

std::string pageName(int n, bool big) { return "inspage" + std::to_string(n) + (big ? "@2x.jpg" : ".jpg"); }

bool load(const std::string& name, Picture& out) {
    SDL_Surface* s = IMG_Load((fs::path(kDir) / name).c_str());
    if (!s) return false;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    out.w = c->w;
    out.h = c->h;
    out.rgb.resize(static_cast<size_t>(c->w) * c->h * 3);
    for (int y = 0; y < c->h; ++y)
        std::memcpy(&out.rgb[static_cast<size_t>(y) * c->w * 3], static_cast<unsigned char*>(c->pixels) + y * c->pitch,
                    static_cast<size_t>(c->w) * 3);
    SDL_FreeSurface(c);
    return true;
}

// Each 2 by 2 block averaged into one pixel.
Picture halve(const Picture& p) {
    Picture o;
    o.w = p.w / 2;
    o.h = p.h / 2;
    o.rgb.resize(static_cast<size_t>(o.w) * o.h * 3);
    for (int y = 0; y < o.h; ++y)
        for (int x = 0; x < o.w; ++x)
            for (int k = 0; k < 3; ++k) {
                int s = p.at(2 * x, 2 * y, k) + p.at(2 * x + 1, 2 * y, k) + p.at(2 * x, 2 * y + 1, k) +
                        p.at(2 * x + 1, 2 * y + 1, k);
                o.rgb[(static_cast<size_t>(y) * o.w + x) * 3 + k] = static_cast<unsigned char>((s + 2) / 4);
            }
    return o;
}

// Twice the size by bilinear filtering: what an enlarged small page looks like.
Picture enlarge(const Picture& p) {
    Picture o;
    o.w = p.w * 2;
    o.h = p.h * 2;
    o.rgb.resize(static_cast<size_t>(o.w) * o.h * 3);
    for (int y = 0; y < o.h; ++y) {
        float fy = std::clamp((y + 0.5f) / 2 - 0.5f, 0.f, p.h - 1.f);
        int y0 = static_cast<int>(fy), y1 = std::min(p.h - 1, y0 + 1);
        float ay = fy - y0;
        for (int x = 0; x < o.w; ++x) {
            float fx = std::clamp((x + 0.5f) / 2 - 0.5f, 0.f, p.w - 1.f);
            int x0 = static_cast<int>(fx), x1 = std::min(p.w - 1, x0 + 1);
            float ax = fx - x0;
            for (int k = 0; k < 3; ++k) {
                float v = (1 - ay) * ((1 - ax) * p.at(x0, y0, k) + ax * p.at(x1, y0, k)) +
                          ay * ((1 - ax) * p.at(x0, y1, k) + ax * p.at(x1, y1, k));
                o.rgb[(static_cast<size_t>(y) * o.w + x) * 3 + k] = static_cast<unsigned char>(std::lround(v));
            }
        }
    }
    return o;
}

// Mean absolute difference per channel of two pictures of one size.
double difference(const Picture& a, const Picture& b) {
    double s = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) s += std::abs(a.rgb[i] - b.rgb[i]);
    return s / static_cast<double>(a.rgb.size());
}

// How far a picture strays from its own 2 by 2 block averages: the detail
// finer than one pixel of the half-size picture.
double fineDetail(const Picture& p) {
    Picture h = halve(p);
    double s = 0;
    for (int y = 0; y < h.h * 2; ++y)
        for (int x = 0; x < h.w * 2; ++x)
            for (int k = 0; k < 3; ++k) s += std::abs(p.at(x, y, k) - h.at(x / 2, y / 2, k));
    return s / (h.w * 4.0 * h.h * 3);
}

size_t distinctColours(const Picture& p) {
    std::set<int> seen;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        seen.insert((p.rgb[i] >> 3) << 10 | (p.rgb[i + 1] >> 3) << 5 | (p.rgb[i + 2] >> 3));
    return seen.size();
}

struct PageFile {
    int page;
    bool big;
};

void PrintTo(const PageFile& f, std::ostream* os) { *os << pageName(f.page, f.big); }

std::vector<PageFile> allFiles() {
    std::vector<PageFile> files;
    for (int n = 1; n <= kPages; ++n)
        for (bool big : {false, true}) files.push_back({n, big});
    return files;
}

class PageFileTest : public ::testing::TestWithParam<PageFile> {};

TEST_P(PageFileTest, IsAFullPicture) {
    const PageFile f = GetParam();
    std::string name = pageName(f.page, f.big);
    ASSERT_TRUE(fs::exists(fs::path(kDir) / name)) << name << " is missing from " << kDir;
    Picture p;
    ASSERT_TRUE(load(name, p)) << name << " does not decode: " << IMG_GetError();
    EXPECT_EQ(p.w, f.big ? 600 : 300) << name;
    EXPECT_EQ(p.h, f.big ? 800 : 400) << name;
    // Pieces, text and sky give thousands of shades; a blank or flat page a handful.
    EXPECT_GT(distinctColours(p), 1500u) << name;
}

INSTANTIATE_TEST_SUITE_P(AllPages, PageFileTest, ::testing::ValuesIn(allFiles()),
                         [](const ::testing::TestParamInfo<PageFile>& i) {
                             return "Page" + std::to_string(i.param.page) + (i.param.big ? "At2x" : "");
                         });

class PageSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (int n = 1; n <= kPages; ++n) {
            Picture small, big;
            if (!load(pageName(n, false), small) || !load(pageName(n, true), big)) return;
            if (small.w != 300 || small.h != 400 || big.w != 600 || big.h != 800) return;
            smalls_.push_back(std::move(small));
            bigs_.push_back(std::move(big));
        }
    }
    void SetUp() override {
        if (smalls_.size() != kPages) GTEST_FAIL() << "the pages are not all there at their sizes";
    }
    static std::vector<Picture> smalls_, bigs_;
};
std::vector<Picture> PageSetTest::smalls_, PageSetTest::bigs_;

TEST_F(PageSetTest, EveryPageDiffersFromEveryOther) {
    for (int i = 0; i < kPages; ++i)
        for (int j = i + 1; j < kPages; ++j)
            EXPECT_GT(difference(smalls_[i], smalls_[j]), 15.0) << "pages " << i + 1 << " and " << j + 1 << " look alike";
}

TEST_F(PageSetTest, EachBigPageShowsItsOwnSmallPage) {
    for (int i = 0; i < kPages; ++i) {
        Picture shrunk = halve(bigs_[i]);
        double own = difference(shrunk, smalls_[i]);
        EXPECT_LT(own, 20.0) << "page " << i + 1;
        for (int j = 0; j < kPages; ++j) {
            if (j == i) continue;
            EXPECT_LT(own, difference(shrunk, smalls_[j])) << "page " << i + 1 << "@2x is nearer page " << j + 1;
        }
    }
}

TEST_F(PageSetTest, BigPagesAreDrawnFinerThanEnlargedSmallOnes) {
    for (int i = 0; i < kPages; ++i)
        EXPECT_GT(fineDetail(bigs_[i]), 1.4 * fineDetail(enlarge(smalls_[i]))) << "page " << i + 1 << "@2x";
}

}  // namespace
