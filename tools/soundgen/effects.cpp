// Recipes for the game's sound effects: the short sounds of play (swap, pop,
// thud, chime ...), the little phrases of winning and losing, and the
// splash's clattering letter tiles. Each recipe is a pure function of its
// fixed seed, so every build writes the same samples.
#include "sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace sg {
namespace {

// Every effect peaks here; lame adds a little overshoot on decoding, and
// this leaves room for it.
constexpr double kEffectPeakDb = -2.0;

// Renders `seconds` of sound from a per-sample function of time. The
// function may keep oscillator and filter state: samples come in order.
template <class F>
Mono synth(double seconds, F&& fn) {
  // Sample n is evaluated at t = n / kRate, so n = 441 gives t = 0.01 s. The in-order,
  // once-per-sample calls are what let recipes keep oscillators, filters and random sources inside
  // the lambda.
  Mono out(samplesFor(seconds), 0.0f);
  for (std::size_t n = 0; n < out.size(); ++n)
    out[n] = static_cast<float>(fn(static_cast<double>(n) / kRate));
  return out;
}

// Turns a start time in seconds into a sample offset. Wrapping stays off, so dst grows as needed
// and a recipe can begin with an empty Mono.
void add(Mono& dst, const Mono& src, double at, double gain = 1.0) {
  mixInto(dst, src, samplesFor(at), gain);
}

// Takes pitch as a MIDI number and hold as key-down time; the rendered note also carries its
// release tail, so it sounds past at + hold.
void note(Mono& dst, Timbre timbre, double at, double midi, double hold, double velocity) {
  add(dst, renderNote(timbre, midiHz(midi), hold, velocity), at);
}

// A struck object: damped sine modes {Hz, amplitude, tau}.
struct Mode {
  // tau is in seconds: a mode has fallen to about 37% of its amplitude after one tau and to about
  // 14% after two.
  double hz, amp, tau;
};

// Computes the modes directly from t instead of accumulating phase, which works because their
// frequencies are fixed. The 0.3 ms ramp softens the onset. Amplitudes may sum to more than 1,
// since done() sets the final peak.
template <std::size_t N>
Mono modal(const std::array<Mode, N>& modes, double seconds) {
  return synth(seconds, [&](double t) {
    double v = 0.0;
    for (const Mode& m : modes) v += m.amp * std::exp(-t / m.tau) * std::sin(kTwoPi * m.hz * t);
    return v * std::min(1.0, t / 0.0003);
  });
}

// A short burst of filtered noise, the "tick" on top of most hits.
Mono noiseTick(Rng& rng, double seconds, double tau, double cutoffHz, bool highpass) {
  // The filter is new for each tick, but the random source belongs to the caller and moves on by
  // one draw per sample. Two ticks in a row therefore differ, and changing a tick's length changes
  // all the noise drawn after it.
  Svf f;
  f.set(cutoffHz, 0.7);
  return synth(seconds, [&](double t) {
    f.process(rng.noise());
    return (highpass ? f.high() : f.low()) * attackDecay(t, 0.0002, tau);
  });
}

// Last step of the recipes: takes the sound by value so finish() can reshape it in place.
// maxSeconds is an upper limit, not a target length.
Mono done(Mono s, double maxSeconds) {
  finish(s, kEffectPeakDb, maxSeconds);
  return s;
}

// --- moves and bursts -----------------------------------------------------

Mono swapWhoosh() {
  Rng rng(101);
  const double len = 0.26;
  Svf bp;
  Osc tone;
  return done(synth(len, [&](double t) {
                const double p = t / len;
                // Runs 0, 1, 0 across the sound, so the band centre goes from 500 Hz up to 3500 Hz
                // and back. It must not be negative, because pow() with a fractional exponent
                // would then give NaN.
                const double hump = std::sin(kPi * p);
                // The band rises and falls as the piece passes by.
                bp.set(500.0 + 3000.0 * std::pow(hump, 1.5), 1.3);
                bp.process(rng.noise());
                // Raising p to 0.7 pulls the loudest moment forward: the sine peaks where p is
                // about 0.37, near 0.097 s, while the filter peaks later, at 0.13 s.
                const double env = std::pow(std::sin(kPi * std::pow(p, 0.7)), 2.0);
                return env * (bp.band() + 0.12 * tone.sine(350.0 + 550.0 * p));
              }),
              0.3);
}

// Three layers share one upward glide or one instant: a body, its octave and a noise click. Their
// decay constants of 45, 20 and 4 ms make the click vanish first and leave a rounder tail.
Mono matchPop() {
  Rng rng(102);
  // Two oscillators are needed because each holds a running phase; driving both pitches from one
  // would mix their phase steps.
  Osc body, overtone;
  Svf hp;
  hp.set(3000.0, 0.7);
  return done(synth(0.2, [&](double t) {
                const double f = expGlide(500.0, 1500.0, t, 0.03);
                hp.process(rng.noise());
                return attackDecay(t, 0.001, 0.045) * body.sine(f) +
                       0.3 * attackDecay(t, 0.001, 0.02) * overtone.sine(2.0 * f) +
                       0.6 * attackDecay(t, 0.0003, 0.004) * hp.high();
              }),
              0.25);
}

// The opposite of a pop: the pitch falls from 170 Hz towards 55 Hz, with a quiet octave above it.
// Noise below about 350 Hz adds weight to the impact and dies away sooner than the body.
Mono dropThud() {
  Rng rng(103);
  Osc body, second;
  Svf lp;
  lp.set(350.0, 0.7);
  return done(synth(0.35, [&](double t) {
                const double f = expGlide(170.0, 55.0, t, 0.09);
                lp.process(rng.noise());
                return attackDecay(t, 0.004, 0.08) * (body.sine(f) + 0.15 * second.sine(2.0 * f)) +
                       0.5 * attackDecay(t, 0.002, 0.03) * lp.low();
              }),
              0.4);
}

Mono newPowerupChime() {
  Mono out;
  // C major from C6 to C7, with notes 70 ms apart and velocity rising from 0.6 to 0.81, so the
  // last note is also the strongest.
  const std::array<double, 4> notes{84, 88, 91, 96};
  for (std::size_t i = 0; i < notes.size(); ++i)
    note(out, Timbre::Bell, 0.07 * static_cast<double>(i), notes[i], 0.9,
         0.6 + 0.07 * static_cast<double>(i));
  Osc shimmer;
  add(out, synth(1.0, [&](double t) {
        // Swings between 0 and 1 eleven times a second, so the high G fades fully in and out; with
        // the 0.08 gain it stays a faint glitter behind the bells.
        const double trem = 0.5 + 0.5 * std::sin(kTwoPi * 11.0 * t);
        return 0.08 * trem * attackDecay(t, 0.05, 0.3) * shimmer.sine(midiHz(103));
      }),
      0.2);
  return done(std::move(out), 1.3);
}

Mono vacuumSweep() {
  Rng rng(105);
  const double len = 1.0;
  Svf bp;
  Osc tone;
  return done(synth(len, [&](double t) {
                const double p = t / len;
                // Sweeps 180 Hz to 5500 Hz by ratio, which the ear hears as even steps. The 1.3
                // exponent holds the start low for longer: at p = 0.5 the centre is about 722 Hz
                // instead of 995 Hz.
                bp.set(180.0 * std::pow(5500.0 / 180.0, std::pow(p, 1.3)), 3.0);
                bp.process(rng.noise());
                // Fades in over 150 ms while a slower swell takes the level from 0.6 to 1.0, so
                // the noise keeps building until the cut-off.
                double env = std::min(1.0, t / 0.15) * (0.6 + 0.4 * p);
                if (t > len - 0.08) env *= (len - t) / 0.08;  // the suction cuts off
                // The tone climbs by the same kind of ratio, from 120 Hz to 1440 Hz, giving the
                // noise a pitch to follow.
                return env * (1.6 * bp.band() + 0.2 * tone.sine(120.0 * std::pow(12.0, p)));
              }),
              1.05);
}

Mono flushZap() {
  Rng rng(106);
  Osc saw;
  Svf lp, bp;
  // The saw and the noise pass through separate filters whose cutoffs fall along with the saw's
  // pitch, so the sound darkens as it drops.
  Mono out = synth(0.7, [&](double t) {
    lp.set(expGlide(6000.0, 1200.0, t, 0.3), 0.8);
    lp.process(saw.saw(expGlide(2400.0, 180.0, t, 0.35)));
    bp.set(expGlide(5000.0, 800.0, t, 0.25), 0.8);
    bp.process(rng.noise());
    return 0.5 * attackDecay(t, 0.002, 0.18) * lp.low() +
           0.8 * attackDecay(t, 0.001, 0.12) * bp.band();
  });
  // Ten faint bells are scattered over the first part of the zap. floor() keeps them on whole
  // semitones, 96 to 107, since the upper bound of range() is excluded.
  for (int i = 0; i < 10; ++i)
    note(out, Timbre::Bell, rng.range(0.05, 0.45), std::floor(rng.range(96, 108)), 0.1, 0.15);
  return done(std::move(out), 0.75);
}

Mono jellyWobble() {
  Osc tri, sub;
  Svf lp;
  const double len = 0.45;
  return done(synth(len, [&](double t) {
                const double wobble = std::sin(kTwoPi * 13.0 * t);
                // Two movements multiply: a steady rise from 200 to 270 Hz, and a 13 Hz swing of
                // up to 25% either way that fades with a 0.2 s time constant.
                const double f = 200.0 * (1.0 + 0.35 * t / len) * (1.0 + 0.25 * wobble * std::exp(-t / 0.2));
                // A resonant filter that wobbles with the pitch makes it squelch.
                lp.set(700.0 + 900.0 * (0.5 + 0.5 * wobble), 2.0);
                // Despite its name, sub runs at twice the triangle's frequency, an octave above
                // it. Both go through the filter so the wobble shapes them together.
                lp.process(tri.triangle(f) + 0.5 * sub.sine(2.0 * f));
                return attackDecay(t, 0.01, 0.13) * lp.low();
              }),
              0.5);
}

Mono wrapperBlast() {
  Rng rng(108);
  Osc boom;
  Svf lp;
  // A falling boom carries the weight while noise under a closing low-pass supplies the blast; the
  // boom decays slightly more slowly and is left at the end.
  Mono out = synth(0.6, [&](double t) {
    lp.set(expGlide(7000.0, 600.0, t, 0.2), 0.7);
    lp.process(rng.noise());
    return 0.9 * attackDecay(t, 0.002, 0.14) * boom.sine(expGlide(110.0, 42.0, t, 0.12)) +
           0.8 * attackDecay(t, 0.001, 0.1) * lp.low();
  });
  // Crackle of the wrapper: sparse ticks that thin out.
  for (int i = 0; i < 40; ++i) {
    // The exponent crowds the ticks towards the start: a draw of 0.5 lands at about 0.129 s
    // instead of 0.185 s. The latest tick is before 0.35 s, which keeps the factor 1 - at / 0.4
    // above 0.125, so no gain turns negative.
    const double at = 0.02 + 0.33 * std::pow(rng.uniform(), 1.6);
    add(out, noiseTick(rng, 0.02, 0.002, 2500.0, true), at, rng.range(0.2, 0.6) * (1.0 - at / 0.4));
  }
  return done(std::move(out), 0.65);
}

Mono ingredientBounce() {
  // Pairs of start time and gain. The gaps of 0.28, 0.20, 0.14 and 0.10 s and the gains both
  // shrink by roughly 0.7 per bounce, as a ball losing energy would.
  const std::array<std::pair<double, double>, 5> bounces{
      {{0.0, 1.0}, {0.28, 0.7}, {0.48, 0.5}, {0.62, 0.35}, {0.72, 0.25}}};
  Mono out;
  for (const auto& [at, amp] : bounces) {
    // Declared inside the loop so that each bounce starts from phase zero and sounds alike apart
    // from its gain.
    Osc boing, thump;
    add(out, synth(0.2, [&](double t) {
          // Pitch springs up from 260 Hz towards 494 Hz, reaching about 408 Hz after 50 ms, with a
          // 3% flutter at 25 Hz on top.
          const double f = 260.0 * (1.0 + 0.9 * (1.0 - std::exp(-t / 0.05))) *
                           (1.0 + 0.03 * std::sin(kTwoPi * 25.0 * t));
          return attackDecay(t, 0.002, 0.07) * boing.sine(f) +
                 0.4 * attackDecay(t, 0.001, 0.02) * thump.sine(120.0);
        }),
        at, amp);
  }
  return done(std::move(out), 0.95);
}

Mono selectClick() {
  Rng rng(112);
  Osc tone, high;
  Svf hp;
  hp.set(4000.0, 0.7);
  return done(synth(0.06, [&](double t) {
                hp.process(rng.noise());
                // Decays of a few milliseconds make this read as a click; the 1800 Hz tone and its
                // octave give it a pitch without a ringing note.
                return attackDecay(t, 0.0005, 0.009) * tone.sine(1800.0) +
                       0.3 * attackDecay(t, 0.0005, 0.004) * high.sine(3600.0) +
                       0.6 * attackDecay(t, 0.0002, 0.0015) * hp.high();
              }),
              0.08);
}

Mono plankKnock() {
  Rng rng(116);
  const std::array<Mode, 4> wood{{{210, 1.0, 0.05}, {540, 0.6, 0.03}, {1030, 0.35, 0.018}, {1720, 0.2, 0.01}}};
  // Rendered once and mixed in twice below, so the rebound is the same knock at 0.35 of the level.
  // The tick is added first so that both copies contain it.
  Mono knock = modal(wood, 0.3);
  mixInto(knock, noiseTick(rng, 0.02, 0.002, 3000.0, false), 0, 0.5);
  Mono out;
  add(out, knock, 0.0);
  add(out, knock, 0.075, 0.35);  // the plank settles with a small bounce
  return done(std::move(out), 0.4);
}

Mono netSnap() {
  Rng rng(118);
  Mono out = noiseTick(rng, 0.03, 0.003, 2000.0, true);
  // A plucked cord whose pitch sags as the net lets go.
  std::array<Osc, 6> harmonics{};
  add(out, synth(0.45, [&](double t) {
        const double f0 = expGlide(190.0, 150.0, t, 0.2);
        double v = 0.0;
        // Harmonic h starts at 1 / h of the level and decays with 0.15 / sqrt(h) s: the fourth
        // begins at 0.25 and fades in 75 ms. High harmonics die first, as on a real string.
        for (std::size_t k = 0; k < harmonics.size(); ++k) {
          const double h = static_cast<double>(k + 1);
          v += harmonics[k].sine(f0 * h) * std::exp(-t * std::sqrt(h) / 0.15) / h;
        }
        return 0.8 * v * std::min(1.0, t / 0.001);
      }),
      0.003);
  Svf bp;
  add(out, synth(0.35, [&](double t) {
        // The centre rises from 800 Hz to 4000 Hz under a squared-sine envelope that is zero at
        // both ends, so this whoosh joins the cord without a click.
        bp.set(800.0 * std::pow(5.0, t / 0.35), 1.5);
        bp.process(rng.noise());
        return 0.35 * std::pow(std::sin(kPi * t / 0.35), 2.0) * bp.band();
      }),
      0.05);
  return done(std::move(out), 0.5);
}

// --- rewards ---------------------------------------------------------------

Mono endLevelPhrase() {
  Mono out;
  // Pairs of start time and MIDI note: G5, C6, E6, G6, then back to E6 after a slightly longer gap
  // that sets up the closing chord.
  const std::array<std::pair<double, double>, 5> run{
      {{0.0, 79}, {0.11, 84}, {0.22, 88}, {0.33, 91}, {0.50, 88}}};
  for (const auto& [at, midi] : run) {
    note(out, Timbre::Marimba, at, midi, 0.1, 0.8);
    note(out, Timbre::Bell, at, midi + 12, 0.1, 0.12);
  }
  // The closing C major chord, doubled an octave lower by the softer pluck for body. A single
  // quiet C8 bell is placed on top after the loop.
  for (double midi : {84.0, 88.0, 91.0, 96.0}) {
    note(out, Timbre::Marimba, 0.62, midi, 0.8, 0.55);
    note(out, Timbre::Pluck, 0.62, midi - 12, 0.8, 0.35);
  }
  note(out, Timbre::Bell, 0.62, 108, 0.8, 0.1);
  return done(std::move(out), 2.0);
}

Mono coinBling() {
  Osc sq;
  return done(synth(0.6, [&](double t) {
                // B5 for 70 ms, then E6. The first note is held flat; the second restarts the
                // envelope by passing t - 0.07. One oscillator plays both, so its phase runs on
                // across the change.
                if (t < 0.07) return 0.5 * sq.square(987.77);
                return 0.5 * attackDecay(t - 0.07, 0.001, 0.15) * sq.square(1318.51);
              }),
              0.6);
}

Mono chaChing() {
  Rng rng(115);
  Mono out;
  // "Cha": the drawer's mechanism rattles twice and lands with a clunk.
  const std::array<Mode, 3> rattle{{{1700, 0.6, 0.02}, {2430, 0.5, 0.015}, {3900, 0.3, 0.01}}};
  // Both rattles use the same struck modes, but their noise differs because rng carries on from
  // one to the next.
  for (double at : {0.0, 0.07}) {
    add(out, noiseTick(rng, 0.06, 0.015, 2500.0, true), at, 0.7);
    add(out, modal(rattle, 0.08), at, 0.6);
  }
  const std::array<Mode, 1> clunk{{{140, 1.0, 0.04}}};
  add(out, modal(clunk, 0.2), 0.1, 0.8);
  add(out, noiseTick(rng, 0.06, 0.02, 800.0, false), 0.1, 0.6);
  // "Ching": a bright bell with a detuned pair that shimmers.
  const std::array<Mode, 6> ching{{{2093, 1.0, 0.8},
                                   {2101, 0.6, 0.7},
                                   {3140, 0.5, 0.5},
                                   {4186, 0.4, 0.4},
                                   {5400, 0.25, 0.25},
                                   {6906, 0.15, 0.15}}};
  add(out, modal(ching, 1.2), 0.16, 0.7);
  for (int i = 0; i < 8; ++i) {  // coins settling in the tray
    // Each coin draws its own two frequencies, so no fixed pitch repeats. With a 20 ms decay, the
    // 80 ms render leaves under 2% of the main mode.
    const std::array<Mode, 2> clink{{{rng.range(3000, 6000), 1.0, 0.02}, {rng.range(6000, 9000), 0.5, 0.01}}};
    add(out, modal(clink, 0.08), rng.range(0.2, 0.6), rng.range(0.08, 0.2));
  }
  return done(std::move(out), 1.4);
}

Mono gameOverPhrase() {
  Mono out;
  // Wah, wah, wah, waaah: a brass line falling by semitones.
  const std::array<double, 3> steps{67, 66, 65};
  // Each note is doubled an octave lower at half the velocity, which thickens the line without
  // moving the melody.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const double at = 0.38 * static_cast<double>(i);
    add(out, renderBrassNote(midiHz(steps[i]), 0.3, 0.8, 0.004, 5.5, 0.0), at);
    add(out, renderBrassNote(midiHz(steps[i] - 12), 0.3, 0.4, 0.004, 5.5, 0.0), at);
  }
  // Starts at 1.14 s, the fourth step of the 0.38 s grid. It is held three times as long, with
  // deeper vibrato and a one-semitone downward bend for the final sag.
  add(out, renderBrassNote(midiHz(64), 0.9, 0.85, 0.02, 6.0, -1.0), 1.14);
  add(out, renderBrassNote(midiHz(52), 0.9, 0.4, 0.02, 6.0, -1.0), 1.14);
  return done(std::move(out), 2.6);
}

