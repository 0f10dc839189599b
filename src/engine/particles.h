// The particle facility: named particle types, named emitters that throw
// particles of the types attached to them at a rate, and one update step per
// frame. Particles are plain image objects in a layer group the facility is
// given, so the normal scene walk draws them, one image call each. Their
// records and images are pooled: once the pool is as large as the busiest
// moment, emitting allocates nothing.
//
// How a particle moves, all measured from its birth, so that the picture at a
// given time does not depend on how the time was cut into frames:
// - directions are in degrees, 0 pointing up the screen, 90 to the right;
// - a particle leaves at `speed` plus a random part of `speedVariation`
//   (units per second), heading the emitter's direction turned by a random
//   angle spread evenly over `directionVariation` degrees (360: any way);
// - `speedChange` is how fast the particle's speed changes relative to
//   itself, per second: at -2 it falls to 1/e in half a second, like a light
//   scrap braked by the air, so a throw at v0 carries at most v0 / 2 units;
// - `weight` pulls down, weight 1 at kGravity; braked by a negative speed
//   change, the particle tends to falling straight down at
//   weight * kGravity / -speedChange units per second;
// - opacity starts at `startAlpha` (it may exceed 1; drawn clamped, so an
//   excess holds the particle opaque for longer), rises at `fadeInSpeed` per
//   second up to 1, and from `fadeOutDelay` ms on changes by `fadeOutSpeed`
//   per second; a particle that fades to nothing is removed. Over the last
//   kEndFadeMs of its lifetime its drawn opacity eases to zero, so a particle
//   never blinks out at full strength when its lifetime ends;
// - scale is `startScale` plus a random part of `scaleVariation`; like the
//   fade-in, the scale-in grows it at `scaleInSpeed` per second up to full
//   size (1), and one that starts larger keeps its size;
// - rotation turns at `rotationChange` degrees per second, or, with
//   `faceDirection`, follows the way of travel with the picture's right-hand
//   side leading;
// - a type that is removed outside the screen goes once no turn of its
//   picture about its anchor could reach into the screen.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/random.h"

namespace eng {

enum class EmissionShape {
    Point,  // every particle starts at the emitter
    Line,   // along a line of `emissionSize` units across the emitter's direction, centred on it
};

struct ParticleType {
    std::string image;
    float width = 32, height = 32;
    // Where the particle's position lies on its picture, as for an image
    // object (0.5, 0.5: the centre); it turns and scales about that point.
    float anchorX = 0.5f, anchorY = 0.5f;
    float speed = 0;
    float speedVariation = 0;
    float speedChange = 0;
    float directionVariation = 0;
    float startAlpha = 1;
    float fadeInSpeed = 0;
    float fadeOutSpeed = 0;
    double fadeOutDelay = 0;
    float startScale = 1;
    float scaleVariation = 0;
    float scaleInSpeed = 0;
    float weight = 0;
    float rotationChange = 0;
    bool faceDirection = false;
    EmissionShape emissionShape = EmissionShape::Point;
    float emissionSize = 0;
    bool killOutsideScreen = false;
    double lifeTime = 1000;
    // Starts turned like the emitter's direction (else unturned).
    bool useEmitterRotation = false;
    BlendMode blend = BlendMode::Normal;
};

class ParticleSystem {
public:
    // Downward pull of weight 1, in units per second per second: an object
    // dropped from the top of the 480-unit screen leaves it in about a second.
    static constexpr float kGravity = 1000;
    static constexpr double kEndFadeMs = 250;

    // Particles go into `layer`; emitter positions are content coordinates.
    ParticleSystem(Ref<Group> layer, Random& random);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // The area, in content units, outside which particles of types that ask
    // for it are removed: the 320 by 480 content area unless set.
    void setScreen(const Bounds& area) { screen_ = area; }

    // Names are unique: a second type or emitter of a taken name is refused.
    bool newType(const std::string& name, const ParticleType& type);
    // The type of that name (null when there is none), to look at or retune:
    // a change holds from the next step on, except that particles already
    // out keep the picture, size and anchor they were given.
    ParticleType* type(const std::string& name);
    bool newEmitter(const std::string& name, float x, float y, float direction, bool loop);
    // Emits `rate` particles a second of the type for `durationMs`, starting
    // `delayMs` after the emitter starts. The first comes at the start of
    // that span and the last before its end, so the count is
    // ceil(rate * duration / 1000).
    bool attach(const std::string& emitter, const std::string& type, float rate, double durationMs,
                double delayMs);

    // Starts the emission now (restarting it if it runs). An emitter is
    // active from its start until its emission is over: until stop() for a
    // looping one, which begins again when its longest attachment ends, and
    // until its longest attachment's delay plus duration for the others.
    // Particles still in flight do not count.
    void start(const std::string& name);
    // Ends the emission; particles in flight carry on.
    void stop(const std::string& name);
    bool isActive(const std::string& name) const;
    bool hasEmitter(const std::string& name) const { return emitterIndex_.count(name) != 0; }
    // Later particles start from here; those in flight are not moved.
    void moveEmitter(const std::string& name, float x, float y);

    // Advances the facility's clock by dtMs: emits what falls due, then moves,
    // fades, scales and removes every particle.
    void step(double dtMs);

    double now() const { return now_; }
    int liveCount() const { return live_; }
    int liveCount(const std::string& type) const;
    // Records ever made, live or waiting for reuse.
    int poolSize() const { return static_cast<int>(particles_.size()); }
    std::vector<std::string> emitterNames() const;

private:
    struct Attachment {
        int type = 0;
        float rate = 0;
        double duration = 0, delay = 0;
        int emitted = 0;  // in the current round
    };
    struct Emitter {
        std::string name;
        float x = 0, y = 0, direction = 0;
        bool loop = false;
        std::vector<Attachment> attachments;
        bool active = false;
        double roundStart = 0;
        double roundLength() const;
    };
    struct Particle {
        int type = -1;  // -1: free
        double birth = 0;
        float x0 = 0, y0 = 0;      // layer units
        float dx = 0, dy = 1;      // heading, unit length
        float speed = 0, scale = 1, rotation = 0;
        Ref<ImageObject> image;
    };

    Emitter* emitter(const std::string& name);
    const Emitter* emitter(const std::string& name) const;
    void emit(Emitter& e, double until);
    void spawn(const Emitter& e, int type, double birth);
    // Sets the image from the particle's state at the current time; false
    // when the particle is over.
    bool place(Particle& p, const Affine& layerToContent, float layerScale);
    void retire(size_t index);
    float uniform(float lo, float hi);

    Ref<Group> layer_;
    Random& random_;
    Bounds screen_;
    double now_ = 0;
    std::vector<ParticleType> types_;
    std::map<std::string, int> typeIndex_;
    std::vector<Emitter> emitters_;  // creation order
    std::map<std::string, int> emitterIndex_;
    std::vector<Particle> particles_;
    std::vector<size_t> free_;
    int live_ = 0;
};

}  // namespace eng
