// The particle facility: how many particles an attachment emits and when,
// delays, looping, stop and activity, moving emitters, the motion, opacity
// and off-screen rules, recycling through the pool, and runs repeated from
// a seed.
#include "engine/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

using namespace eng;

namespace {

// Runs particle systems on layers of a bare stage and reads the result from the images in the
// layer and from the live, active and pool queries. A scene is built by naming a type and an
// emitter, attaching one to the other and starting the emitter; particles then appear as step()
// moves time on. Time is in milliseconds, passed either as frames of this length or as steps
// chosen to land just before or after a threshold. Random choices come from seeded generators, so
// a run can be repeated.
constexpr double kFrame = 1000.0 / 60.0;

// With no speed set the particle stays where it was emitted, and its 10 s life outlasts most of
// the tests, so the live count equals the number emitted so far.
ParticleType still(const std::string& image = "dot.png", double lifeTime = 10000) {
    ParticleType t;
    t.image = image;
    t.width = t.height = 10;
    t.lifeTime = lifeTime;
    return t;
}

struct ParticlesFixture : ::testing::Test {
    Ref<Stage> stage = std::make_shared<Stage>();
    // The members depend on each other in declaration order: the layer comes from the stage, and
    // the system takes the layer and the random source.
    Ref<Group> layer = stage->newGroup();
    Random random{7};
    ParticleSystem ps{layer, random};