Mono bellRing() {
  // Risset's bell: inharmonic partials, some in beating pairs.
  struct P {
    double ratio, amp, length;
  };
  // Ratios multiply the 880 Hz base. 0.56 and 0.5615 give 492.8 and 494.1 Hz, a slow beat of about
  // 1.3 Hz; 0.92 and 0.9239 beat at about 3.4 Hz.
  const std::array<P, 11> parts{{{0.56, 1.0, 1.0},
                                 {0.5615, 0.67, 0.9},
                                 {0.92, 1.0, 0.65},
                                 {0.9239, 1.8, 0.55},
                                 {1.19, 2.67, 0.325},
                                 {1.7, 1.67, 0.35},
                                 {2.0, 1.46, 0.25},
                                 {2.74, 1.33, 0.2},
                                 {3.0, 1.33, 0.15},
                                 {3.76, 1.0, 0.1},
                                 {4.07, 1.33, 0.075}}};
  const double base = 880.0;
  return done(synth(1.45, [&](double t) {
                double v = 0.0;
                // length is relative: times 1.2 it becomes the decay constant in seconds, so the
                // lowest partial rings with 1.2 s and the highest with 0.09 s.
                for (const P& p : parts)
                  v += p.amp * std::exp(-t / (1.2 * p.length)) * std::sin(kTwoPi * base * p.ratio * t);
                return v * std::min(1.0, t / 0.001);
              }),
              1.45);
}

