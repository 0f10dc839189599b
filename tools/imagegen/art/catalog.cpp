// Assembles the catalogue from the image groups.
#include "catalog.h"

namespace fq::art {

const std::vector<ImageSpec>& catalog() {
  // Built on the first call, then shared by reference. The order of the calls below fixes the
  // order of the images.
  static const std::vector<ImageSpec> all = [] {
    std::vector<ImageSpec> v;
    addBalloons(v);
    addBoard(v);
    addEffects(v);
    addFrames(v);
    addButtons(v);
    return v;
  }();
  return all;
}

std::string doubleName(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return name + "@2x";
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

}  // namespace fq::art