    void frames(double ms) {
        // Rounds to whole frames: 200 ms gives 12 steps and 1000 ms gives 60.
        for (int n = static_cast<int>(std::lround(ms / kFrame)); n > 0; --n) ps.step(kFrame);
    }
    // Lists the visible images in child order, all of them when no file is given. Images of spent
    // particles stay in the layer hidden, so visibility is what tells a live one. The pointers are
    // borrowed from the layer.
    std::vector<ImageObject*> shown(const std::string& file = "") const {
        std::vector<ImageObject*> out;
        for (const auto& c : layer->children())
            if (c->kind() == Kind::Image && c->isVisible) {
                // The kind was checked just above, which makes the downcast valid.
                auto* img = static_cast<ImageObject*>(c.get());
                if (file.empty() || img->file == file) out.push_back(img);
            }
        return out;
    }
    // One emitter throwing a single particle of `type` when started.
    void single(const ParticleType& type, float x = 100, float y = 100, float direction = 0) {
        ps.newType("t", type);
        ps.newEmitter("e", x, y, direction, false);
        // 1000 a second for 1 ms comes to exactly one particle, emitted at the start.
        ps.attach("e", "t", 1000, 1, 0);
    }
};

TEST_F(ParticlesFixture, AnAttachmentEmitsRateTimesDurationRoundedUp) {
    struct Case {
        float rate;
        double duration;
        int count;
    } cases[] = {{75, 200, 15}, {75, 10, 1}, {5, 1000, 5}, {10, 250, 3}, {60, 1000, 60}, {0, 500, 0}, {20, 0, 0}};
    // 75 a second for 200 ms is 15; for 10 ms it is 0.75, rounded up to 1; 10 a second for 250 ms
    // is 2.5, so 3. A rate or a duration of zero emits nothing.
    for (const auto& c : cases) {
        // Cut into frames, or in one long step: the count is the same.
        for (bool oneStep : {false, true}) {
            Random r(1);
            ParticleSystem sys(layer, r);
            sys.newType("t", still());
            sys.newEmitter("e", 0, 0, 0, false);
            sys.attach("e", "t", c.rate, c.duration, 0);
            sys.start("e");
            if (oneStep) {
                // Longer than the longest duration in the table, and equal to the 90 frames of the
                // other branch.
                sys.step(1500);
            } else {
                for (int i = 0; i < 90; ++i) sys.step(kFrame);
            }
            EXPECT_EQ(sys.liveCount(), c.count) << c.rate << "/s for " << c.duration << " ms, one step " << oneStep;
        }
    }
}

TEST_F(ParticlesFixture, ParticlesComeAtEvenIntervalsFromTheStart) {
    ps.newType("t", still());
    ps.newEmitter("e", 0, 0, 0, false);
    ps.attach("e", "t", 10, 1000, 0);  // at 0, 100, ... 900 ms
    ps.start("e");
    struct Case {
        double step;
        int count;
        bool active;
    } cases[] = {{50, 1, true}, {50, 1, true}, {1, 2, true}, {798, 9, true}, {50, 10, true}, {50, 10, true},
                 {1, 10, false}};
    double t = 0;
    // The steps add up to 50, 100, 101, 899, 949, 999 and 1000 ms. A particle due exactly at the
    // end of a step waits for the next one: at 100 ms there is still one, at 101 ms two. Activity
    // ends when the full duration is reached, though the last particle came at 900 ms.
    for (const auto& c : cases) {
        ps.step(c.step);
        t += c.step;
        EXPECT_EQ(ps.liveCount(), c.count) << "at " << t;
        EXPECT_EQ(ps.isActive("e"), c.active) << "at " << t;
    }
}

TEST_F(ParticlesFixture, DelayHoldsBackTheFirstParticleButCountsAsActive) {
    ps.newType("t", still());
    ps.newEmitter("e", 0, 0, 0, false);
    ps.attach("e", "t", 10, 300, 500);
    ps.start("e");
    // Ends exactly when the first particle is due, so it is not out yet; one more millisecond
    // brings it.
    ps.step(500);
    EXPECT_EQ(ps.liveCount(), 0);
    EXPECT_TRUE(ps.isActive("e"));
    ps.step(1);
    EXPECT_EQ(ps.liveCount(), 1);
    // At 799 ms the particles of 500, 600 and 700 ms are out.
    ps.step(298);
    EXPECT_EQ(ps.liveCount(), 3);
    EXPECT_TRUE(ps.isActive("e"));
    ps.step(1);  // 800 ms: delay and duration have passed
    EXPECT_FALSE(ps.isActive("e"));
    ps.step(1000);
    EXPECT_EQ(ps.liveCount(), 3);
}

TEST_F(ParticlesFixture, LoopingEmitterBeginsEachRoundAgainUntilStopped) {
    ps.newType("t", still());
    for (bool loop : {false, true}) {
        std::string name = loop ? "looping" : "once";
        ps.newEmitter(name, 0, 0, 0, loop);
        ps.attach(name, "t", 10, 200, 0);  // two a round
        // 5 a second for 100 ms is half a particle, rounded up to one. The round lasts as long as
        // its latest attachment, 300 + 100 = 400 ms, not the 200 ms of the first.
        ps.attach(name, "t", 5, 100, 300);  // and one more after 300 ms: rounds of 400 ms
        ps.start(name);
    }
    frames(1000);  // rounds at 0, 400 and 800: 3 + 3 + 2 for the looping one
    // The looping emitter has emitted at 0, 100, 300, 400, 500, 700, 800 and 900 ms, which makes
    // 8; its next is due at 1100 ms. The other emitted its 3 and ended at 400 ms.
    EXPECT_EQ(ps.liveCount(), 3 + 8);
    EXPECT_FALSE(ps.isActive("once"));
    EXPECT_TRUE(ps.isActive("looping"));

    ps.stop("looping");
    EXPECT_FALSE(ps.isActive("looping"));
    frames(1000);
    EXPECT_EQ(ps.liveCount(), 11) << "a stopped emitter emits nothing more, and its particles live on";
}

TEST_F(ParticlesFixture, StartingAgainRestartsTheRound) {
    ps.newType("t", still());
    ps.newEmitter("e", 0, 0, 0, false);
    ps.attach("e", "t", 10, 300, 0);
    ps.start("e");
    ps.step(150);  // particles at 0 and 100
    // Drops the rest of the old round: the particle due at 200 ms does not come, while the two
    // already out stay.
    ps.start("e");
    ps.step(250);  // a new round at 150: 150, 250, 350
    EXPECT_EQ(ps.liveCount(), 5);
    EXPECT_TRUE(ps.isActive("e"));
    // Reaches 450 ms, the restart at 150 plus the full duration of 300.
    ps.step(50);
    EXPECT_FALSE(ps.isActive("e"));
}

TEST_F(ParticlesFixture, ActivityEndsWithTheEmissionWhileParticlesStillFly) {
    single(still());
    EXPECT_FALSE(ps.isActive("e"));
    EXPECT_FALSE(ps.isActive("nobody"));
    ps.start("e");
    EXPECT_TRUE(ps.isActive("e")) << "active at once, before any step";
    ps.step(kFrame);
    EXPECT_FALSE(ps.isActive("e"));
    EXPECT_EQ(ps.liveCount(), 1);
    ps.stop("nobody");  // unknown names are harmless
    ps.start("nobody");
    ps.moveEmitter("nobody", 1, 1);
}

TEST_F(ParticlesFixture, MovedEmitterStartsLaterParticlesThereInContentCoordinates) {
    layer->x = 100;  // the layer is shifted: content (160, 240) is (60, 240) in it
    ps.newType("t", still());
    ps.newEmitter("e", 0, 0, 0, false);
    ps.attach("e", "t", 10, 200, 0);
    ps.moveEmitter("e", 160, 240);
    ps.start("e");
    ps.step(50);
    // The second particle is due at 100 ms, after this move, so it starts at the new place:
    // content x 200 less the layer's 100. The first stays where it began.
    ps.moveEmitter("e", 200, 40);
    ps.step(100);
    auto imgs = shown();
    ASSERT_EQ(imgs.size(), 2u);
    EXPECT_FLOAT_EQ(imgs[0]->x, 60);
    EXPECT_FLOAT_EQ(imgs[0]->y, 240);
    EXPECT_FLOAT_EQ(imgs[1]->x, 100);
    EXPECT_FLOAT_EQ(imgs[1]->y, 40);
    EXPECT_FLOAT_EQ(imgs[0]->localToContent(0, 0).x, 160);
}

TEST_F(ParticlesFixture, ThrowSlowingAndFallingFollowTheirUnits) {
    // Speed 100 units/s; 0 degrees is up, 90 right, 180 down.
    struct Case {
        float direction, speedChange, weight;
        float x, y;  // after 0.5 s, from (100, 100)
    } cases[] = {
        {0, 0, 0, 100, 50},
        {90, 0, 0, 150, 100},
        {180, 0, 0, 100, 150},
        {270, 0, 0, 50, 100},
        // Speed change -1 a second: 100 (1 - e^-0.5) = 39.35 units; +1 speeds up: 100 (e^0.5 - 1).
        {90, -1, 0, 139.347f, 100},
        {90, 1, 0, 164.872f, 100},
        // At -10 the throw is all but spent: 10 (1 - e^-5) units, and never beyond 10.
        {90, -10, 0, 109.933f, 100},
        // Weight 0.1 pulls at 100 units/s per s: 12.5 units down in 0.5 s.
        {90, 0, 0.1f, 150, 112.5f},
        {0, 0, 0.1f, 100, 62.5f},
        // Both: braked at -2 and pulled at 100.
        {90, -2, 0.1f, 131.606f, 109.197f},
    };
    // A group and a system of its own for each case, so child 0 is that case's particle.
    for (const auto& c : cases) {
        Ref<Group> g = stage->newGroup();
        Random r(1);
        ParticleSystem sys(g, r);
        ParticleType t = still();
        t.speed = 100;
        t.speedChange = c.speedChange;
        t.weight = c.weight;
        sys.newType("t", t);
        sys.newEmitter("e", 100, 100, c.direction, false);
        sys.attach("e", "t", 1000, 1, 0);
        sys.start("e");
        // In the last case the sideways throw covers 100 (1 - e^-1) / 2 = 31.606 units. The fall
        // tends to 100 / 2 = 50 units a second and covers 50 (0.5 - 0.316) = 9.197 units.
        sys.step(500);
        ASSERT_EQ(g->numChildren(), 1);
        EXPECT_NEAR(g->child(0)->x, c.x, 1e-3) << "direction " << c.direction << " change " << c.speedChange;
        EXPECT_NEAR(g->child(0)->y, c.y, 1e-3) << "direction " << c.direction << " weight " << c.weight;
        if (c.speedChange == -10) {
            // Brings the age to 9.5 s, still within the 10 s life, so the particle can be read
            // once more.
            sys.step(9000);
            EXPECT_GT(g->child(0)->x, c.x);
            EXPECT_LE(g->child(0)->x, 110) << "a braked throw never gets further than speed / 10";
        }
    }
}

TEST_F(ParticlesFixture, SpinScaleAndFacingTheWayOfTravel) {
    ParticleType spinning = still("spin.png");
    spinning.rotationChange = 30;
    spinning.startScale = 0.5f;
    // Scale 0.5 plus 0.25 a second gives 0.75 after 1 s and reaches 1 after 2 s.
    spinning.scaleInSpeed = 0.25f;
    ParticleType facing = still("face.png");
    facing.speed = 100;
    facing.faceDirection = true;
    facing.rotationChange = 30;  // overruled by the way of travel
    ParticleType falling = facing;
    falling.image = "fall.png";
    falling.weight = 0.1f;  // after 1 s: 100 right, 100 down
    ParticleType turned = still("turned.png");
    // Takes the emitter's direction, 90, as its rotation, though the particle itself does not
    // move.
    turned.useEmitterRotation = true;
    ParticleType braked = falling;
    braked.image = "braked.png";
    braked.speedChange = -2;
    const ParticleType* types[] = {&spinning, &facing, &falling, &turned, &braked};
    // The index serves as the name of both type and emitter, so each type has an emitter of its
    // own, heading right.
    for (int i = 0; i < 5; ++i) {
        std::string n = std::to_string(i);
        ps.newType(n, *types[i]);
        ps.newEmitter(n, 50, 50, 90, false);
        ps.attach(n, n, 1000, 1, 0);
        ps.start(n);
    }
    ps.step(1000);
    auto spin = shown("spin.png"), face = shown("face.png"), fall = shown("fall.png"), turn = shown("turned.png");
    ASSERT_EQ(spin.size(), 1u);
    ASSERT_EQ(face.size(), 1u);
    ASSERT_EQ(fall.size(), 1u);
    ASSERT_EQ(turn.size(), 1u);
    EXPECT_NEAR(spin[0]->rotation, 30, 1e-4);
    EXPECT_NEAR(spin[0]->xScale, 0.75f, 1e-6);
    EXPECT_NEAR(spin[0]->yScale, 0.75f, 1e-6);
    EXPECT_NEAR(face[0]->rotation, 0, 1e-4) << "heading right: the picture's right side leads";
    // Equal speeds to the right and down give 45 degrees clockwise from a picture that faces right
    // at 0.
    EXPECT_NEAR(fall[0]->rotation, 45, 1e-3);
    EXPECT_NEAR(turn[0]->rotation, 90, 1e-6);

    // At 6 s the scale would have grown to 2 if nothing held it at 1.
    ps.step(5000);
    EXPECT_FLOAT_EQ(spin[0]->xScale, 1) << "scaled in to full size, and no further";
    auto brake = shown("braked.png");
    ASSERT_EQ(brake.size(), 1u);
    // The sideways speed has shrunk to 100 e^-12, next to nothing against a fall of about 50 units
    // a second.
    EXPECT_NEAR(brake[0]->rotation, 90, 0.1) << "the throw is spent: it falls straight down";
    float y = brake[0]->y;
    ps.step(1000);
    EXPECT_NEAR(brake[0]->y - y, 50, 0.1) << "at weight * gravity / braking = 100 / 2 units a second";
}

TEST_F(ParticlesFixture, SpreadAndLineSetWhereAndWhichWayParticlesStart) {
    ParticleType narrow = still("narrow.png");
    narrow.speed = 100;
    narrow.directionVariation = 90;  // within 45 degrees of straight down
    ParticleType round = still("round.png");
    round.speed = 100;
    round.directionVariation = 360;
    ParticleType line = still("line.png");
    line.emissionShape = EmissionShape::Line;
    line.emissionSize = 240;
    ps.newType("narrow", narrow);
    ps.newType("round", round);
    ps.newType("line", line);
    ps.newEmitter("e", 160, 0, 180, false);
    // 200 particles of each type, enough for the quadrant and line-width checks to be met by a
    // spread-out sample.
    for (const char* n : {"narrow", "round", "line"}) ps.attach("e", n, 1000, 200, 0);
    ps.start("e");
    // The last particles leave at 199 ms, so even the youngest has moved for 1 ms; the strict
    // check on dy below relies on that.
    ps.step(200);

    bool quadrant[4] = {};
    float lineMin = 1e9f, lineMax = -1e9f;
    for (auto* img : shown()) {
        float dx = img->x - 160, dy = img->y;
        if (img->file == "narrow.png") {
            EXPECT_GT(dy, 0) << "every one goes down";
            EXPECT_LE(std::fabs(dx), dy + 1e-3f) << "and at most 45 degrees off";
        } else if (img->file == "round.png") {
            // Adds 1 for the right half and 2 for the lower half, giving indices 0 to 3.
            quadrant[(dx > 0 ? 1 : 0) + (dy > 0 ? 2 : 0)] = true;
        } else {
            EXPECT_NEAR(img->y, 0, 1e-3) << "the line lies across the downward direction";
            lineMin = std::min(lineMin, img->x);
            lineMax = std::max(lineMax, img->x);
        }
    }
    EXPECT_TRUE(quadrant[0] && quadrant[1] && quadrant[2] && quadrant[3]) << "a full spread goes every way";
    // The line is 240 units long and centred on the emitter, so x runs from 160 - 120 to 160 +
    // 120.
    EXPECT_GE(lineMin, 40);
    EXPECT_LE(lineMax, 280);
    EXPECT_GT(lineMax - lineMin, 200) << "spread along the whole line";
}

TEST_F(ParticlesFixture, OpacityFadesInHoldsAndFadesOutToTheEndOfLife) {
    ParticleType flake = still("flake.png", 4000);
    flake.startAlpha = 0;
    // Per second: from 0 the flake is opaque after 500 ms, and it holds until the fade-out begins
    // at 3000 ms.
    flake.fadeInSpeed = 2;
    flake.fadeOutSpeed = -1;
    flake.fadeOutDelay = 3000;
    ParticleType bright = still("bright.png", 2000);
    // The excess over 1 is not shown but has to be used up first: fading at 1 a second from 500
    // ms, the value is back at 1 only at 1000 ms and at 0.5 at 1500 ms.
    bright.startAlpha = 1.5f;
    bright.fadeOutSpeed = -1;
    bright.fadeOutDelay = 500;
    ps.newType("flake", flake);
    ps.newType("bright", bright);
    ps.newEmitter("e", 100, 100, 0, false);
    ps.attach("e", "flake", 1000, 1, 0);
    ps.attach("e", "bright", 1000, 1, 0);
    ps.start("e");
    struct Case {
        double age;
        float flake, bright;  // -1: removed
    } cases[] = {
        {250, 0.5f, 1}, {500, 1, 1},
        {1000, 1, 1},       // 1.5 - 0.5, held opaque by the excess
        {1500, 1, 0.5f},
        {1900, 1, 0.1f * 0.4f},  // 0.1 left, eased over the last 250 ms: times 100/250
        {2000, 1, -1},
        {3500, 0.5f, -1},
        {3900, 0.1f * 0.4f, -1},
        {4000, -1, -1},
    };
    double t = 0;
    for (const auto& c : cases) {
        // The table gives ages, while step() takes the time since the last call. Both particles
        // were emitted at 0, so age and elapsed time agree.
        ps.step(c.age - t);
        t = c.age;
        auto f = shown("flake.png"), b = shown("bright.png");
        for (auto [imgs, want, name] : {std::tuple{f, c.flake, "flake"}, std::tuple{b, c.bright, "bright"}}) {
            if (want < 0) {
                EXPECT_TRUE(imgs.empty()) << name << " removed at " << t;
            } else {
                ASSERT_EQ(imgs.size(), 1u) << name << " at " << t;
                EXPECT_NEAR(imgs[0]->alpha, want, 1e-4) << name << " at " << t;
            }
        }
    }
}

TEST_F(ParticlesFixture, ParticleFadedToNothingIsRemovedBeforeItsLifetime) {
    ParticleType t = still("quick.png", 5000);
    // With no delay set the fade starts at birth, and at 2 a second full opacity is gone after 500
    // ms, well short of the 5000 ms life.
    t.fadeOutSpeed = -2;
    single(t);
    ps.start("e");
    ps.step(499);
    EXPECT_EQ(ps.liveCount(), 1);
    ps.step(1);
    EXPECT_EQ(ps.liveCount(), 0);
}

TEST_F(ParticlesFixture, ParticlesLeavingTheScreenAreRemovedIfTheirTypeSaysSo) {
    ParticleType kept = still("kept.png");
    kept.speed = 1000;
    ParticleType killed = kept;
    killed.image = "killed.png";
    killed.killOutsideScreen = true;
    ps.newType("kept", kept);
    ps.newType("killed", killed);
    // 20 units from the right edge at x 320. At 1000 units a second a particle moves one unit each
    // millisecond, so the steps below read as distances.
    ps.newEmitter("e", 300, 240, 90, false);
    ps.attach("e", "kept", 1000, 1, 0);
    ps.attach("e", "killed", 1000, 1, 0);
    ps.start("e");
    // Ten units across, unturned: half its diagonal, 7.07 units, still shows at x 327.
    ps.step(27);
    EXPECT_EQ(shown("killed.png").size(), 1u);
    ps.step(1);  // x 328: wholly outside
    EXPECT_EQ(shown("killed.png").size(), 0u);
    EXPECT_EQ(shown("kept.png").size(), 1u);
    EXPECT_EQ(ps.liveCount(), 1);

    // Inside a screen set smaller, right at the emitter.
    ps.setScreen(Bounds{0, 0, 100, 100, false});
    // The emitter at x 300 is now far outside the screen, so the new killed particle goes in its
    // first step. The first kept one is still alive, which makes two.
    ps.start("e");
    ps.step(1);
    EXPECT_EQ(ps.liveCount("killed"), 0);
    EXPECT_EQ(ps.liveCount("kept"), 2);
}

// A picture whose anchor is off its centre (a trimmed one) sits on the
// particle by that anchor, and leaves the screen only once its far corner has.
TEST_F(ParticlesFixture, AnOffCentreAnchorPlacesThePictureAndSetsWhenItHasLeft) {
    ParticleType side = still("side.png");
    // On a picture 10 units wide and high this puts 1 unit left of the particle and 9 right; the
    // 0.7 below puts 7 above and 3 below.
    side.anchorX = 0.1f;
    side.anchorY = 0.7f;
    side.speed = 1000;
    side.killOutsideScreen = true;
    ParticleType plain = still("plain.png");
    ps.newType("side", side);
    ps.newType("plain", plain);
    ps.newEmitter("e", 300, 240, 90, false);
    ps.attach("e", "side", 1000, 1, 0);
    ps.newEmitter("later", 100, 100, 0, false);
    ps.attach("later", "plain", 1000, 1, 0);
    ps.start("e");
    ps.step(1);
    auto out = shown("side.png");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0]->anchorX, 0.1f);
    EXPECT_FLOAT_EQ(out[0]->anchorY, 0.7f);
    Bounds box = out[0]->contentBounds();
    EXPECT_NEAR(box.xMin, 301 - 1, 1e-3);
    EXPECT_NEAR(box.xMax, 301 + 9, 1e-3);
    EXPECT_NEAR(box.yMin, 240 - 7, 1e-3);
    EXPECT_NEAR(box.yMax, 240 + 3, 1e-3);
    // The corner farthest from the anchor is hypot(9, 7) = 11.4 units away:
    // turned that way the picture still reaches into the screen from x 331.
    ps.step(30);
    // Unturned, its left edge at 330 has already passed 320. The rule goes by the distance to the
    // farthest corner, whatever the rotation, so it stays until x exceeds 331.4.
    EXPECT_EQ(shown("side.png").size(), 1u);
    ps.step(1);  // x 332
    EXPECT_EQ(shown("side.png").size(), 0u);

    // The pooled image goes to the next particle with that one's anchor.
    ps.start("later");
    ps.step(1);
    auto next = shown("plain.png");
    ASSERT_EQ(next.size(), 1u);
    // One particle in the pool means that the image of "side" was reused, so its anchor had to be
    // set anew.
    EXPECT_EQ(ps.poolSize(), 1);
    EXPECT_FLOAT_EQ(next[0]->anchorX, 0.5f);
    EXPECT_FLOAT_EQ(next[0]->anchorY, 0.5f);
}