Mono bonusSparkle() {
  Mono out;
  // A C major pentatonic climb over two octaves, C5 to C7. The scale has no semitone steps, so the
  // overlapping tails blend.
  const std::array<double, 11> climb{72, 74, 76, 79, 81, 84, 86, 88, 91, 93, 96};
  for (std::size_t i = 0; i < climb.size(); ++i) {
    const double at = 0.045 * static_cast<double>(i);
    // Grows from 0.35 to about 0.58; the divisor is the note count, so the last index gives 10 /
    // 11 of the added 0.25.
    const double vel = 0.35 + 0.25 * static_cast<double>(i) / static_cast<double>(climb.size());
    note(out, Timbre::Bell, at, climb[i], 0.15, vel);
    note(out, Timbre::Pluck, at, climb[i] - 12, 0.1, vel * 0.6);
  }
  Osc a, b;
  // C7 and E7 enter at 0.5 s, just after the last climb note at 0.45 s. The tremolo dips to 0.2
  // and does not reach silence, so the third stays audible.
  add(out, synth(0.6, [&](double t) {
        const double trem = 0.6 + 0.4 * std::sin(kTwoPi * 9.0 * t);
        return trem * attackDecay(t, 0.005, 0.2) * (a.sine(midiHz(96)) + 0.7 * b.sine(midiHz(100)));
      }),
      0.5, 0.35);
  return done(std::move(out), 1.2);
}

