// Building blocks for the game's synthesised sounds: a seeded random source,
// band-limited oscillators, envelopes, a modulation-safe filter, a small
// reverb, note timbres, mixing helpers and a 16-bit WAV writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sg {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

using Mono = std::vector<float>;

struct Stereo {
  Mono left;
  Mono right;
};

std::size_t samplesFor(double seconds);
double midiHz(double note);
double dbToGain(double db);

// SplitMix64: tiny, fast and identical on every platform, so a fixed seed
// always gives the same sound.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform();                      // [0, 1)
  double range(double lo, double hi);    // [lo, hi)
  float noise() { return static_cast<float>(range(-1.0, 1.0)); }

 private:
  std::uint64_t state_;
};

// Phase accumulator; the saw and square use polyBLEP so the high notes of
// the phrases do not alias into a buzz.
class Osc {
 public:
  Osc() = default;
  explicit Osc(double phase) : phase_(phase) {}
  double sine(double hz);
  double triangle(double hz);
  double saw(double hz);
  double square(double hz, double duty = 0.5);

 private:
  double advance(double hz);
  double phase_ = 0.0;
};

// Topology-preserving state-variable filter: stays stable while its cutoff
// sweeps every sample, which the whooshes and the brass rely on.
class Svf {
 public:
  void set(double cutoffHz, double q);
  void process(double in);
  double low() const { return low_; }
  double band() const { return band_; }
  double high() const { return high_; }

 private:
  double a1_ = 0, a2_ = 0, a3_ = 0, k_ = 1;
  double ic1_ = 0, ic2_ = 0;
  double low_ = 0, band_ = 0, high_ = 0;
};

// Envelope shapes, all taking the time since the note started in seconds.
double attackDecay(double t, double attack, double tau);
double adsr(double t, double attack, double decay, double sustain, double hold,
            double release);
double expGlide(double from, double to, double t, double time);

// Freeverb-style room: parallel damped combs into series allpasses. The
// state persists between calls, which is how the music loop is made
// seamless (run the loop twice and keep the second pass).
class Reverb {
 public:
  Reverb(double roomSize, double damping, int spread);
  float process(float in);

 private:
  struct Comb {
    std::vector<float> line;
    std::size_t pos = 0;
    float store = 0;
  };
  struct Allpass {
    std::vector<float> line;
    std::size_t pos = 0;
  };
  std::vector<Comb> combs_;
  std::vector<Allpass> allpasses_;
  float feedback_;
  float damp_;
};

enum class Timbre {
  Pluck,    // kalimba-like, decaying harmonics
  Marimba,  // wooden bar partials
  Bell,     // inharmonic glockenspiel/chime
  Brass,    // filtered saw with a brightening attack
  Pad,      // detuned saws, slow attack
  Chip,     // square wave
  Bass,     // round sine bass
};

// One note: `hold` is how long the key is down; the result includes the
// release tail of the timbre.
Mono renderNote(Timbre timbre, double hz, double hold, double velocity);
// A brass note with its own vibrato and a bend over the held part, for
// phrases that need more expression than renderNote's defaults.
Mono renderBrassNote(double hz, double hold, double velocity, double vibratoDepth,
                     double vibratoHz, double bendSemitones);

// Adds `src` into `dst` at `offset` samples. `wrap` folds whatever runs past
// the end back to the start (the music loop); otherwise `dst` grows.
void mixInto(Mono& dst, const Mono& src, std::size_t offset, double gain,
             bool wrap = false);

// Ceiling for the loudest 50 ms of an effect, in dBFS RMS; speech and
// the music sit near it too, so no sound jumps out of the mix.
inline constexpr double kLoudestWindowDb = -10.0;

// Gives an effect its final shape: removes DC, trims the inaudible tail,
// cuts it to `maxSeconds`, fades the very ends so nothing clicks, sets the
// peak to `peakDb` dBFS and keeps the loudest 50 ms under kLoudestWindowDb.
void finish(Mono& s, double peakDb, double maxSeconds);
double loudestWindowDb(const Mono& s, double seconds);
float peakOf(const Mono& s);

bool writeWav(const std::string& path, const std::vector<const Mono*>& channels);

}  // namespace sg
