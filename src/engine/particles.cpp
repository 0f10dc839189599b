// The particle facility: emission rounds of the emitters, and each particle's
// state worked out from its age in closed form (see particles.h).
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

constexpr double kDegToRad = M_PI / 180.0;

// Where a throw has got to after t seconds, and its velocity then: it starts
// at v0 along (dx, dy), changes at `rate` of itself per second (braking when
// negative) and is pulled down at g, so dv/dt = rate * v + (0, g). Braked,
// it tends to falling straight down at g / -rate.
struct Motion {
    float x, y, vx, vy;
};
// The steady case stands apart because the general formula divides by `rate`. Thrown up at 100
// with g 50 and rate 0, after 2 s it is at y = -200 + 100 = -100 with vy 0. With rate -2 the throw
// itself never carries farther than 100 / 2 = 50 along its heading.
Motion motionAt(float dx, float dy, float v0, float rate, float g, float t) {
    if (rate == 0) return {dx * v0 * t, dy * v0 * t + 0.5f * g * t * t, dx * v0, dy * v0 + g * t};
    float grown = std::exp(rate * t);
    float along = v0 * (grown - 1) / rate;
    float fall = g / rate * ((grown - 1) / rate - t);
    return {dx * along, dy * along + fall, dx * v0 * grown, dy * v0 * grown + g / rate * (grown - 1)};
}

}  // namespace

// The round lasts until its latest attachment ends: a delay of 200 with a duration of 500 outlasts
// 600 without delay, giving 700. Without attachments it is 0, which emit() takes as finished.
double ParticleSystem::Emitter::roundLength() const {
    double length = 0;
    for (const auto& a : attachments) length = std::max(length, a.delay + a.duration);
    return length;
}

ParticleSystem::ParticleSystem(Ref<Group> layer, Random& random)
    : layer_(std::move(layer)), random_(random), screen_{0, 0, 320, 480, false} {}

// The layer shares ownership of the pictures and would go on showing them. Those moved to another
// parent are left alone.
ParticleSystem::~ParticleSystem() {
    for (auto& p : particles_)
        if (p.image && p.image->parent() == layer_.get()) p.image->removeSelf();
}

// Attachments and particles refer to a type by its index, so the entries must keep their order. A
// name already taken is refused and the first definition stays.
bool ParticleSystem::newType(const std::string& name, const ParticleType& type) {
    if (typeIndex_.count(name)) return false;
    typeIndex_[name] = static_cast<int>(types_.size());
    types_.push_back(type);
    return true;
}

// Particles do not copy their type: a change to its fades, weight or lifetime reaches living ones
// at the next step, while speed and start scale were fixed at spawn.
ParticleType* ParticleSystem::type(const std::string& name) {
    auto it = typeIndex_.find(name);
    return it == typeIndex_.end() ? nullptr : &types_[static_cast<size_t>(it->second)];
}

bool ParticleSystem::newEmitter(const std::string& name, float x, float y, float direction, bool loop) {
    if (emitterIndex_.count(name)) return false;
    emitterIndex_[name] = static_cast<int>(emitters_.size());
    Emitter e;
    e.name = name;
    e.x = x;
    e.y = y;
    e.direction = direction;
    e.loop = loop;
    emitters_.push_back(std::move(e));
    return true;
}

bool ParticleSystem::attach(const std::string& emitterName, const std::string& type, float rate, double durationMs,
                            double delayMs) {
    Emitter* e = emitter(emitterName);
    auto t = typeIndex_.find(type);
    if (!e || t == typeIndex_.end()) return false;
    Attachment a;
    a.type = t->second;
    a.rate = rate;
    a.duration = std::max(0.0, durationMs);
    a.delay = std::max(0.0, delayMs);
    e->attachments.push_back(a);
    return true;
}

ParticleSystem::Emitter* ParticleSystem::emitter(const std::string& name) {
    auto it = emitterIndex_.find(name);
    return it == emitterIndex_.end() ? nullptr : &emitters_[static_cast<size_t>(it->second)];
}

const ParticleSystem::Emitter* ParticleSystem::emitter(const std::string& name) const {
    auto it = emitterIndex_.find(name);
    return it == emitterIndex_.end() ? nullptr : &emitters_[static_cast<size_t>(it->second)];
}

// Starting a running emitter begins its round afresh from the present time; particles already out
// live on.
void ParticleSystem::start(const std::string& name) {
    Emitter* e = emitter(name);
    if (!e) return;
    e->active = true;
    e->roundStart = now_;
    for (auto& a : e->attachments) a.emitted = 0;
}

// Only emission ends here; the particles already out finish their own lives.
void ParticleSystem::stop(const std::string& name) {
    if (Emitter* e = emitter(name)) e->active = false;
}

bool ParticleSystem::isActive(const std::string& name) const {
    const Emitter* e = emitter(name);
    return e && e->active;
}

// Particles keep the origin they were born with, so a move affects later births only.
void ParticleSystem::moveEmitter(const std::string& name, float x, float y) {
    if (Emitter* e = emitter(name)) {
        e->x = x;
        e->y = y;
    }
}

