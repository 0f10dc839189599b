// Review pictures: every image on one sheet with its name, and the balloons
// in all their forms on the sky backdrop with a small mock board.
#pragma once

#include <string>
#include <vector>

#include "art/catalog.h"

bool writeContactSheet(const std::vector<fq::art::ImageSpec>& images, const std::vector<fq::raster::Canvas>& twice,
                       const std::string& path);
bool writeBalloonsSheet(const std::vector<fq::art::ImageSpec>& images, const std::vector<fq::raster::Canvas>& base,
                        const std::vector<fq::raster::Canvas>& twice, const std::string& path);
