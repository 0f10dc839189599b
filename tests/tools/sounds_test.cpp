// Checks the generated sound folder against what the sound manager loads:
// every sound is there as a 44.1 kHz MP3 that SDL_mixer decodes, lasts as
// long as its use wants, sits at a sane level, and the music loop repeats
// with neither a click nor a gap at its seam.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

enum class Kind { Effect, Phrase, Music, Tiles, Voice };

struct Sound {
  const char* stem;
  Kind kind;
};

// The sound manager's load list, in its order.
constexpr Sound kSounds[] = {
    {"ambience2", Kind::Music},     {"levelintro", Kind::Effect}, {"drop", Kind::Effect},
    {"vacuum", Kind::Effect},       {"match", Kind::Effect},      {"newpowerup", Kind::Effect},
    {"flush", Kind::Effect},        {"swap", Kind::Effect},       {"jelly", Kind::Effect},
    {"wrapper", Kind::Effect},      {"ingbounce", Kind::Effect},  {"select", Kind::Effect},
    {"endlevel", Kind::Phrase},     {"coin", Kind::Effect},       {"chaching", Kind::Effect},
    {"plank", Kind::Effect},        {"gameover", Kind::Phrase},   {"netout2", Kind::Effect},
    {"bell", Kind::Effect},         {"bonus", Kind::Effect},      {"drums", Kind::Effect},
    {"balloonparty", Kind::Voice},  {"cheermeup", Kind::Voice},   {"darlin", Kind::Voice},
    {"letsblow", Kind::Voice},      {"skyballoons", Kind::Voice}, {"flyfly", Kind::Voice},
    {"hephep", Kind::Voice},        {"lovelyballoons", Kind::Voice}, {"skylimit", Kind::Voice},
    {"goodjob", Kind::Voice},       {"nice", Kind::Voice},        {"superb", Kind::Voice},
    {"dazzling", Kind::Voice},      {"delightful", Kind::Voice},  {"magnifico", Kind::Voice},
    {"wonderful", Kind::Voice},     {"splendid", Kind::Voice},    {"pikpak", Kind::Voice},
    {"bursting", Kind::Voice},      {"oohpop", Kind::Voice},      {"stinger", Kind::Phrase},
    {"goodie", Kind::Voice},        {"bygolly", Kind::Voice},     {"bubble", Kind::Effect},
    {"scrabble", Kind::Tiles},      {"reshuffle", Kind::Voice},
};
static_assert(std::size(kSounds) == 47);

void PrintTo(const Sound& s, std::ostream* os) { *os << s.stem; }

struct Range {
  double min, max;
};

// Seconds: effects are short; the win, loss and fanfare phrases may run on;
// the splash's tiles clatter for about two seconds; a clip is a short phrase.
Range durationFor(Kind kind) {
  switch (kind) {
    case Kind::Effect: return {0.04, 1.5};
    case Kind::Phrase: return {1.0, 3.0};
    case Kind::Music: return {20.0, 40.0};
    case Kind::Tiles: return {1.6, 2.4};
    case Kind::Voice: return {0.4, 3.0};
  }
  return {0, 0};
}

std::string pathOf(const char* stem) { return std::string(FQ_TEST_RESOURCE_DIR) + "/" + stem + ".mp3"; }

// Sample rate from the first MPEG-1 Layer III frame header, 0 if the file
// does not start with one (after an optional ID3v2 tag).
int mp3SampleRate(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
    at = 10 + ((b[6] & 0x7Fu) << 21 | (b[7] & 0x7Fu) << 14 | (b[8] & 0x7Fu) << 7 | (b[9] & 0x7Fu));
  if (b.size() < at + 4 || b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0) return 0;
  const bool mpeg1 = ((b[at + 1] >> 3) & 3) == 3;
  const bool layer3 = ((b[at + 1] >> 1) & 3) == 1;
  if (!mpeg1 || !layer3) return 0;
  constexpr int kRates[] = {44100, 48000, 32000, 0};
  return kRates[(b[at + 2] >> 2) & 3];
}

// A sound as the game hears it: decoded by SDL_mixer into 44.1 kHz stereo.
struct Decoded {
  bool ok = false;
  std::vector<float> left, right;  // full scale is 1
  double seconds() const { return static_cast<double>(left.size()) / kRate; }
};

Decoded decode(const std::string& path) {
  Decoded d;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) return d;
  const auto* s = reinterpret_cast<const std::int16_t*>(chunk->abuf);
  const std::size_t frames = chunk->alen / 4;
  for (std::size_t i = 0; i < frames; ++i) {
    d.left.push_back(s[2 * i] / 32768.0f);
    d.right.push_back(s[2 * i + 1] / 32768.0f);
  }
  Mix_FreeChunk(chunk);
  d.ok = frames > 0;
  return d;
}

double peakDb(const std::vector<float>& x) {
  float p = 0;
  for (float v : x) p = std::max(p, std::fabs(v));
  return 20.0 * std::log10(std::max(p, 1e-9f));
}

