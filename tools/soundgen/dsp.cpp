// Implementation of the synthesis building blocks declared in dsp.h.
#include "dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace sg {

// Negative lengths are clamped to zero first, because a negative rounded value would turn into a
// huge size.
std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * kRate));
}

// Note 69 is 440 Hz and twelve steps double the pitch, so 81 gives 880 Hz.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Amplitude decibels, not power: -20 gives 0.1.
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// The state moves by a fixed odd step, so it passes through all 2^64 values before repeating; the
// shifts and multiplications only scramble the returned copy.
std::uint64_t Rng::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, which a double holds exactly, so the result can be 0 but never reaches 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

namespace {

// Correction that removes the step discontinuity of a naive saw/square.
double polyBlep(double t, double dt) {
  // t is the phase in [0, 1) and dt the phase step per sample. Just after the wrap the result
  // rises from -1 at t = 0 to 0 at t = dt.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  // The last step before the wrap mirrors this, rising from 0 to 1. A saw therefore meets the jump
  // near 0 from both sides instead of leaping from 1 to -1.
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

// Returns the phase from before the step, so the first sample uses the starting phase. Subtracting
// the floor keeps the phase in [0, 1) even when hz is negative or the step exceeds a whole cycle.
double Osc::advance(double hz) {
  const double p = phase_;
  phase_ += hz / kRate;
  phase_ -= std::floor(phase_);
  return p;
}

double Osc::sine(double hz) { return std::sin(kTwoPi * advance(hz)); }

// Runs from -1 at phase 0 to 1 at phase 0.5 and back. It has corners but no jumps, so it needs no
// polyBlep.
double Osc::triangle(double hz) {
  const double p = advance(hz);
  return 1.0 - 4.0 * std::fabs(p - 0.5);
}

double Osc::saw(double hz) {
  const double dt = hz / kRate;
  const double p = advance(hz);
  return 2.0 * p - 1.0 - polyBlep(p, dt);
}

double Osc::square(double hz, double duty) {
  const double dt = hz / kRate;
  const double p = advance(hz);
  // The wave jumps up at phase 0 and down at phase duty, so the two corrections have opposite
  // signs.
  double v = p < duty ? 1.0 : -1.0;
  v += polyBlep(p, dt);
  // q is the phase counted from the falling edge: with duty 0.25, p = 0.30 gives 1.05, which wraps
  // to 0.05.
  double q = p + 1.0 - duty;
  q -= std::floor(q);
  v -= polyBlep(q, dt);
  return v;
}

// Only the coefficients change here, not the filter's memory, so the cutoff can be moved for every
// sample, as renderBrassNote does. The clamp keeps the tangent away from its pole at half the
// sample rate, and the floor on q keeps k_ at 20 or less.
void Svf::set(double cutoffHz, double q) {
  const double fc = std::clamp(cutoffHz, 10.0, 0.45 * kRate);
  const double g = std::tan(kPi * fc / kRate);
  k_ = 1.0 / std::max(q, 0.05);
  a1_ = 1.0 / (1.0 + g * (g + k_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

// Solves both integrators for the current sample, with no delay in the feedback path, then stores
// their new states. The three outputs come from the same step and satisfy in = low + k * band +
// high.
void Svf::process(double in) {
  const double v3 = in - ic2_;
  const double v1 = a1_ * ic1_ + a2_ * v3;
  const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  low_ = v2;
  band_ = v1;
  high_ = in - k_ * v1 - v2;
}

// Both pieces equal 1 at t = attack, so the join is smooth. An attack of 0 skips the ramp and its
// division.
double attackDecay(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

double adsr(double t, double attack, double decay, double sustain, double hold,
            double release) {
  auto held = [&](double x) {
    if (x < attack) return x / attack;
    return sustain + (1.0 - sustain) * std::exp(-(x - attack) / decay);
  };
  if (t < 0) return 0;
  if (t < hold) return held(t);
  // The release starts from the level actually reached, so a note let go during the attack does
  // not jump: with attack 0.45 and hold 0.1 it fades from about 0.22.
  return held(hold) * std::exp(-(t - hold) / release);
}

// After `time` about 95% of the distance is covered, since exp(-3) is about 0.05; the target is
// approached but not snapped to. `time` must not be zero.
double expGlide(double from, double to, double t, double time) {
  // Moves from `from` towards `to`, covering most of the way in `time`.
  return to + (from - to) * std::exp(-3.0 * std::max(t, 0.0) / time);
}

// spread lengthens each delay line by the same number of samples, so two reverbs with different
// spreads give different echoes. Each length plus spread must stay positive, because process()
// indexes the lines modulo their size.
Reverb::Reverb(double roomSize, double damping, int spread) {
  static constexpr std::array<int, 8> kCombs{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr std::array<int, 4> kAllpasses{556, 441, 341, 225};
  for (int len : kCombs) combs_.push_back({Mono(static_cast<std::size_t>(len + spread), 0.0f)});
  for (int len : kAllpasses)
    allpasses_.push_back({Mono(static_cast<std::size_t>(len + spread), 0.0f)});
  // A roomSize of 0 to 1 maps to a feedback of 0.7 to 0.98. It has to stay below 1 for the tail to
  // die away.
  feedback_ = static_cast<float>(roomSize * 0.28 + 0.7);
  damp_ = static_cast<float>(damping * 0.4);
}

float Reverb::process(float in) {
  // The input is scaled down because eight recirculating combs are summed. Only the reverberated
  // signal is returned, so the caller adds the dry sound.
  const float x = in * 0.015f;
  float out = 0.0f;
  for (Comb& c : combs_) {
    const float y = c.line[c.pos];
    // A one-pole low-pass inside the loop makes high frequencies fade faster on each pass; a
    // larger damp_ darkens the tail sooner.
    c.store = y * (1.0f - damp_) + c.store * damp_;
    c.line[c.pos] = x + c.store * feedback_;
    c.pos = (c.pos + 1) % c.line.size();
    out += y;
  }
  // The allpasses run in series, each feeding the next, and multiply the echoes the combs
  // produced.
  for (Allpass& a : allpasses_) {
    const float b = a.line[a.pos];
    a.line[a.pos] = out + b * 0.5f;
    a.pos = (a.pos + 1) % a.line.size();
    out = b - out;
  }
  return out;
}

namespace {

// Sum of decaying partials: {frequency ratio, amplitude, decay tau in s}.
struct Partial {
  double ratio, amp, tau;
};

Mono renderPartials(const Partial* parts, std::size_t count, double hz, double hold,
                    double release, double attack, double velocity) {
  double longest = 0.0;
  for (std::size_t i = 0; i < count; ++i) longest = std::max(longest, parts[i].tau);
  // Stops at whichever comes first: five release constants after the hold (about -43 dB) or seven
  // of the slowest decay (about -61 dB). This bounds the buffer however long the hold is.
  const double len = std::min(hold + 5.0 * release, 7.0 * longest);
  Mono out(samplesFor(len), 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    const double f = hz * parts[i].ratio;
    // Partials near or above half the sample rate would fold back as false tones, so high notes
    // simply lose them.
    if (f > 0.45 * kRate) continue;
    const double w = kTwoPi * f / kRate;
    for (std::size_t n = 0; n < out.size(); ++n) {
      const double t = static_cast<double>(n) / kRate;
      double env = attackDecay(t, attack, parts[i].tau);
      // The release multiplies the decay already under way, so letting go only makes a partial
      // fade faster.
      if (t > hold) env *= std::exp(-(t - hold) / release);
      out[n] += static_cast<float>(velocity * parts[i].amp * env * std::sin(w * static_cast<double>(n)));
    }
  }
  return out;
}

Mono renderPluck(double hz, double hold, double velocity) {
  std::array<Partial, 8> parts{};
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // The first harmonic gets amplitude 0.55 and a decay of about 0.59 s, the eighth about 0.037
    // and 0.093 s.
    const double h = static_cast<double>(k + 1);
    // Upper harmonics die first, the way a plucked tine mellows.
    parts[k] = {h, 0.55 / std::pow(h, 1.3), 1.0 / (0.4 + 1.3 * h)};
  }
  return renderPartials(parts.data(), parts.size(), hz, hold, 0.12, 0.003, velocity);
}

Mono renderMarimba(double hz, double hold, double velocity) {
  // Bar partials sit near 1 : 3.9 : 9.2; higher notes ring shorter.
  const double scale = std::clamp(440.0 / hz, 0.35, 2.0);
  // At 440 Hz the scale is 1 and the fundamental decays in 0.45 s. At 1760 Hz the raw 0.25 is
  // clamped to 0.35, giving about 0.16 s.
  const std::array<Partial, 4> parts{{{1.0, 0.7, 0.45 * scale},
                                      {3.93, 0.22, 0.09 * scale},
                                      {9.2, 0.08, 0.03 * scale},
                                      {2.0, 0.05, 0.15 * scale}}};
  return renderPartials(parts.data(), parts.size(), hz, hold, 0.15, 0.0015, velocity);
}

Mono renderBell(double hz, double hold, double velocity) {
  // The ratios 2.76, 5.40 and 8.93 are not whole numbers, which gives the metallic colour. The
  // quiet partial an octave below has the longest decay, so it sets the length limit in
  // renderPartials.
  const std::array<Partial, 6> parts{{{1.0, 0.55, 0.9},
                                      {2.0, 0.22, 0.55},
                                      {2.76, 0.28, 0.38},
                                      {5.40, 0.14, 0.18},
                                      {8.93, 0.07, 0.09},
                                      {0.5, 0.06, 1.1}}};
  return renderPartials(parts.data(), parts.size(), hz, hold, 0.35, 0.001, velocity);
}

Mono renderPad(double hz, double hold, double velocity) {
  const double release = 0.9;
  Mono out(samplesFor(hold + 4.0 * release), 0.0f);
  // Three saws, 7 cents apart, start at different phases so that their jumps do not pile up on the
  // first sample.
  Osc a(0.0), b(0.31), c(0.67);
  Svf lp;
  // The pitch is fixed, so one call is enough. The cutoff follows the note until about 629 Hz,
  // where the 2200 Hz cap takes over.
  lp.set(std::min(hz * 3.5, 2200.0), 0.6);
  const double detune = std::pow(2.0, 7.0 / 1200.0);
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double raw = a.saw(hz) + b.saw(hz * detune) + c.saw(hz / detune);
    lp.process(raw / 3.0);
    const double env = adsr(t, 0.45, 0.5, 0.8, hold, release);
    out[n] = static_cast<float>(velocity * 0.5 * env * lp.low());
  }
  return out;
}

Mono renderChip(double hz, double hold, double velocity) {
  const double release = 0.05;
  Mono out(samplesFor(hold + 6.0 * release), 0.0f);
  Osc o;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double env = adsr(t, 0.002, 0.08, 0.6, hold, release);
    out[n] = static_cast<float>(velocity * 0.35 * env * o.square(hz));
  }
  return out;
}

Mono renderBass(double hz, double hold, double velocity) {
  const double release = 0.08;
  Mono out(samplesFor(hold + 6.0 * release), 0.0f);
  Osc o1, o2, o3;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    // A 6 ms ramp multiplies a decay that settles at half level rather than silence, so a long
    // bass note keeps sounding until its release.
    double env = std::min(1.0, t / 0.006) * (0.5 + 0.5 * std::exp(-t / 0.25));
    if (t > hold) env *= std::exp(-(t - hold) / release);
    const double v = o1.sine(hz) + 0.3 * o2.sine(2.0 * hz) + 0.08 * o3.sine(3.0 * hz);
    out[n] = static_cast<float>(velocity * 0.6 * env * v);
  }
  return out;
}

}  // namespace

Mono renderBrassNote(double hz, double hold, double velocity, double vibratoDepth,
                     double vibratoHz, double bendSemitones) {
  const double release = 0.12;
  Mono out(samplesFor(hold + 5.0 * release), 0.0f);
  Osc a, b(0.37);
  Svf lp;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    // Vibrato comes in after the attack, as a player would add it.
    const double vibAmount = std::clamp((t - 0.12) * 4.0, 0.0, 1.0);
    const double vib = 1.0 + vibratoDepth * vibAmount * std::sin(kTwoPi * vibratoHz * t);
    // The bend grows evenly, reaches bendSemitones at the end of the hold and stays there through
    // the release. The lower bound avoids dividing by zero for an empty hold.
    const double bend = std::pow(2.0, bendSemitones * std::min(t, hold) / std::max(hold, 1e-3) / 12.0);
    const double f = hz * vib * bend;
    // The oscillators accumulate phase, so the changing frequency bends the wave without clicks.
    // The second saw sits about 5 cents higher and beats slowly against the first.
    const double raw = 0.6 * a.saw(f) + 0.4 * b.saw(f * 1.003);
    // The filter opens on the attack and settles, which reads as "brass".
    const double bright = 0.55 + 0.45 * std::exp(-t / 0.12) * std::min(1.0, t / 0.02);
    // The cutoff starts at 4.5 times the pitch, peaks near 6.8 times at 20 ms and falls back to
    // 4.5.
    lp.set(hz * (1.2 + 6.0 * bright), 0.9);
    lp.process(raw);
    const double env = adsr(t, 0.025, 0.15, 0.75, hold, release);
    out[n] = static_cast<float>(velocity * 0.5 * env * lp.low());
  }
  return out;
}

Mono renderNote(Timbre timbre, double hz, double hold, double velocity) {
  switch (timbre) {
    case Timbre::Pluck: return renderPluck(hz, hold, velocity);
    case Timbre::Marimba: return renderMarimba(hz, hold, velocity);
    case Timbre::Bell: return renderBell(hz, hold, velocity);
    case Timbre::Brass: return renderBrassNote(hz, hold, velocity, 0.004, 5.5, 0.0);
    case Timbre::Pad: return renderPad(hz, hold, velocity);
    case Timbre::Chip: return renderChip(hz, hold, velocity);
    case Timbre::Bass: return renderBass(hz, hold, velocity);
  }
  // Reached only for a value outside the listed timbres; the empty buffer mixes as silence.
  return {};
}

// Adds to what is already there, so sounds can be layered. With wrap the destination keeps its
// length and a tail running past the end lands at the start, as a seamless loop needs: in 100
// samples at offset 90, source sample 15 goes to index 5.
void mixInto(Mono& dst, const Mono& src, std::size_t offset, double gain, bool wrap) {
  if (wrap) {
    // The modulo below needs a non-zero length.
    if (dst.empty()) return;
    for (std::size_t i = 0; i < src.size(); ++i)
      dst[(offset + i) % dst.size()] += static_cast<float>(gain * src[i]);
    return;
  }
  // Without wrap the destination grows with silence to fit and never shrinks.
  if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
  for (std::size_t i = 0; i < src.size(); ++i)
    dst[offset + i] += static_cast<float>(gain * src[i]);
}

float peakOf(const Mono& s) {
  float p = 0.0f;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}


namespace {

void normalise(Mono& s, double peakDb) {
  const float p = peakOf(s);
  // Silence has no peak to scale from, and dividing by it would fail.
  if (p <= 0.0f) return;
  const auto g = static_cast<float>(dbToGain(peakDb) / p);
  for (float& v : s) v *= g;
}

}  // namespace

double loudestWindowDb(const Mono& s, double seconds) {
  const std::size_t window = std::max<std::size_t>(1, samplesFor(seconds));
  const std::size_t hop = std::max<std::size_t>(1, window / 5);
  double best = 0.0;
  // The first window is measured even when the sound is shorter than it. The sum is still divided
  // by the full window, so 10 ms of sound in a 50 ms window reads about 7 dB lower.
  for (std::size_t start = 0; start == 0 || start + window <= s.size(); start += hop) {
    double sum = 0.0;
    const std::size_t end = std::min(s.size(), start + window);
    for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(s[i]) * s[i];
    best = std::max(best, sum / static_cast<double>(window));
  }
  // The mean square is a power, hence the factor 10; the lower bound turns silence into -120 dB
  // instead of minus infinity.
  return 10.0 * std::log10(std::max(best, 1e-12));
}

// The order matters: the offset goes first because it would distort the peak and the trimming
// threshold, and levels are set last because the cuts and fades change them.
void finish(Mono& s, double peakDb, double maxSeconds) {
  if (s.empty()) return;
  // One-pole DC blocker (~15 Hz): pops and thuds can leave an offset that
  // would otherwise waste headroom.
  const double r = 1.0 - kTwoPi * 15.0 / kRate;
  double x1 = 0, y1 = 0;
  for (float& v : s) {
    const double y = v - x1 + r * y1;
    x1 = v;
    y1 = y;
    v = static_cast<float>(y);
  }
  // For pure silence the threshold is 0 and nothing lies below it, so the buffer keeps its length
  // at this step.
  const float floor = peakOf(s) * 3e-4f;  // about -70 dB below the peak
  std::size_t end = s.size();
  while (end > 0 && std::fabs(s[end - 1]) < floor) --end;
  s.resize(std::min(s.size(), end + samplesFor(0.01)));
  // A ringing tail cut to length gets a long fade so it dies away rather
  // than stops; a tail that ended by itself only needs a few ms.
  double fadeSeconds = 0.01;
  if (s.size() > samplesFor(maxSeconds)) {
    s.resize(samplesFor(maxSeconds));
    // The fade takes 30% of the allowed length, up to 0.25 s: a 0.5 s limit gives 0.15 s.
    fadeSeconds = std::min(0.25, 0.3 * maxSeconds);
  }
  const std::size_t fadeIn = std::min(s.size(), samplesFor(0.0005));
  for (std::size_t i = 0; i < fadeIn; ++i)
    s[i] *= static_cast<float>(i) / static_cast<float>(fadeIn);
  const std::size_t fadeOut = std::min(s.size(), samplesFor(fadeSeconds));
  for (std::size_t i = 0; i < fadeOut; ++i) {
    // i counts back from the end, so x is smallest on the last sample and reaches 1, full level,
    // where the fade begins.
    const double x = static_cast<double>(i + 1) / static_cast<double>(fadeOut);
    s[s.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * x));
  }
  normalise(s, peakDb);
  // Dense sounds (a square-wave coin) would be far louder than sparse ones
  // at the same peak, so the loudest 50 ms is held to a common ceiling.
  const double loudest = loudestWindowDb(s, 0.05);
  // This only turns sounds down, so a dense one ends below peakDb.
  if (loudest > kLoudestWindowDb) {
    const auto g = static_cast<float>(dbToGain(kLoudestWindowDb - loudest));
    for (float& v : s) v *= g;
  }
}

namespace {

// Writes the low byte first whatever the machine's own byte order, as WAV requires.
void put16(std::FILE* f, std::uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF),
                              static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

void put32(std::FILE* f, std::uint32_t v) {
  put16(f, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(f, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

// Channels must be non-null and equally long, since samples are interleaved frame by frame. These
// checks come before the file is opened, so a mismatch leaves an existing file untouched.
bool writeWav(const std::string& path, const std::vector<const Mono*>& channels) {
  if (channels.empty()) return false;
  const std::size_t frames = channels.front()->size();
  for (const Mono* c : channels)
    if (c->size() != frames) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const auto nch = static_cast<std::uint16_t>(channels.size());
  const auto dataBytes = static_cast<std::uint32_t>(frames * nch * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data header make 36.
  put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, nch);
  put32(f, kRate);
  put32(f, static_cast<std::uint32_t>(kRate) * nch * 2);
  put16(f, static_cast<std::uint16_t>(nch * 2));
  put16(f, 16);
  std::fwrite("data", 1, 4, f);
  put32(f, dataBytes);
  for (std::size_t i = 0; i < frames; ++i) {
    for (const Mono* c : channels) {
      // Without the clamp a sample beyond full scale would not fit in 16 bits and could flip sign.
      const float v = std::clamp((*c)[i], -1.0f, 1.0f);
      put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0f))));
    }
  }
  // Closing flushes buffered data, so a failure at that point is reported as false.
  return std::fclose(f) == 0;
}

}  // namespace sg
