// Distance functions for the primitives and the combinators of shape.h.
#include "shape.h"

#include <utility>

namespace fq::raster {

namespace {

// Builds shapes as closures that return a signed distance, each paired with a box that limits
// where it gets evaluated. Primitives compute the distance directly; combinators capture copies of
// their inputs and combine or remap their results, so nested shapes evaluate recursively for every
// queried point. Transforms send the query point backwards through the inverse mapping and the box
// forwards. A box that is too small would cut off painted pixels, while one that is too large only
// costs time.
Box transformedBounds(const Box& b, const std::function<V2(V2)>& f) {
  // Empty boxes must stay empty: mapping the corners of the default one would produce a real area.
  // Unbounded boxes from Box::everything() are recognised by their huge negative edge and kept.
  if (b.empty() || b.x0 < -1e8f) return b;
  Box out;
  // All four corners are needed because a rotation can make any of them extreme, and add() sorts
  // the edges again after a mirror.
  out.add(f({b.x0, b.y0})).add(f({b.x1, b.y0})).add(f({b.x0, b.y1})).add(f({b.x1, b.y1}));
  return out;
}

// h is the position of the nearest point along the segment, clamped to its ends. A zero-length
// segment falls back to the distance from a.
float segmentDistance(V2 p, V2 a, V2 b) {
  V2 pa = p - a, ba = b - a;
  float bb = dot(ba, ba);
  float h = bb > 0.f ? clamp01(dot(pa, ba) / bb) : 0.f;
  return length(pa - ba * h);
}

}  // namespace

Shape circle(V2 c, float r) {
  return {[c, r](V2 p) { return length(p - c) - r; }, Box::around(c, r)};
}

// Off the axes this is an estimate, the scaled radius divided by its rate of change. For radii (4,
// 2) and a point 6 to the right, k0 = 1.5 and k1 = 0.375 give 1.5 * 0.5 / 0.375 = 2, which is
// exact.
Shape ellipse(V2 c, V2 radii) {
  if (std::abs(radii.x - radii.y) < 1e-4f) return circle(c, radii.x);
  return {[c, radii](V2 p) {
            V2 q = p - c;
            V2 a{q.x / radii.x, q.y / radii.y};
            V2 b{q.x / (radii.x * radii.x), q.y / (radii.y * radii.y)};
            float k0 = length(a), k1 = length(b);
            // At the centre k1 goes to zero, so the depth there is given directly as the shorter
            // radius.
            if (k1 < 1e-6f) return -std::min(radii.x, radii.y);
            return k0 * (k0 - 1.f) / k1;
          },
          {c.x - radii.x, c.y - radii.y, c.x + radii.x, c.y + radii.y}};
}

Shape rect(Box b) { return roundRect(b, 0.f); }

// Folds the point into one quadrant and measures from the centre of the corner circle. With half
// size (5, 3) and r = 1, a point 7 to the right has q = (3, -2) and distance 3 - 1 = 2. The radius
// is capped at the shorter half side.
Shape roundRect(Box b, float radius) {
  V2 c = b.center();
  V2 half{b.width() * 0.5f, b.height() * 0.5f};
  float r = std::min({radius, half.x, half.y});
  return {[c, half, r](V2 p) {
            V2 q{std::abs(p.x - c.x) - half.x + r, std::abs(p.y - c.y) - half.y + r};
            V2 qm{std::max(q.x, 0.f), std::max(q.y, 0.f)};
            return length(qm) + std::min(std::max(q.x, q.y), 0.f) - r;
          },
          b};
}

Shape capsule(V2 a, V2 b, float radius) {
  Box box;
  box.add(a).add(b);
  return {[a, b, radius](V2 p) { return segmentDistance(p, a, b) - radius; }, box.inflated(radius)};
}

// Tracks the smallest squared distance to any edge, taking one root at the end, and flips the sign
// at each edge crossed by a horizontal ray. This even-odd rule makes winding irrelevant, but areas
// covered twice count as outside. The list must not be empty.
Shape polygon(std::vector<V2> pts) {
  Box box;
  for (V2 p : pts) box.add(p);
  return {[v = std::move(pts)](V2 p) {
            const size_t n = v.size();
            float d = dot(p - v[0], p - v[0]);
            float s = 1.f;
            for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
              V2 e = v[j] - v[i];
              V2 w = p - v[i];
              V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
              d = std::min(d, dot(b, b));
              // One comparison includes equality and the other doesn't, so a vertex level with p
              // isn't counted for both of its edges.
              bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
          },
          box};
}

// Alternates outer and inner points every pi / n, so five points are 36 degrees apart; n must be
// at least 1.
Shape star(V2 c, float rOuter, float rInner, int n, float rot) {
  std::vector<V2> pts;
  for (int i = 0; i < 2 * n; ++i) {
    float a = rot + kPi * float(i) / float(n);
    float r = (i % 2 == 0) ? rOuter : rInner;
    pts.push_back(c + V2{std::sin(a) * r, -std::cos(a) * r});
  }
  return polygon(std::move(pts));
}

Shape heart(V2 c, float size) {
  // Unit heart: tip at the origin, lobes above, y up; 1.208 wide, 1.104 tall.
  const float k = size / 1.208f;
  const float midY = 0.552f;
  return {[c, k, midY](V2 p) {
            // Mirrors the right half onto the left, flips y to point up and shifts so that c falls
            // at mid-height, 0.552 above the tip.
            V2 q{std::abs(p.x - c.x) / k, (c.y - p.y) / k + midY};
            float d;
            // Above the line x + y = 1 the nearest outline is the lobe's circle; below it, either
            // the notch at (0, 1) or the straight side along x = y, whose side also decides the
            // sign.
            if (q.y + q.x > 1.f) {
              d = length(q - V2{0.25f, 0.75f}) - 0.35355339f;
            } else {
              V2 a = q - V2{0.f, 1.f};
              float m = 0.5f * std::max(q.x + q.y, 0.f);
              V2 b = q - V2{m, m};
              d = std::sqrt(std::min(dot(a, a), dot(b, b))) * (q.x - q.y > 0.f ? 1.f : -1.f);
            }
            return d * k;
          },
          {c.x - 0.61f * k, c.y - 0.56f * k, c.x + 0.61f * k, c.y + 0.56f * k}};
}

Shape ring(V2 c, float r, float thickness) {
  return {[c, r, thickness](V2 p) { return std::abs(length(p - c) - r) - thickness * 0.5f; },
          Box::around(c, r + thickness * 0.5f)};
}

// Expects a1 >= a0. The box covers the full ring, whatever the span.
Shape arc(V2 c, float r, float thickness, float a0, float a1) {
  float span = a1 - a0;
  V2 e0 = c + V2{std::cos(a0), std::sin(a0)} * r;
  V2 e1 = c + V2{std::cos(a1), std::sin(a1)} * r;
  return {[=](V2 p) {
            V2 q = p - c;
            float a = std::atan2(q.y, q.x) - a0;
            // Wraps the angle into one turn counted from a0, so arcs may cross the seam of atan2.
            // With a0 = 0 and a span of 1, a point at -0.5 becomes 5.78 and is measured to the end
            // caps.
            a = std::fmod(a, 2.f * kPi);
            if (a < 0.f) a += 2.f * kPi;
            if (a <= span) return std::abs(length(q) - r) - thickness * 0.5f;
            return std::min(length(p - e0), length(p - e1)) - thickness * 0.5f;
          },
          Box::around(c, r + thickness * 0.5f)};
}

// Fewer than two points leave no segment to measure, so nothing gets painted.
Shape polyline(const std::vector<V2>& pts, float width) {
  Box box;
  for (V2 p : pts) box.add(p);
  float r = width * 0.5f;
  return {[pts, r](V2 p) {
            float d = 1e9f;
            for (size_t i = 0; i + 1 < pts.size(); ++i) d = std::min(d, segmentDistance(p, pts[i], pts[i + 1]));
            return d - r;
          },
          box.inflated(r)};
}

Shape halfPlane(V2 origin, V2 normal) {
  V2 n = normalize(normal);
  // Without a unit normal the dot product would not be a distance in units, and edge smoothing
  // would change width.
  return {[origin, n](V2 p) { return dot(p - origin, n); }, Box::everything()};
}

Shape unite(const Shape& a, const Shape& b) {
  return {[a, b](V2 p) { return std::min(a(p), b(p)); }, a.bounds.united(b.bounds)};
}

Shape unite(const std::vector<Shape>& parts) {
  Box box;
  for (const Shape& s : parts) box = box.united(s.bounds);
  return {[parts](V2 p) {
            float d = 1e9f;
            for (const Shape& s : parts) {
              // Skip far-away parts cheaply: their box edge is a lower bound.
              const Box& b = s.bounds;
              float bx = std::max({b.x0 - p.x, p.x - b.x1, 0.f});
              float by = std::max({b.y0 - p.y, p.y - b.y1, 0.f});
              float bd2 = bx * bx + by * by;
              // While d is positive, a part whose box is at least d away can't lower the minimum.
              // Once p is inside some part, only boxes containing p can still matter. This relies
              // on every box enclosing its shape.
              if (d <= 0.f ? bd2 > 0.f : bd2 >= d * d) continue;
              d = std::min(d, s(p));
            }
            return d;
          },
          box};
}

// Where both distances are equal, h is 0.5 and the result drops by k / 4: with k = 2, two
// distances of 0.4 give -0.1, filling the joint. Once they differ by k or more it is a plain
// minimum. k must be positive, and the box grows to hold the fillet.
Shape smoothUnite(const Shape& a, const Shape& b, float k) {
  return {[a, b, k](V2 p) {
            float da = a(p), db = b(p);
            float h = clamp01(0.5f + 0.5f * (db - da) / k);
            return mixf(db, da, h) - k * h * (1.f - h);
          },
          a.bounds.united(b.bounds).inflated(k)};
}

Shape intersect(const Shape& a, const Shape& b) {
  return {[a, b](V2 p) { return std::max(a(p), b(p)); }, a.bounds.intersected(b.bounds)};
}

// Negating b swaps its inside and outside. Cutting can't enlarge a, so its box still fits.
Shape subtract(const Shape& a, const Shape& b) {
  return {[a, b](V2 p) { return std::max(a(p), -b(p)); }, a.bounds};
}

// When shrinking, the old box is kept, being larger than needed but still enclosing.
Shape offset(const Shape& a, float r) {
  return {[a, r](V2 p) { return a(p) - r; }, r > 0.f ? a.bounds.inflated(r) : a.bounds};
}

Shape outline(const Shape& a, float width) {
  float h = width * 0.5f;
  return {[a, h](V2 p) { return std::abs(a(p)) - h; }, a.bounds.inflated(h)};
}

Shape translated(const Shape& a, V2 d) {
  return {[a, d](V2 p) { return a(p - d); },
          transformedBounds(a.bounds, [d](V2 p) { return p + d; })};
}

Shape rotated(const Shape& a, float radians, V2 pivot) {
  return {[a, radians, pivot](V2 p) { return a(rotate(p - pivot, -radians) + pivot); },
          transformedBounds(a.bounds, [radians, pivot](V2 p) { return rotate(p - pivot, radians) + pivot; })};
}

// Multiplying the result by s keeps distances in units, so edges stay one pixel soft at any size:
// a distance of 3 becomes 6 at s = 2. s must be positive.
Shape scaled(const Shape& a, float s, V2 pivot) {
  return {[a, s, pivot](V2 p) { return a((p - pivot) / s + pivot) * s; },
          transformedBounds(a.bounds, [s, pivot](V2 p) { return (p - pivot) * s + pivot; })};
}

// A reflection is its own inverse, so the point and the box use the same formula.
Shape mirroredX(const Shape& a, float axisX) {
  return {[a, axisX](V2 p) { return a({2.f * axisX - p.x, p.y}); },
          transformedBounds(a.bounds, [axisX](V2 p) { return V2{2.f * axisX - p.x, p.y}; })};
}

// Central differences need four evaluations of the shape. Dividing by 2 * eps is unnecessary
// because the result is normalised; where the differences cancel, it is the zero vector.
V2 gradient(const Shape& s, V2 p, float eps) {
  float dx = s({p.x + eps, p.y}) - s({p.x - eps, p.y});
  float dy = s({p.x, p.y + eps}) - s({p.x, p.y - eps});
  return normalize({dx, dy});
}

}  // namespace fq::raster
