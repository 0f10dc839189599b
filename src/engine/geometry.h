// Plain 2D value types shared by the whole engine: points, colours, bounds and
// the affine transforms that carry a display object's place, scale and turn.
#pragma once

#include <algorithm>
#include <cmath>

namespace eng {

struct Vec2 {
    float x = 0;
    float y = 0;
};

// Red, green, blue and opacity as fractions from 0 to 1.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
};

inline bool operator==(const Color& p, const Color& q) {
    return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}

// An axis-aligned box; `empty` until something is added to it.
struct Bounds {
    float xMin = 0;
    float yMin = 0;
    float xMax = 0;
    float yMax = 0;
    bool empty = true;

    void add(Vec2 p) {
        if (empty) {
            xMin = xMax = p.x;
            yMin = yMax = p.y;
            empty = false;
            return;
        }
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    void add(const Bounds& b) {
        if (b.empty) return;
        add(Vec2{b.xMin, b.yMin});
        add(Vec2{b.xMax, b.yMax});
    }
    bool contains(Vec2 p) const {
        return !empty && p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
    }
    Vec2 centre() const { return {(xMin + xMax) / 2, (yMin + yMax) / 2}; }
    float width() const { return empty ? 0 : xMax - xMin; }
    float height() const { return empty ? 0 : yMax - yMin; }
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty. Rotation is in degrees, clockwise
// on screen because y grows downwards.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translateRotateScale(float x, float y, float degrees, float sx, float sy) {
        Affine m;
        float cs = 1, sn = 0;
        if (degrees != 0) {
            double rad = degrees * M_PI / 180.0;
            cs = static_cast<float>(std::cos(rad));
            sn = static_cast<float>(std::sin(rad));
        }
        m.a = cs * sx;
        m.b = sn * sx;
        m.c = -sn * sy;
        m.d = cs * sy;
        m.tx = x;
        m.ty = y;
        return m;
    }
    static Affine scaleOffset(float s, float ox, float oy) {
        Affine m;
        m.a = m.d = s;
        m.tx = ox;
        m.ty = oy;
        return m;
    }

    // (this * o)(p) == this(o(p)): o is applied first.
    Affine operator*(const Affine& o) const {
        Affine m;
        m.a = a * o.a + c * o.b;
        m.b = b * o.a + d * o.b;
        m.c = a * o.c + c * o.d;
        m.d = b * o.c + d * o.d;
        m.tx = a * o.tx + c * o.ty + tx;
        m.ty = b * o.tx + d * o.ty + ty;
        return m;
    }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    float determinant() const { return a * d - b * c; }
    // A degenerate transform (a scale of 0) has no inverse; it maps nothing back.
    bool invertible() const { return std::fabs(determinant()) > 1e-12f; }
    Affine inverse() const {
        Affine m;
        float det = determinant();
        if (std::fabs(det) <= 1e-12f) {
            m.a = m.d = 0;
            return m;
        }
        float inv = 1.0f / det;
        m.a = d * inv;
        m.b = -b * inv;
        m.c = -c * inv;
        m.d = a * inv;
        m.tx = -(m.a * tx + m.c * ty);
        m.ty = -(m.b * tx + m.d * ty);
        return m;
    }
};

}  // namespace eng