TEST_F(ParticlesFixture, BurstsReuseThePoolOfParticlesAndImages) {
    ParticleType t = still("pop.png", 300);
    t.speed = 200;
    t.directionVariation = 360;
    ps.newType("t", t);
    ps.newEmitter("e", 160, 240, 0, false);
    // 15 particles about 13.3 ms apart, the last at 187 ms. At 200 ms the oldest has 100 ms left
    // to live, so they are all alive at once.
    ps.attach("e", "t", 75, 200, 0);
    ps.start("e");
    frames(200);
    EXPECT_EQ(ps.liveCount(), 15);
    frames(400);
    EXPECT_EQ(ps.liveCount(), 0);
    EXPECT_TRUE(shown().empty()) << "spent particles are hidden";
    // Taken after the first burst has ended; hidden images remain children of the layer, so this
    // is the stock the later bursts must make do with.
    const int pool = ps.poolSize(), children = layer->numChildren();
    std::vector<const DisplayObject*> before;
    for (const auto& c : layer->children()) before.push_back(c.get());

    for (int burst = 0; burst < 3; ++burst) {
        ps.moveEmitter("e", 50.0f + burst * 100, 100);
        ps.start("e");
        // The last particle of a burst dies at about 487 ms, so bursts do not overlap and none
        // needs more than 15 images.
        frames(600);
    }
    EXPECT_EQ(ps.poolSize(), pool);
    ASSERT_EQ(layer->numChildren(), children);
    // The same objects in the same order: nothing was removed and created again.
    for (int i = 0; i < children; ++i) EXPECT_EQ(layer->child(i), before[static_cast<size_t>(i)]);
}