Mono drumFill() {
  Rng rng(121);
  Mono out;
  // The four drum lambdas append to the same out and draw from the same rng. Adding or reordering
  // a noisy hit therefore changes the noise of the hits after it.
  auto kick = [&](double at) {
    Osc o;
    add(out, synth(0.4, [&](double t) { return attackDecay(t, 0.002, 0.18) * o.sine(expGlide(150.0, 48.0, t, 0.06)); }), at, 0.9);
    add(out, noiseTick(rng, 0.02, 0.002, 3000.0, false), at, 0.3);
  };
  auto snare = [&](double at) {
    Osc body;
    Svf bp;
    bp.set(2500.0, 0.7);
    add(out, synth(0.35, [&](double t) {
          bp.process(rng.noise());
          return attackDecay(t, 0.001, 0.12) * bp.band() * 1.5 + 0.5 * attackDecay(t, 0.001, 0.06) * body.sine(190.0);
        }),
        at, 0.8);
  };
  // Starts a fifth above the target, at 1.5 times hz, and drops quickly, which gives the skin its
  // slap before the pitch settles.
  auto tom = [&](double at, double hz) {
    Osc o;
    add(out, synth(0.4, [&](double t) { return attackDecay(t, 0.002, 0.18) * o.sine(expGlide(hz * 1.5, hz, t, 0.05)); }), at, 0.75);
    add(out, noiseTick(rng, 0.02, 0.003, 1500.0, false), at, 0.2);
  };
  auto crash = [&](double at) {
    Svf hp, bp;
    hp.set(5000.0, 0.7);
    bp.set(8000.0, 0.8);
    add(out, synth(0.45, [&](double t) {
          // One draw feeds both filters, so the two bands are parts of the same noise and not two
          // separate hisses.
          const float n = rng.noise();
          hp.process(n);
          bp.process(n);
          return attackDecay(t, 0.001, 0.5) * (hp.high() + 0.6 * bp.band());
        }),
        at, 0.45);
  };
  // An eighth is 0.125 s: kick, snare, then four falling toms into the crash.
  kick(0.0);
  snare(0.25);
  kick(0.375);
  const std::array<double, 4> toms{220, 180, 140, 110};
  // The toms fall on 0.5, 0.625, 0.75 and 0.875 s, leading straight to the kick and crash on 1.0
  // s.
  for (std::size_t i = 0; i < toms.size(); ++i) tom(0.5 + 0.125 * static_cast<double>(i), toms[i]);
  kick(1.0);
  crash(1.0);
  return done(std::move(out), 1.45);
}

