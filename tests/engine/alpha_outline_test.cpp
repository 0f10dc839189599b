// The outline around what shows of a picture: it must hold every visible
// texel widened by one, stay within the picture, take a side whole where a
// visible texel lies on it, and be cut into triangles that tile it.
#include "engine/alpha_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace eng;

namespace {

// A picture of four bytes a texel with a few spare bytes at each row's
// end, as a surface's pitch may have; only the alpha byte is set.
struct Picture {
    int w, h;
    size_t pitch;
    std::vector<uint8_t> bytes;
    Picture(int w_, int h_, const std::function<uint8_t(int, int)>& alphaAt)
        : w(w_), h(h_), pitch(static_cast<size_t>(w_) * 4 + 12), bytes(pitch * static_cast<size_t>(h_), 0x55) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bytes[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4 + 3] = alphaAt(x, y);
    }
    AlphaView view() const { return AlphaView{bytes.data() + 3, w, h, 4, pitch}; }
    bool visible(int x, int y) const { return bytes[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4 + 3] != 0; }
};

double signedArea(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 &u = p[i], &v = p[(i + 1) % p.size()];
        a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
    }
    return a / 2;
}

// Inside (or on, to a thousandth of a texel: the corners are floats) a
// convex polygon turning left at every corner.
bool inside(const std::vector<Vec2>& p, double x, double y) {
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 &a = p[i], &b = p[(i + 1) % p.size()];
        double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (cross / std::hypot(b.x - a.x, b.y - a.y) < -1e-3) return false;
    }
    return true;
}

void checkOutline(const std::string& name, const Picture& pic, const AlphaOutline& o, int most) {
    SCOPED_TRACE(name);
    const std::vector<Vec2>& c = o.corners;
    ASSERT_GE(c.size(), 3u);
    EXPECT_LE(c.size(), static_cast<size_t>(most));
    EXPECT_FALSE(o.nothing);
    EXPECT_NEAR(signedArea(c), o.area, 1e-3);
    EXPECT_GT(o.area, 0);
    // Within the picture, and convex.
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_GE(c[i].x, 0);
        EXPECT_GE(c[i].y, 0);
        EXPECT_LE(c[i].x, pic.w);
        EXPECT_LE(c[i].y, pic.h);
        const Vec2 &a = c[i], &b = c[(i + 1) % c.size()], &d = c[(i + 2) % c.size()];
        EXPECT_GT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0) << "at corner " << i + 1;
    }
    // Every visible texel, widened by one (within the picture), inside.
    bool onLeft = false, onRight = false, onTop = false, onBottom = false;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            if (!pic.visible(x, y)) continue;
            onLeft |= x == 0;
            onRight |= x == pic.w - 1;
            onTop |= y == 0;
            onBottom |= y == pic.h - 1;
            double x0 = std::max(0, x - 1), x1 = std::min(pic.w, x + 2);
            double y0 = std::max(0, y - 1), y1 = std::min(pic.h, y + 2);
            for (auto [px, py] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
                ASSERT_TRUE(inside(c, px, py)) << "texel " << x << "," << y << " corner " << px << "," << py;
        }
    // A side with a visible texel on it is taken whole: both its corners
    // are corners of the outline.
    auto corner = [&](float x, float y) {
        for (const Vec2& v : c)
            if (v.x == x && v.y == y) return true;
        return false;
    };
    auto W = static_cast<float>(pic.w), H = static_cast<float>(pic.h);
    if (onLeft) {
        EXPECT_TRUE(corner(0, 0) && corner(0, H)) << "left side";
    }
    if (onRight) {
        EXPECT_TRUE(corner(W, 0) && corner(W, H)) << "right side";
    }
    if (onTop) {
        EXPECT_TRUE(corner(0, 0) && corner(W, 0)) << "top side";
    }
    if (onBottom) {
        EXPECT_TRUE(corner(0, H) && corner(W, H)) << "bottom side";
    }
    // The triangles: all turning the outline's way, together as large as it.
    ASSERT_EQ(o.triangles.size(), 3 * (c.size() - 2));
    double sum = 0;
    for (size_t t = 0; t < o.triangles.size(); t += 3) {
        std::vector<Vec2> tri;
        for (size_t k = 0; k < 3; ++k) {
            int i = o.triangles[t + k];
            ASSERT_GE(i, 0);
            ASSERT_LT(i, static_cast<int>(c.size()));
            tri.push_back(c[static_cast<size_t>(i)]);
        }
        double a = signedArea(tri);
        EXPECT_GT(a, 0) << "triangle " << t / 3;
        sum += a;
    }
    EXPECT_NEAR(sum, o.area, 1e-3 * o.area);
}