TEST_F(ParticlesFixture, EmptiedLayerLosesItsParticlesAndGetsNewOnes) {
    ParticleType t = still();
    ps.newType("t", t);
    ps.newEmitter("e", 10, 10, 0, false);
    // Five particles, due at 0, 10, 20, 30 and 40 ms.
    ps.attach("e", "t", 100, 50, 0);
    ps.start("e");
    ps.step(20);
    ASSERT_EQ(ps.liveCount(), 2);
    while (layer->numChildren() > 0) layer->child(0)->removeSelf();
    // Reaches 36.7 ms, which brings the particles of 20 and 30 ms. The first two lost their images
    // with the layer and no longer count.
    ps.step(kFrame);  // two more of the burst, into the emptied layer
    EXPECT_EQ(ps.liveCount(), 2);
    EXPECT_EQ(static_cast<int>(shown().size()), 2);
    ps.start("e");
    ps.step(60);
    // The restart came before the particle due at 40 ms, so 2 are left over and a full burst of 5
    // joins them.
    EXPECT_EQ(ps.liveCount(), 7);
    EXPECT_EQ(static_cast<int>(shown().size()), 7);
}

TEST_F(ParticlesFixture, NamesAreUniqueAndAttachmentsNeedBoth) {
    EXPECT_TRUE(ps.newType("t", still()));
    EXPECT_FALSE(ps.newType("t", still("other.png")));
    EXPECT_TRUE(ps.newEmitter("e", 0, 0, 0, false));
    // A refused duplicate changes nothing: the emitter stays at x 0, as the last check shows.
    EXPECT_FALSE(ps.newEmitter("e", 5, 5, 0, true));
    EXPECT_FALSE(ps.attach("e", "missing", 10, 100, 0));
    EXPECT_FALSE(ps.attach("missing", "t", 10, 100, 0));
    EXPECT_TRUE(ps.attach("e", "t", 10, 100, 0));
    ps.start("e");
    // A single frame, well short of the 100 ms to the second particle.
    ps.step(kFrame);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->file, "dot.png") << "the first type of the name stands";
    EXPECT_FLOAT_EQ(shown()[0]->x, 0);
}