Mono levelIntro() {
  Rng rng(102);
  Svf bp;
  Mono out = synth(0.4, [&](double t) {
    const double p = t / 0.4;
    // Rises tenfold, 400 Hz to 4000 Hz, across the whoosh, whose level peaks halfway at 0.2 s.
    bp.set(400.0 * std::pow(10.0, p), 1.2);
    bp.process(rng.noise());
    return 0.8 * std::pow(std::sin(kPi * p), 2.0) * bp.band();
  });
  // The C major chord enters at 0.3 s, while the whoosh is still fading, so the two overlap; C6
  // with a bell an octave higher then answers at 0.42 s.
  for (double midi : {72.0, 76.0, 79.0}) note(out, Timbre::Marimba, 0.3, midi, 0.3, 0.6);
  note(out, Timbre::Marimba, 0.42, 84, 0.6, 0.8);
  note(out, Timbre::Bell, 0.42, 96, 0.6, 0.2);
  return done(std::move(out), 1.3);
}

// --- the named stems -------------------------------------------------------

Mono stingerFanfare() {
  Mono out;
  // Ta-ta-ta-taaa: a brass triplet on G, then the C major chord.
  for (int i = 0; i < 3; ++i)
    add(out, renderBrassNote(midiHz(67), 0.08, 0.8, 0.0, 5.5, 0.0), 0.13 * i);
  // Enters at 0.39 s, the next beat after three notes 0.13 s apart. The low C is played softer
  // than the upper three notes so it supports the chord without covering it.
  for (double midi : {60.0, 72.0, 76.0, 79.0})
    add(out, renderBrassNote(midiHz(midi), 1.0, midi == 60.0 ? 0.45 : 0.6, 0.005, 5.5, 0.0), 0.39);
  Osc timp;
  add(out, synth(1.0, [&](double t) { return attackDecay(t, 0.003, 0.4) * timp.sine(expGlide(80.0, 65.0, t, 0.1)); }), 0.39, 0.6);
  return done(std::move(out), 2.0);
}