// RMS of the loudest 50 ms, in dBFS: how loud the sound gets, whatever its
// length.
double loudestWindowDb(const std::vector<float>& x) {
  const std::size_t window = kRate / 20;
  double best = 0;
  for (std::size_t start = 0; start == 0 || start + window <= x.size(); start += window / 5) {
    double sum = 0;
    for (std::size_t i = start; i < std::min(x.size(), start + window); ++i) sum += double(x[i]) * x[i];
    best = std::max(best, sum / window);
  }
  return 10.0 * std::log10(std::max(best, 1e-12));
}

// What a listener hears when the loop wraps from its last sample to its
// first. A click is a step at the seam larger than any step in the 50 ms
// on either side; a gap (encoder padding left in) is a seam edge much
// quieter than the music around it.
struct Seam {
  bool click = false;
  bool gap = false;
};

Seam examineSeam(const std::vector<float>& x) {
  const std::size_t n = x.size();
  const std::size_t near = kRate / 20;
  const std::size_t edge = kRate / 200;
  Seam s;
  if (n < 4 * near) return {true, true};
  auto at = [&](std::size_t i) { return double(x[i % n]); };  // the loop as it repeats
  double largestNearby = 0;
  for (std::size_t i = n - near; i < n + near; ++i)
    if (i != n - 1) largestNearby = std::max(largestNearby, std::fabs(at(i + 1) - at(i)));
  s.click = std::fabs(at(0) - at(n - 1)) > largestNearby;
  auto rms = [&](std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += at(i) * at(i);
    return std::sqrt(sum / count);
  };
  const double around = rms(n - 2 * near, 4 * near);
  s.gap = rms(n - edge, edge) < 0.25 * around || rms(n, edge) < 0.25 * around;
  return s;
}

class AudioDecoding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Decoding needs no speaker; run by hand, the test still finds a device.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // No format changes allowed: SDL_mixer hands back exactly 44.1 kHz stereo.
    ASSERT_EQ(Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0), 0) << Mix_GetError();
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    SDL_Quit();
  }
};

class GeneratedSound : public AudioDecoding, public ::testing::WithParamInterface<Sound> {};
class MusicLoop : public AudioDecoding {};

TEST_P(GeneratedSound, IsA44kHzMp3OfPlausibleLengthAndLevel) {
  const Sound& sound = GetParam();
  const std::string path = pathOf(sound.stem);
  ASSERT_EQ(mp3SampleRate(path), 44100) << path << " is missing or not a 44.1 kHz MPEG-1 Layer III file";
  const Decoded d = decode(path);
  ASSERT_TRUE(d.ok) << "SDL_mixer cannot decode " << path << ": " << Mix_GetError();

  const Range r = durationFor(sound.kind);
  EXPECT_GE(d.seconds(), r.min);
  EXPECT_LE(d.seconds(), r.max);

  for (const std::vector<float>* ch : {&d.left, &d.right}) {
    // Headroom kept: nothing reaches full scale, yet nothing is faint.
    EXPECT_LE(peakDb(*ch), -0.3);
    EXPECT_GE(peakDb(*ch), -12.0);
    EXPECT_GE(loudestWindowDb(*ch), -26.0) << "too quiet to hear over the game";
    EXPECT_LE(loudestWindowDb(*ch), -6.0) << "much louder than the other sounds";
  }
}

INSTANTIATE_TEST_SUITE_P(LoadList, GeneratedSound, ::testing::ValuesIn(kSounds),
                         [](const ::testing::TestParamInfo<Sound>& p) { return std::string(p.param.stem); });

TEST_F(MusicLoop, HasNoClickOrGapAtItsSeam) {
  const Decoded d = decode(pathOf("ambience2"));
  ASSERT_TRUE(d.ok) << Mix_GetError();
  for (const std::vector<float>* ch : {&d.left, &d.right}) {
    const Seam s = examineSeam(*ch);
    EXPECT_FALSE(s.click);
    EXPECT_FALSE(s.gap);
  }
}

// The seam check itself, on loops whose faults are known.
TEST(SeamCheck, TellsCleanLoopsFromClicksAndGaps) {
  auto tone = [](std::size_t frames) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i) x[i] = 0.5f * std::sin(2.0 * std::numbers::pi * 441.0 * i / kRate);
    return x;
  };
  const std::vector<float> whole = tone(kRate);  // 441 whole cycles
  std::vector<float> padded = whole;
  padded.insert(padded.end(), 1105, 0.0f);  // encoder delay left in the file
  std::vector<float> delayed(1105, 0.0f);
  delayed.insert(delayed.end(), whole.begin(), whole.end());

  struct Case {
    const char* name;
    std::vector<float> loop;
    bool click, gap;
  };
  const Case cases[] = {
      {"whole cycles", whole, false, false},
      {"cut mid-cycle", tone(kRate + 37), true, false},
      {"silence at the end", padded, false, true},
      {"silence at the start", delayed, false, true},
  };
  for (const Case& c : cases) {
    const Seam s = examineSeam(c.loop);
    EXPECT_EQ(s.click, c.click) << c.name;
    EXPECT_EQ(s.gap, c.gap) << c.name;
  }
}

}  // namespace