int ParticleSystem::liveCount(const std::string& type) const {
    auto t = typeIndex_.find(type);
    if (t == typeIndex_.end()) return 0;
    // Free slots stay in the vector with type -1, which matches no index, so they are not counted.
    return static_cast<int>(std::count_if(particles_.begin(), particles_.end(),
                                          [&](const Particle& p) { return p.type == t->second; }));
}

std::vector<std::string> ParticleSystem::emitterNames() const {
    std::vector<std::string> names;
    for (const auto& e : emitters_) names.push_back(e.name);
    return names;
}

float ParticleSystem::uniform(float lo, float hi) {
    // Up to 2 to the 24 a float holds every whole number exactly, so no step is lost in the
    // conversion.
    constexpr int kSteps = 1 << 24;
    return lo + (hi - lo) * static_cast<float>(random_.range(0, kSteps)) / static_cast<float>(kSteps);
}

void ParticleSystem::step(double dtMs) {
    double until = now_ + std::max(0.0, dtMs);
    for (auto& e : emitters_)
        if (e.active) emit(e, until);
    // The clock must move on before the loop below, since place() takes ages from now_. Particles
    // just emitted are placed in this same call.
    now_ = until;

    Affine toContent = layer_->contentTransform();
    // The determinant is an area factor, so its root is the mean length scale: a layer doubled
    // both ways has 4 and gives 2. fabs() covers a mirrored layer.
    float layerScale = std::sqrt(std::fabs(toContent.determinant()));
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        if (p.type < 0) continue;
        // Someone may have emptied the layer: such a particle is gone.
        bool shown = p.image && !p.image->isRemoved() && p.image->parent() == layer_.get();
        if (!shown || !place(p, toContent, layerScale)) retire(i);
    }
}

// Emits everything of the emitter's rounds that falls due before `until`.
void ParticleSystem::emit(Emitter& e, double until) {
    // Each pass handles one round, so a long step can finish several short ones.
    for (;;) {
        for (auto& a : e.attachments) {
            if (!(a.rate > 0)) continue;
            const double lifeTime = types_[static_cast<size_t>(a.type)].lifeTime;
            for (;;) {
                // Worked out from the count, so no rounding error builds up. At rate 20 births are
                // 50 ms apart; a duration of 200 gives four, at 0, 50, 100 and 150.
                double offset = a.emitted * 1000.0 / a.rate;
                double birth = e.roundStart + a.delay + offset;
                if (offset >= a.duration || birth >= until) break;
                // Counted even when not shown, otherwise the same birth would come up again
                // without end.
                ++a.emitted;
                // One that would already be over by now is never shown, and
                // a layer that has gone shows nothing.
                if (until - birth < lifeTime && !layer_->isRemoved()) spawn(e, a.type, birth);
            }
        }
        double length = e.roundLength();
        if (e.roundStart + length > until) return;
        // A looping round of zero length would never advance roundStart, and this loop would not
        // end.
        if (!e.loop || length <= 0) {
            e.active = false;
            return;
        }
        // The next round starts where the last one ended, not at the end of the step. With 700 ms
        // rounds and a step from 690 to 710 it starts at 700, and its first particles are already
        // 10 ms old.
        e.roundStart += length;
        for (auto& a : e.attachments) a.emitted = 0;
    }
}

// `birth` may lie earlier than the end of the step. Position, scale, rotation and alpha are left
// to place(), which works them out for the age reached.
void ParticleSystem::spawn(const Emitter& e, int typeIndex, double birth) {
    const ParticleType& t = types_[static_cast<size_t>(typeIndex)];
    size_t index;
    if (!free_.empty()) {
        // A retired slot is taken first, along with the hidden picture it may still hold.
        index = free_.back();
        free_.pop_back();
    } else {
        index = particles_.size();
        particles_.emplace_back();
    }
    Particle& p = particles_[index];
    p.type = typeIndex;
    p.birth = birth;
    ++live_;

    float heading = e.direction;
    // The variation is a full width centred on the direction: 90 with 30 gives 75 to 105. For
    // speed and scale below it only adds, so 100 with 20 gives 100 to 120.
    if (t.directionVariation > 0) heading += uniform(-t.directionVariation / 2, t.directionVariation / 2);
    double rad = heading * kDegToRad;
    // Direction 0 is up and 90 is right, with y growing downwards: 0 gives (0, -1), 90 gives (1,
    // 0).
    p.dx = static_cast<float>(std::sin(rad));
    p.dy = static_cast<float>(-std::cos(rad));
    p.speed = t.speed + (t.speedVariation > 0 ? uniform(0, t.speedVariation) : 0.0f);
    p.scale = t.startScale + (t.scaleVariation > 0 ? uniform(0, t.scaleVariation) : 0.0f);
    p.rotation = t.useEmitterRotation ? e.direction : 0.0f;

    float cx = e.x, cy = e.y;
    if (t.emissionShape == EmissionShape::Line && t.emissionSize > 0) {
        // Across the emitter's own direction: (cos, sin) is its heading turned 90 degrees.
        double across = e.direction * kDegToRad;
        float u = uniform(-t.emissionSize / 2, t.emissionSize / 2);
        cx += u * static_cast<float>(std::cos(across));
        cy += u * static_cast<float>(std::sin(across));
    }
    // Emitters stand in content coordinates, particles in the layer's. Converted once at birth, so
    // a layer that moves later carries its particles along.
    Vec2 local = layer_->contentToLocal(cx, cy);
    p.x0 = local.x;
    p.y0 = local.y;

    // A picture taken out of the layer, or put elsewhere, is no longer ours to change, so a new
    // one is made.
    bool reusable = p.image && !p.image->isRemoved() && p.image->parent() == layer_.get();
    if (!reusable) {
        p.image = layer_->newImage(t.image, t.width, t.height);
    } else {
        if (p.image->file != t.image) p.image->file = t.image;
        p.image->width = t.width;
        p.image->height = t.height;
        p.image->isVisible = true;
    }
    p.image->anchorX = t.anchorX;
    p.image->anchorY = t.anchorY;
    p.image->blend = t.blend;
}

