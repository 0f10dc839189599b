// The list of every image the game loads: file name, size in content units
// and the routine that draws it. The base file is drawn at one pixel per unit
// and the "@2x" file at two, each natively from the same drawing code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../raster/canvas.h"

namespace fq::art {

struct ImageSpec {
  std::string name;  // file name in the resource folder, e.g. "candya.png"
  int width = 0;     // size in content units
  int height = 0;
  std::function<void(raster::Canvas&)> draw;
  // Written cut down to the box of its visible pixels (see trim.h): for the
  // particle pictures, drawn by the dozen with wide clear margins that the
  // renderer would pay for on every quad. The game places them by the box.
  bool trim = false;
};

// Every image, in a stable order (the contact sheet follows it).
const std::vector<ImageSpec>& catalog();

// Name of the double-resolution file: "candya.png" -> "candya@2x.png".
std::string doubleName(const std::string& name);

// The groups that make up the catalogue, each in its own source file.
void addBalloons(std::vector<ImageSpec>& out);
void addBoard(std::vector<ImageSpec>& out);
void addEffects(std::vector<ImageSpec>& out);
void addFrames(std::vector<ImageSpec>& out);
void addButtons(std::vector<ImageSpec>& out);

}  // namespace fq::art
