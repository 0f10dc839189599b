// The game's icon for desktop menus and launchers: a bunch of balloons on a
// sky tile, drawn natively at each size of the hicolor icon theme.
#pragma once

#include <string>
#include <vector>

#include "common.h"

namespace fq::art {

// The sizes the icon is written at, in pixels (square).
const std::vector<int>& iconSizes();

// Draws the icon on a canvas of 64 by 64 units, whatever its scale. Below 32
// pixels the bunch gives way to one large balloon, which still reads at 16.
void drawAppIcon(Canvas& c);

// Where a size goes under an icon theme folder: "hicolor/48x48/apps/NAME.png".
std::string iconPath(int size, const std::string& name);

}  // namespace fq::art