Mono bubbleReveal() {
  Rng rng(201);
  Mono out;
  std::array<double, 7> times{};
  // Times are drawn first and sorted afterwards, so that a larger index below really means a later
  // bubble and the rising base pitch follows the order heard.
  for (double& t : times) t = rng.range(0.0, 0.45);
  std::sort(times.begin(), times.end());
  for (std::size_t i = 0; i < times.size(); ++i) {
    // Each bubble's pitch climbs as it rises; later bubbles are smaller and higher.
    const double f0 = 500.0 + 400.0 * static_cast<double>(i) / static_cast<double>(times.size()) + rng.range(-40, 40);
    Osc o;
    // The pitch heads for 2.5 times f0 with a 25 ms time constant: a bubble at 500 Hz passes about
    // 974 Hz after 25 ms.
    add(out, synth(0.12, [&](double t) {
          return attackDecay(t, 0.002, 0.035) * o.sine(f0 * (1.0 + 1.5 * (1.0 - std::exp(-t / 0.025))));
        }),
        times[i], rng.range(0.6, 1.0));
  }
  // C7 and then G7 close the reveal, starting after the last possible bubble onset at 0.45 s.
  note(out, Timbre::Bell, 0.5, 96, 0.2, 0.25);
  note(out, Timbre::Bell, 0.56, 103, 0.2, 0.2);
  return done(std::move(out), 0.9);
}

