// The background music: twelve calm, cheerful bars in C major at 105 beats
// a minute (pad, kalimba arpeggio, marimba tune, round bass, soft kit),
// rendered as an exact loop. Every note that rings past the last bar is
// folded back onto the first, and the reverb runs over the loop twice so its
// tail from the end feeds the start: the waveform is periodic, and the game
// can repeat the file with neither click nor gap.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "sounds.h"

namespace sg {
namespace {

// 105 BPM makes a beat exactly 25200 samples, so every note lands on a whole
// sample and the loop length is exact.
constexpr std::size_t kEighth = 12600;
constexpr std::size_t kBars = 12;
constexpr std::size_t kLoop = kBars * 8 * kEighth;

struct Chord {
  double bass;
  std::array<double, 3> pad;
};

// I vi IV V | I iii IV V | vi IV I V: the last bar leans back into the first.
constexpr std::array<Chord, kBars> kChords{{
    {48, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {59, 62, 67}},
    {48, {60, 64, 67}}, {40, {59, 64, 67}}, {41, {57, 60, 65}}, {43, {59, 62, 67}},
    {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {60, 64, 67}}, {43, {59, 62, 67}},
}};

struct Step {
  std::size_t bar, eighth, length;
  double midi;
};

constexpr Step kTune[] = {
    {0, 0, 2, 76}, {0, 2, 2, 79}, {0, 4, 3, 84}, {0, 7, 1, 83},
    {1, 0, 3, 81}, {1, 3, 1, 79}, {1, 4, 4, 76},
    {2, 0, 2, 77}, {2, 2, 2, 81}, {2, 4, 2, 84}, {2, 6, 2, 86},
    {3, 0, 3, 83}, {3, 3, 1, 81}, {3, 4, 4, 79},
    {4, 0, 2, 76}, {4, 2, 2, 79}, {4, 4, 2, 84}, {4, 6, 2, 88},
    {5, 0, 3, 86}, {5, 3, 1, 83}, {5, 4, 4, 79},
    {6, 0, 2, 81}, {6, 2, 2, 84}, {6, 4, 2, 89}, {6, 6, 2, 88},
    {7, 0, 6, 86}, {7, 6, 2, 83},
    {8, 0, 2, 84}, {8, 2, 2, 83}, {8, 4, 2, 81}, {8, 6, 2, 76},
    {9, 0, 2, 77}, {9, 2, 2, 81}, {9, 4, 4, 84},
    {10, 0, 2, 88}, {10, 2, 2, 86}, {10, 4, 2, 84}, {10, 6, 2, 79},
    {11, 0, 2, 81}, {11, 2, 2, 83}, {11, 4, 3, 86}, {11, 7, 1, 83},
};

std::size_t at(std::size_t bar, std::size_t eighth) { return (bar * 8 + eighth) * kEighth; }

double seconds(std::size_t eighths) {
  return static_cast<double>(eighths * kEighth) / kRate;
}

void place(Mono& track, Timbre timbre, std::size_t pos, double midi, std::size_t eighths,
           double velocity) {
  mixInto(track, renderNote(timbre, midiHz(midi), seconds(eighths) * 0.9, velocity), pos, 1.0,
          true);
}

// A track with a place in the stereo field and in the reverb.
struct Track {
  Mono samples = Mono(kLoop, 0.0f);
  double pan = 0.5;  // 0 left, 1 right
  double send = 0.0;
};

void percussion(Track& shaker, Track& kit) {
  Rng rng(1050);
  for (std::size_t bar = 0; bar < kBars; ++bar) {
    for (std::size_t e = 0; e < 8; ++e) {
      // A band of noise rather than all of the top end keeps it soft.
      Svf bp;
      bp.set(7000.0, 0.9);
      Mono hit(samplesFor(0.12), 0.0f);
      for (std::size_t n = 0; n < hit.size(); ++n) {
        bp.process(rng.noise());
        hit[n] = static_cast<float>(bp.band() * attackDecay(static_cast<double>(n) / kRate, 0.004, 0.03));
      }
      // Off-beats lean forward; that lilt is most of the cheer.
      mixInto(shaker.samples, hit, at(bar, e), e % 2 ? 0.22 : 0.12, true);
      if (e == 0 || e == 4) {
        Osc o;
        Mono kick(samplesFor(0.4), 0.0f);
        for (std::size_t n = 0; n < kick.size(); ++n) {
          const double t = static_cast<double>(n) / kRate;
          kick[n] = static_cast<float>(attackDecay(t, 0.004, 0.12) * o.sine(expGlide(95.0, 50.0, t, 0.05)));
        }
        mixInto(kit.samples, kick, at(bar, e), 0.4, true);
      }
      if (e == 2 || e == 6) {
        Mono rim(samplesFor(0.1), 0.0f);
        for (std::size_t n = 0; n < rim.size(); ++n) {
          const double t = static_cast<double>(n) / kRate;
          rim[n] = static_cast<float>(std::min(1.0, t / 0.0005) *
                                      (std::exp(-t / 0.02) * std::sin(kTwoPi * 820.0 * t) +
                                       0.4 * std::exp(-t / 0.01) * std::sin(kTwoPi * 1910.0 * t)));
        }
        mixInto(kit.samples, rim, at(bar, e), 0.14, true);
      }
    }
  }
}

}  // namespace

Stereo makeAmbience() {
  Track pad, arp, tune, bass, shaker, kit;
  pad.send = 0.35;
  arp.send = 0.5;
  tune.send = 0.45;
  tune.pan = 0.55;
  bass.send = 0.05;
  shaker.pan = 0.35;
  shaker.send = 0.15;
  kit.send = 0.1;

  constexpr std::array<std::size_t, 8> kArpOrder{0, 1, 2, 3, 2, 1, 2, 1};
  for (std::size_t bar = 0; bar < kBars; ++bar) {
    const Chord& c = kChords[bar];
    for (double midi : c.pad) place(pad.samples, Timbre::Pad, at(bar, 0), midi, 8, 0.3);
    const std::array<double, 4> tones{c.pad[0] + 12, c.pad[1] + 12, c.pad[2] + 12, c.pad[0] + 24};
    // The first four bars pick quarters; from bar five the arpeggio flows in eighths.
    for (std::size_t e = 0; e < 8; e += bar < 4 ? 2 : 1)
      place(arp.samples, Timbre::Pluck, at(bar, e), tones[kArpOrder[e]], 1, e % 2 ? 0.16 : 0.22);
    place(bass.samples, Timbre::Bass, at(bar, 0), c.bass, 3, 0.75);
    place(bass.samples, Timbre::Bass, at(bar, 3), c.bass, 1, 0.5);
    place(bass.samples, Timbre::Bass, at(bar, 4), c.bass + 7, 3, 0.65);
    place(bass.samples, Timbre::Bass, at(bar, 7), c.bass + 12, 1, 0.4);
  }
  for (const Step& s : kTune) {
    place(tune.samples, Timbre::Marimba, at(s.bar, s.eighth), s.midi, s.length, 0.5);
    place(tune.samples, Timbre::Bell, at(s.bar, s.eighth), s.midi + 12, s.length, 0.05);
  }
  percussion(shaker, kit);

  // The arpeggio ping-pongs between the sides.
  Track arpLeft, arpRight;
  for (std::size_t n = 0; n < kLoop; ++n) {
    const bool left = (n / kEighth) % 2 == 0;
    (left ? arpLeft : arpRight).samples[n] = arp.samples[n];
  }
  arpLeft.pan = 0.3;
  arpRight.pan = 0.7;
  arpLeft.send = arpRight.send = arp.send;

  Stereo out{Mono(kLoop, 0.0f), Mono(kLoop, 0.0f)};
  Mono send(kLoop, 0.0f);
  for (const Track* t : {&pad, &arpLeft, &arpRight, &tune, &bass, &shaker, &kit}) {
    const double gl = std::cos(t->pan * kPi / 2.0);
    const double gr = std::sin(t->pan * kPi / 2.0);
    for (std::size_t n = 0; n < kLoop; ++n) {
      out.left[n] += static_cast<float>(gl * t->samples[n]);
      out.right[n] += static_cast<float>(gr * t->samples[n]);
      send[n] += static_cast<float>(t->send * t->samples[n]);
    }
  }

  // Two passes: the first fills the rooms, the second is kept, so the tail
  // ringing at the end of the loop is already sounding at its start.
  Reverb roomLeft(0.7, 0.5, 0), roomRight(0.7, 0.5, 23);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t n = 0; n < kLoop; ++n) {
      const float wl = roomLeft.process(send[n]);
      const float wr = roomRight.process(send[n]);
      if (pass == 1) {
        out.left[n] += 2.0f * wl;
        out.right[n] += 2.0f * wr;
      }
    }
  }

  const float peak = std::max(peakOf(out.left), peakOf(out.right));
  if (peak > 0.0f) {
    const auto g = static_cast<float>(dbToGain(-1.5) / peak);
    for (float& v : out.left) v *= g;
    for (float& v : out.right) v *= g;
  }
  return out;
}

}  // namespace sg