TEST_F(ParticlesFixture, SameSeedSameParticlesOtherSeedOthers) {
    // Everything a run depends on is made inside it, so the seed is the one difference between
    // runs.
    auto run = [&](uint32_t seed) {
        Ref<Group> g = stage->newGroup();
        Random r(seed);
        ParticleSystem sys(g, r);
        ParticleType t = still("p.png", 3000);
        t.speed = 50;
        t.speedVariation = 100;
        t.directionVariation = 360;
        t.scaleVariation = 1;
        t.emissionShape = EmissionShape::Line;
        t.emissionSize = 100;
        sys.newType("t", t);
        sys.newEmitter("e", 160, 240, 45, true);
        sys.attach("e", "t", 30, 500, 0);
        sys.start("e");
        // 89 frames make 1483 ms. The last particle of the third round comes at 1467 ms and the
        // fourth round would begin at 1500, so there are 45, none yet at the end of its 3000 ms
        // life.
        for (int i = 0; i < 89; ++i) sys.step(kFrame);  // three rounds of 15
        std::vector<float> state;
        for (const auto& c : g->children()) {
            state.insert(state.end(), {c->x, c->y, c->xScale, c->alpha});
        }
        // Takes the group off the stage so that the next run starts with the same stage contents.
        g->removeSelf();
        return state;
    };
    auto a = run(42), b = run(42), c = run(43);
    // Four numbers for each of the 45 particles. Checking the size first ensures that the
    // comparisons below are not made on empty lists.
    ASSERT_EQ(a.size(), 45u * 4);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