Mono scrabbleTiles() {
  Rng rng(7);
  Mono out;
  double t = 0.0;
  // t is the start time of the next tile. It must grow on each pass for the loop to end, which
  // holds because the smallest step is 0.012 * 0.3 = 0.0036 s.
  while (t < 1.9) {
    // Tiles pour fast at first and come to rest more and more sparsely.
    const double f0 = rng.range(1400.0, 3200.0);
    // One factor scales all three decays, so a tile sounds duller or more ringing as a whole while
    // its modes keep their proportions.
    const double decay = rng.range(0.7, 1.3);
    const std::array<Mode, 3> tile{{{f0, 1.0, 0.012 * decay}, {f0 * 2.3, 0.5, 0.006 * decay}, {f0 * 3.9, 0.25, 0.003 * decay}}};
    // The random level is scaled by a factor falling from 1.0 at the start to about 0.43 at 1.9 s,
    // so late tiles land more softly.
    const double amp = rng.range(0.3, 1.0) * (1.0 - 0.6 * t / 2.0);
    add(out, modal(tile, 0.06), t, amp);
    add(out, noiseTick(rng, 0.01, 0.0008, 3000.0, true), t, amp * 0.4);
    // About one tile in five also knocks on the table, a lower and slightly longer mode at half
    // the tile's level.
    if (rng.uniform() < 0.2) {
      const std::array<Mode, 1> table{{{rng.range(400.0, 700.0), 1.0, 0.02}}};
      add(out, modal(table, 0.1), t, amp * 0.5);
    }
    // The mean gap widens with the square of time, from 12 ms at the start to about 66 ms at 1.9
    // s. The random factor averages 1, so it scatters the tiles without changing that pace.
    const double spacing = 0.012 + 0.06 * (t / 2.0) * (t / 2.0);
    t += spacing * rng.range(0.3, 1.7);
  }
  return done(std::move(out), 2.05);
}

