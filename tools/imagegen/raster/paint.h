// Painting shapes onto a canvas: anti-aliased fills with solid colours or
// gradients, outlines, soft shadows and a lit "puffy" fill that shades a flat
// shape as if it were an inflated balloon.
#pragma once

#include <functional>
#include <vector>

#include "canvas.h"
#include "shape.h"

namespace fq::raster {

// Colour as a function of the position in units.
using Paint = std::function<Color(V2)>;

struct Stop {
  float t;
  Color c;
};

Paint solid(Color c);
// Gradient along the segment a -> b; stops sorted by t in 0..1.
Paint linearGradient(V2 a, V2 b, std::vector<Stop> stops);
// Elliptic gradient: t = 0 at the centre, 1 on the ellipse of the given radii.
Paint radialGradient(V2 centre, V2 radii, std::vector<Stop> stops);
Color sampleStops(const std::vector<Stop>& stops, float t);

// Coverage 0..1 of a pixel whose centre lies at signed distance d.
inline float coverage(float d, float pixelUnits) { return clamp01(0.5f - d / pixelUnits); }

void fill(Canvas& c, const Shape& s, const Paint& p, float opacity = 1.f);
void fill(Canvas& c, const Shape& s, Color col, float opacity = 1.f);
// A band of the given width centred on the outline.
void stroke(Canvas& c, const Shape& s, float width, Color col, float opacity = 1.f);
// The blurred silhouette of the shape, moved by `offset`.
void shadow(Canvas& c, const Shape& s, V2 offset, float blurUnits, Color col);
// Per-pixel coverage of the shape (row-major, canvas size), for clipping layers.
std::vector<float> coverageMask(const Canvas& c, const Shape& s);
// Keeps only what lies inside the shape.
void clip(Canvas& layer, const Shape& s);

// Light comes from the upper left and slightly in front.
struct Lighting {
  float dome = 0.f;        // depth of the rounded rim in units; 0 = the shape's inradius
  float ambient = 0.55f;   // share of the base colour that is always there
  float diffuse = 0.6f;    // share that follows the light
  float specular = 0.55f;  // strength of the glossy spot
  float shininess = 28.f;  // tightness of the glossy spot
  V2 lightDir{-0.55f, -0.7f};  // screen direction the light comes from
};

// Fills the shape with `base` shaded by a rounded height profile built from
// its distance field, so that any outline (heart, star...) looks inflated.
void fillLit(Canvas& c, const Shape& s, const Paint& base, const Lighting& light = {});
// Largest inner distance of the shape (sampled), used as default dome depth.
float inradius(const Shape& s, float step = 0.25f);

}  // namespace fq::raster
