// The game's synthesised sounds, by the stem of the file they end up in.
#pragma once

#include <string>
#include <vector>

#include "dsp.h"

namespace sg {

// Stems of every mono effect this generator can make.
std::vector<std::string> effectNames();

// Fills `out` with the effect `name`; false if there is no such effect.
bool makeEffect(const std::string& name, Mono& out);

// The background music: a stereo loop whose last sample runs straight into
// its first, so the game can repeat it without a seam.
Stereo makeAmbience();

}  // namespace sg
