// particles: the snowfall over the menus and the won level, and the balloon
// fragments thrown where a piece bursts. Sets up every particle type and
// emitter once, drives the particle facility every frame, and picks one of
// three emitters per fragment family for each burst, so long cascades never
// pile up more than three bursts of one family at a time.
#pragma once

#include <string>

#include "engine/particles.h"
#include "engine/listeners.h"
#include "engine/runtime.h"
#include "sound/keysound.h"

namespace game {

class Particles {
public:
    // Particles are drawn in `layer` (the layer above the board).
    Particles(eng::Runtime& rt, KeySound& keysound, eng::Ref<eng::Group> layer);
    ~Particles();
    Particles(const Particles&) = delete;
    Particles& operator=(const Particles&) = delete;

    // Starts the snowfall, with the bonus chime, unless it is falling already.
    void letitsnow();
    void stopsnow();
    // A burst of fragments of `family` ("pop" for a special piece, "popa" to
    // "popf" for a plain one of that colour) at content point (x, y), on the
    // first of the family's three emitters that is idle; when all three are
    // busy the burst is dropped. `number` is not used.
    void spawnparticle(const std::string& family, int number, float x, float y);

    eng::ParticleSystem& facility() { return system_; }

private:
    void createAll();

    eng::Runtime& rt_;
    KeySound& keysound_;
    eng::ParticleSystem system_;
    double lastFrame_ = 0;
    eng::Listeners listeners_;  // the step of every frame
};

}  // namespace game
