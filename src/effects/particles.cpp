// particles: the game's particle types and emitters, the snowfall switches
// and the fragment bursts with their three slots per family.
#include "effects/particles.h"

#include "effects/trimmed.h"

namespace game {

namespace {

const char* const kColours[] = {"a", "b", "c", "d", "e", "f"};
const char* const kSlots[] = {"1", "2", "3"};

// The content area is 320 by 480; bursts start at its centre until moved.
constexpr float kCentreX = 160, kCentreY = 240;

// The type's picture, shown as its whole picture would be at size by size
// units centred on the particle (the particle pictures are trimmed).
void setPicture(eng::ParticleType& t, const std::string& image, float size) {
    const Placement p = placeWhole(image, size, size);
    t.image = image;
    t.width = p.width;
    t.height = p.height;
    t.anchorX = p.anchorX;
    t.anchorY = p.anchorY;
}

eng::ParticleType snowType() {
    eng::ParticleType t;
    setPicture(t, "snow.png", 100);
    t.speed = 75;
    t.speedVariation = 100;
    t.directionVariation = 45;
    t.startAlpha = 0;
    t.fadeInSpeed = 2;
    t.fadeOutSpeed = -1;
    t.fadeOutDelay = 3000;
    t.startScale = 0.25f;
    t.scaleVariation = 1;
    t.scaleInSpeed = 0.25f;
    t.weight = 0.02f;
    t.rotationChange = 30;
    // Flakes start anywhere along a line across the top edge.
    t.emissionShape = eng::EmissionShape::Line;
    t.emissionSize = 240;
    t.killOutsideScreen = true;
    t.lifeTime = 4000;
    t.useEmitterRotation = false;
    t.blend = eng::BlendMode::Add;
    return t;
}

// Fragments: thrown fast every way, slowing, falling and fading. Specials
// throw confetti (100 units), plain pieces torn rubber of their colour (75).
eng::ParticleType fragmentType(const std::string& image, float size, double fadeOutDelay, float weight,
                               double lifeTime) {
    eng::ParticleType t;
    setPicture(t, image, size);
    t.speed = 350;
    t.speedChange = -2;
    t.directionVariation = 360;
    t.startAlpha = 1.5f;
    t.fadeOutSpeed = -1;
    t.fadeOutDelay = fadeOutDelay;
    t.weight = weight;
    t.faceDirection = true;
    t.killOutsideScreen = true;
    t.lifeTime = lifeTime;
    return t;
}

}  // namespace

Particles::Particles(eng::Runtime& rt, KeySound& keysound, eng::Ref<eng::Group> layer)
    : rt_(rt), keysound_(keysound), system_(std::move(layer), rt.random()), lastFrame_(rt.now()), listeners_(rt) {
    createAll();
    listeners_.onFrame([this](double now) {
        system_.step(now - lastFrame_);
        lastFrame_ = now;
    });
}

Particles::~Particles() = default;

void Particles::createAll() {
    system_.newType("Snow", snowType());
    system_.newType("balloon_pop", fragmentType("pop.png", 100, 500, 0.2f, 1000));
    for (const char* c : kColours)
        system_.newType(std::string("balloon_pop") + c, fragmentType(std::string("pop") + c + ".png", 75, 1000, 0.5f, 2000));

    // Snow falls (direction 180: down the screen) from the top centre, without end.
    system_.newEmitter("snowing", kCentreX, 0, 180, true);
    system_.attach("snowing", "Snow", 5, 99999, 0);
    for (const char* slot : kSlots) {
        system_.newEmitter(std::string("pop") + slot, kCentreX, kCentreY, 0, false);
        system_.attach(std::string("pop") + slot, "balloon_pop", 75, 200, 0);
        for (const char* c : kColours) {
            std::string name = std::string("pop") + c + slot;
            system_.newEmitter(name, kCentreX, kCentreY, 0, false);
            system_.attach(name, std::string("balloon_pop") + c, 75, 10, 0);
        }
    }
}

void Particles::letitsnow() {
    if (system_.isActive("snowing")) return;
    keysound_.bonus();
    system_.start("snowing");
}

void Particles::stopsnow() {
    if (system_.isActive("snowing")) system_.stop("snowing");
}

void Particles::spawnparticle(const std::string& family, int /*number*/, float x, float y) {
    for (const char* slot : kSlots) {
        std::string name = family + slot;
        if (system_.isActive(name)) continue;
        // An unknown family has no emitters: nothing to start.
        if (!system_.hasEmitter(name)) return;
        system_.moveEmitter(name, x, y);
        system_.start(name);
        return;
    }
}

}  // namespace game