// Pairs a stem name with a function taking no arguments, so a sound can be rendered on demand by
// name.
struct Recipe {
  const char* name;
  Mono (*make)();
};

// Names must be unique, because lookup stops at the first match. Keep the count equal to the
// entries: extra ones fail to compile, while too few leave null names that would break the lookup
// and the listing.
constexpr std::array<Recipe, 23> kRecipes{{
    {"swap", swapWhoosh},
    {"match", matchPop},
    {"drop", dropThud},
    {"newpowerup", newPowerupChime},
    {"vacuum", vacuumSweep},
    {"flush", flushZap},
    {"jelly", jellyWobble},
    {"wrapper", wrapperBlast},
    {"ingbounce", ingredientBounce},
    {"select", selectClick},
    {"plank", plankKnock},
    {"netout2", netSnap},
    {"endlevel", endLevelPhrase},
    {"coin", coinBling},
    {"chaching", chaChing},
    {"gameover", gameOverPhrase},
    {"bell", bellRing},
    {"bonus", bonusSparkle},
    {"drums", drumFill},
    {"levelintro", levelIntro},
    {"stinger", stingerFanfare},
    {"bubble", bubbleReveal},
    {"scrabble", scrabbleTiles},
}};

}  // namespace

// Keeps the table's order, which is the order that --list prints after the music stem.
std::vector<std::string> effectNames() {
  std::vector<std::string> names;
  for (const Recipe& r : kRecipes) names.emplace_back(r.name);
  return names;
}

// Matches the whole name, case included, and renders afresh on each call. For an unknown name it
// returns false and leaves out as it was, which main() reports as an error.
bool makeEffect(const std::string& name, Mono& out) {
  for (const Recipe& r : kRecipes) {
    if (name == r.name) {
      out = r.make();
      return true;
    }
  }
  return false;
}

}  // namespace sg
