/*
 * Adds images to a group, placing a trimmed picture where its whole would lie.
 */
#include "effects/trimmed.h"

#include "engine/display.h"

namespace game {

std::shared_ptr<eng::ImageObject> newWholeImage(eng::Group& group, const std::string& file, float w, float h, float x,
                                                float y) {
    const Placement p = placeWhole(file, w, h);
    auto img = group.newImage(file, p.width, p.height, x, y);
    // For pop.png this is (50 - 12) / 70, about 0.54, not 0.5.
    img->anchorX = p.anchorX;
    img->anchorY = p.anchorY;
    return img;
}

}  // namespace game