// Works out the whole state from the age, not from the last frame, so the frame rate does not
// alter the path. False means that the particle is over and step() must retire it.
bool ParticleSystem::place(Particle& p, const Affine& toContent, float layerScale) {
    const ParticleType& t = types_[static_cast<size_t>(p.type)];
    double ageMs = now_ - p.birth;
    if (ageMs >= t.lifeTime) return false;
    float age = static_cast<float>(ageMs / 1000.0);

    float alpha = t.startAlpha;
    auto fadedIn = [&](float seconds) {
        // From 0.2 at speed 2 the alpha is 0.8 after 0.3 s and stops at 1 after 0.4 s.
        if (t.fadeInSpeed > 0 && t.startAlpha < 1) return std::min(1.0f, t.startAlpha + t.fadeInSpeed * seconds);
        return t.startAlpha;
    };
    if (ageMs <= t.fadeOutDelay) {
        alpha = fadedIn(age);
    } else {
        float delay = static_cast<float>(t.fadeOutDelay / 1000.0);
        // Fading out starts from what the fade-in had reached. From 0 at speed 1 with a delay of
        // 500 ms that is 0.5; at -1 per second it is gone at 1000 ms.
        alpha = fadedIn(delay) + t.fadeOutSpeed * (age - delay);
        // Only a falling alpha ends the particle; one at zero that is steady or rising lives on.
        if (t.fadeOutSpeed < 0 && alpha <= 0) return false;
    }
    float shown = std::clamp(alpha, 0.0f, 1.0f);
    // A last ramp down to zero over the final kEndFadeMs, so a particle still visible then does
    // not vanish abruptly.
    shown *= static_cast<float>(std::clamp((t.lifeTime - ageMs) / kEndFadeMs, 0.0, 1.0));

    Motion m = motionAt(p.dx, p.dy, p.speed, t.speedChange, t.weight * kGravity, age);
    float x = p.x0 + m.x, y = p.y0 + m.y;
    float scale = p.scale;
    // Growth stops at full size; a particle that starts at 1 or larger keeps its scale.
    if (t.scaleInSpeed > 0 && scale < 1) scale = std::min(1.0f, scale + t.scaleInSpeed * age);

    ImageObject& img = *p.image;
    if (t.killOutsideScreen) {
        Vec2 c = toContent.apply({x, y});
        // The farthest corner of the picture from its anchor.
        float reachX = std::max(img.anchorX, 1 - img.anchorX) * img.width;
        float reachY = std::max(img.anchorY, 1 - img.anchorY) * img.height;
        // The picture is taken as a circle around its anchor, which holds at any rotation: 40 by
        // 30 with a centred anchor reaches 20 and 15, so r is 25 before scaling. A particle wholly
        // outside is ended even if its path would lead back.
        float r = std::hypot(reachX, reachY) * scale * layerScale;
        if (c.x + r < screen_.xMin || c.x - r > screen_.xMax || c.y + r < screen_.yMin || c.y - r > screen_.yMax)
            return false;
    }

    float rotation = p.rotation + t.rotationChange * age;
    // Replaces the spin altogether: moving right gives 0, moving down 90. Without any velocity
    // there is no direction to face, so the spin stands.
    if (t.faceDirection && (m.vx != 0 || m.vy != 0))
        rotation = static_cast<float>(std::atan2(m.vy, m.vx) / kDegToRad);

    img.x = x;
    img.y = y;
    img.xScale = img.yScale = scale;
    img.rotation = rotation;
    img.alpha = shown;
    return true;
}

// Must run once per life: a slot listed twice in free_ would be handed to two particles. step()
// ensures this by skipping slots of type -1.
void ParticleSystem::retire(size_t index) {
    Particle& p = particles_[index];
    p.type = -1;
    --live_;
    if (p.image) {
        // A removed picture cannot be shown again, so it is let go; otherwise it is only hidden
        // and waits for the slot's next particle.
        if (p.image->isRemoved()) p.image.reset();
        else p.image->isVisible = false;
    }
    free_.push_back(index);
}

}  // namespace eng
