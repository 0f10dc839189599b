// Signed-distance shapes: negative inside, positive outside, in content units.
// Every shape carries a conservative bounding box so that painting only visits
// the pixels it can touch; combinators keep the boxes honest.
#pragma once

#include <functional>
#include <vector>

#include "geom.h"

namespace fq::raster {

struct Shape {
  std::function<float(V2)> sdf;
  Box bounds = Box::everything();

  float operator()(V2 p) const { return sdf(p); }
};

// Primitives.
Shape circle(V2 c, float r);
Shape ellipse(V2 c, V2 radii);
Shape rect(Box b);
Shape roundRect(Box b, float radius);
Shape capsule(V2 a, V2 b, float radius);
// Closed polygon with exact distances; points in either winding.
Shape polygon(std::vector<V2> pts);
// n-pointed star, outer and inner radius, first point at angle `rot` (0 = up).
Shape star(V2 c, float rOuter, float rInner, int n, float rot = 0.f);
// Heart whose bounding box is roughly `size` wide and tall, centred on c.
Shape heart(V2 c, float size);
// Circular band of radius r (centre line) and given thickness.
Shape ring(V2 c, float r, float thickness);
// Part of a ring from angle a0 to a1 (radians, 0 = right, clockwise on screen)
// with round ends.
Shape arc(V2 c, float r, float thickness, float a0, float a1);
// Thick polyline with round joins and ends.
Shape polyline(const std::vector<V2>& pts, float width);
// Half-plane: inside where dot(p - origin, normal) < 0.
Shape halfPlane(V2 origin, V2 normal);

// Combinators.
Shape unite(const Shape& a, const Shape& b);
Shape unite(const std::vector<Shape>& parts);
// Union with a rounded fillet of size k where the parts meet.
Shape smoothUnite(const Shape& a, const Shape& b, float k);
Shape intersect(const Shape& a, const Shape& b);
Shape subtract(const Shape& a, const Shape& b);
// Grows the shape by r (negative shrinks); also rounds convex corners.
Shape offset(const Shape& a, float r);
// A band of the given width centred on the outline.
Shape outline(const Shape& a, float width);
Shape translated(const Shape& a, V2 d);
// Rotation by `radians` (clockwise on screen) about `pivot`.
Shape rotated(const Shape& a, float radians, V2 pivot);
Shape scaled(const Shape& a, float s, V2 pivot);
Shape mirroredX(const Shape& a, float axisX);

// Numerical outward normal of the distance field (unit length).
V2 gradient(const Shape& s, V2 p, float eps = 0.01f);

}  // namespace fq::raster
