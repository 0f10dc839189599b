#include "engine/alpha_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {

struct Point {
    double x, y;
};

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// The convex hull (Andrew's monotone chain), turning left at every corner
// (x right, y up), without corners on a straight edge. The points are whole
// numbers, so the tests are exact.
std::vector<Point> hull(std::vector<Point> pts) {
    std::sort(pts.begin(), pts.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end(), [](Point a, Point b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    if (pts.size() < 3) return pts;
    std::vector<Point> h(2 * pts.size());
    size_t k = 0;
    for (const Point& p : pts) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p) <= 0) --k;
        h[k++] = p;
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    h.resize(k - 1);
    return h;
}

double area(const std::vector<Point>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
    return a / 2;
}

// Fewer corners, the polygon only growing: an edge gives way to the meeting
// point of its neighbours carried on, the edge that adds the least area
// first, as long as that point lies within the w by h rectangle.
void simplify(std::vector<Point>& p, int most, double w, double h) {
    while (p.size() > static_cast<size_t>(std::max(most, 3))) {
        const size_t n = p.size();
        size_t best = n;
        double bestArea = std::numeric_limits<double>::infinity();
        Point bestPoint{};
        for (size_t i = 0; i < n; ++i) {
            Point before = p[(i + n - 1) % n], a = p[i], b = p[(i + 1) % n], after = p[(i + 2) % n];
            Point d0 = minus(a, before), d1 = minus(after, b);
            double den = cross(d0, d1);
            if (den <= 1e-9) continue;  // the neighbours part, or run parallel: they never meet ahead
            double s = cross(minus(b, before), d1) / den;
            Point x{before.x + s * d0.x, before.y + s * d0.y};
            if (x.x < 0 || x.y < 0 || x.x > w || x.y > h) continue;
            double added = std::fabs(cross(a, b, x)) / 2;
            if (added < bestArea) {
                bestArea = added;
                best = i;
                bestPoint = x;
            }
        }
        if (best == n) return;
        p[best] = bestPoint;
        p.erase(p.begin() + static_cast<long>((best + 1) % n));
    }
}

// The triangulation of a convex polygon with the least length of inner
// edges (the classic dynamic programme: the polygon is small).
std::vector<int> shortestCut(const std::vector<Point>& p) {
    const size_t n = p.size();
    auto length = [&](size_t a, size_t b) { return std::hypot(p[a].x - p[b].x, p[a].y - p[b].y); };
    // cost[i][j]: the cut of corners i..j, with the edge i-j its side.
    std::vector<std::vector<double>> cost(n, std::vector<double>(n, 0));
    std::vector<std::vector<size_t>> apex(n, std::vector<size_t>(n, 0));
    for (size_t span = 2; span < n; ++span)
        for (size_t i = 0; i + span < n; ++i) {
            size_t j = i + span;
            cost[i][j] = std::numeric_limits<double>::infinity();
            for (size_t k = i + 1; k < j; ++k) {
                double c = cost[i][k] + cost[k][j] + (k - i > 1 ? length(i, k) : 0) + (j - k > 1 ? length(k, j) : 0);
                if (c < cost[i][j]) {
                    cost[i][j] = c;
                    apex[i][j] = k;
                }
            }
        }
    std::vector<int> out;
    std::vector<std::pair<size_t, size_t>> todo{{0, n - 1}};
    while (!todo.empty()) {
        auto [i, j] = todo.back();
        todo.pop_back();
        if (j - i < 2) continue;
        size_t k = apex[i][j];
        out.insert(out.end(), {static_cast<int>(i), static_cast<int>(k), static_cast<int>(j)});
        todo.push_back({i, k});
        todo.push_back({k, j});
    }
    return out;
}

}  // namespace

AlphaOutline alphaOutline(const AlphaView& alpha, int mostCorners, double leastSaving) {
    AlphaOutline out;
    const int w = alpha.width, h = alpha.height;
    if (w <= 0 || h <= 0 || !alpha.first) return out;
    // Each row's first and last visible texel, widened by a texel each way:
    // the hull of those boxes holds every visible texel widened so.
    std::vector<Point> pts;
    bool onLeft = false, onRight = false, onTop = false, onBottom = false;
    for (int y = 0; y < h; ++y) {
        int left = 0;
        while (left < w && alpha.at(left, y) == 0) ++left;
        if (left == w) continue;
        int right = w - 1;
        while (alpha.at(right, y) == 0) --right;
        double x0 = std::max(0, left - 1), x1 = std::min(w, right + 2);
        double y0 = std::max(0, y - 1), y1 = std::min(h, y + 2);
        pts.insert(pts.end(), {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}});
        onLeft = onLeft || left == 0;
        onRight = onRight || right == w - 1;
        onTop = onTop || y == 0;
        onBottom = onBottom || y == h - 1;
    }
    if (pts.empty()) {
        out.nothing = true;
        return out;
    }
    // Where a visible texel lies on the picture's edge, the pixels along
    // that side show it: the polygon then takes the whole side, from corner
    // to corner, so that those pixels are the rectangle's very own.
    const double W = w, H = h;
    if (onLeft) pts.insert(pts.end(), {{0, 0}, {0, H}});
    if (onRight) pts.insert(pts.end(), {{W, 0}, {W, H}});
    if (onTop) pts.insert(pts.end(), {{0, 0}, {W, 0}});
    if (onBottom) pts.insert(pts.end(), {{0, H}, {W, H}});
    std::vector<Point> p = hull(std::move(pts));
    simplify(p, mostCorners, w, h);
    out.area = area(p);
    if (out.area > (1 - leastSaving) * w * h) return out;
    out.triangles = shortestCut(p);
    out.corners.reserve(p.size());
    for (const Point& c : p) out.corners.push_back({static_cast<float>(c.x), static_cast<float>(c.y)});
    return out;
}

}  // namespace eng