TEST(AlphaOutline, HoldsWhatShowsWithinThePicture) {
    std::mt19937 rnd(3);
    std::vector<uint8_t> dots(80 * 60);
    for (auto& d : dots) d = rnd() % 97 == 0 ? static_cast<uint8_t>(1 + rnd() % 255) : 0;
    struct Case {
        const char* name;
        Picture pic;
        double mostShare;  // of the picture's area, at the fewest corners asked
    };
    auto disc = [](double cx, double cy, double r) {
        return [=](int x, int y) -> uint8_t { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r ? 200 : 0; };
    };
    const Case cases[] = {
        {"a disc", Picture(64, 64, disc(32, 32, 24)), 0.60},
        {"a ring", Picture(64, 64,
                           [](int x, int y) -> uint8_t {
                               double d = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
                               return d < 24 && d > 15 ? 1 : 0;
                           }),
         0.60},
        {"a small blob off the middle", Picture(100, 40, disc(80, 12, 5)), 0.08},
        {"one texel", Picture(30, 30, [](int x, int y) -> uint8_t { return x == 11 && y == 17 ? 255 : 0; }), 0.02},
        {"a thin slanted line",
         Picture(50, 50, [](int x, int y) -> uint8_t { return x > 3 && x < 46 && (x == y || x == y + 1) ? 9 : 0; }),
         0.30},
        {"scattered dots", Picture(80, 60, [&](int x, int y) { return dots[static_cast<size_t>(y * 80 + x)]; }), 1.01},
        {"a disc cut by the left and top edges", Picture(40, 40, disc(6, 8, 20)), 0.92},
        {"a texel in the bottom right corner",
         Picture(40, 30, [](int x, int y) -> uint8_t { return x == 39 && y == 29 ? 3 : 0; }), 0.92},
    };
    for (const Case& c : cases)
        for (int most : {4, 8, 16}) {
            AlphaOutline o = alphaOutline(c.pic.view(), most, 0);
            checkOutline(std::string(c.name) + ", at most " + std::to_string(most) + " corners", c.pic, o, most);
            if (most == 8) {
                EXPECT_LT(o.area, c.mostShare * c.pic.w * c.pic.h) << c.name;
            }
        }
}

TEST(AlphaOutline, NothingToShowOrNothingToSave) {
    Picture clear(20, 10, [](int, int) -> uint8_t { return 0; });
    AlphaOutline none = alphaOutline(clear.view());
    EXPECT_TRUE(none.nothing);
    EXPECT_TRUE(none.corners.empty());
    // Wholly visible, or so nearly that the outline would save less than
    // asked: the whole rectangle, no corners.
    Picture full(20, 10, [](int, int) -> uint8_t { return 255; });
    AlphaOutline whole = alphaOutline(full.view());
    EXPECT_FALSE(whole.nothing);
    EXPECT_TRUE(whole.corners.empty());
    Picture rounded(40, 40, [](int x, int y) -> uint8_t { return (x < 2 || x > 37) && (y < 2 || y > 37) ? 0 : 1; });
    EXPECT_TRUE(alphaOutline(rounded.view(), 8, 0.08).corners.empty());
    EXPECT_FALSE(alphaOutline(rounded.view(), 8, 0).corners.empty());
    // Of no size.
    EXPECT_TRUE(alphaOutline(AlphaView{}).corners.empty());
}

}  // namespace
