// Audio devices: what both devices must do alike (reservation, stop and
// replace notices, volumes, bad files and refused plays), the headless
// device's play ends on the virtual clock with the game's own generated
// sounds, the rendering of pitched and cut plays, and the SDL_mixer device
// on SDL's dummy driver with its notices coming from the mixer's thread.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/headless/headless_audio.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/backends/sdl/sdl_audio.h"
#include "engine/null_audio.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

const std::string kRes = FQ_TEST_RESOURCE_DIR;
constexpr double kFrame = Runtime::kFrameMs;

struct Notice {
    PlayEnded ended;
    double at = 0;  // engine time of the frame it arrived in
    std::thread::id thread;
};

// A 16-bit PCM WAV of `frames` frames of a quiet tone.
void writeWav(const fs::path& p, int rate, int channels, int frames) {
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    f.write("RIFF", 4), u32(36 + data), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate)), u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2)), u16(16), f.write("data", 4), u32(data);
    for (int i = 0; i < frames * channels; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(1000 * std::sin(i * 0.05))));
}

// Everything SDL's dummy driver can run, whether or not ctest set it.
void useDummyAudio() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

template <typename Device>
struct AudioDevice : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("fq-audio-" + std::to_string(::getpid()));
    Runtime rt{1};
    std::unique_ptr<headless::HeadlessHost> host;
    std::unique_ptr<Device> audio;
    std::vector<Notice> notices;
    SoundId swap, ambience;

    void SetUp() override {
        useDummyAudio();
        fs::create_directories(dir);
        host = std::make_unique<headless::HeadlessHost>(rt, kRes, "");
        audio = std::make_unique<Device>(rt);
        ASSERT_TRUE(audio->ok()) << audio->error();
        swap = audio->load(kRes + "/swap.mp3");
        ambience = audio->load(kRes + "/ambience2.mp3");  // long enough never to end within a test
        ASSERT_TRUE(swap.valid());
        ASSERT_TRUE(ambience.valid());
    }
    void TearDown() override {
        audio.reset();
        host.reset();
        fs::remove_all(dir);
    }

    PlayOptions on(int channel) {
        PlayOptions o;
        o.channel = channel;
        o.onComplete = [this](const PlayEnded& e) { notices.push_back({e, rt.now(), std::this_thread::get_id()}); };
        return o;
    }
};

using Devices = ::testing::Types<headless::HeadlessAudio, sdl::SdlAudio>;
TYPED_TEST_SUITE(AudioDevice, Devices);

TYPED_TEST(AudioDevice, DecodedLengthsAreTheFilesOwn) {
    struct Case {
        int rate, channels, frames;
        double ms;
    } cases[] = {{44100, 2, 4410, 100}, {44100, 1, 22050, 500}, {22050, 2, 2205, 100}, {48000, 2, 24000, 500}};
    for (const Case& c : cases) {
        fs::path p = this->dir / ("tone" + std::to_string(c.rate) + "x" + std::to_string(c.channels) + ".wav");
        writeWav(p, c.rate, c.channels, c.frames);
        SoundId s = this->audio->load(p.string());
        ASSERT_TRUE(s.valid()) << p;
        // Other rates are converted to the mixer's 44100 Hz: a frame either way.
        EXPECT_NEAR(this->audio->lengthMs(s), c.ms, c.rate == 44100 ? 1e-9 : 0.05) << p;
    }
    EXPECT_GT(this->audio->lengthMs(this->swap), 100);
    EXPECT_LT(this->audio->lengthMs(this->swap), 500);
    EXPECT_GT(this->audio->lengthMs(this->ambience), 20000);
}

TYPED_TEST(AudioDevice, ReservedChannelsAreNeverHandedOut) {
    auto& a = *this->audio;
    EXPECT_EQ(a.channelCount(), 32);
    EXPECT_EQ(a.findFreeChannel(), 1);
    a.reserveChannels(2);
    EXPECT_EQ(a.findFreeChannel(), 3);
    // Free plays fill channels 3 to 32 in order, then nothing is free.
    for (int c = 3; c <= 32; ++c) {
        ASSERT_TRUE(a.play(this->ambience, this->on(0))) << c;
        EXPECT_TRUE(a.isPlaying(c)) << c;
    }
    EXPECT_FALSE(a.isPlaying(1));
    EXPECT_EQ(a.findFreeChannel(), 0);
    EXPECT_FALSE(a.play(this->swap, this->on(0)));
    // A reserved channel is still played on when asked for by number.
    EXPECT_TRUE(a.play(this->ambience, this->on(1)));
    EXPECT_EQ(a.findFreeChannel(), 0);
    a.stop(17);
    EXPECT_EQ(a.findFreeChannel(), 17);
    a.stop(0);
    EXPECT_EQ(a.findFreeChannel(), 3);

    struct Case {
        int reserve, firstFree;
    } cases[] = {{0, 1}, {-3, 1}, {31, 32}, {32, 0}, {40, 0}};
    for (const Case& c : cases) {
        a.reserveChannels(c.reserve);
        EXPECT_EQ(a.findFreeChannel(), c.firstFree) << c.reserve;
    }
}

TYPED_TEST(AudioDevice, StopNoticesArriveAtTheNextFrameAsStopped) {
    auto& a = *this->audio;
    this->host->advance(100);
    PlayHandle h3 = a.play(this->ambience, this->on(3));
    PlayHandle h9 = a.play(this->ambience, this->on(9));
    PlayHandle h12 = a.play(this->ambience, this->on(12));
    ASSERT_TRUE(h3 && h9 && h12);
    EXPECT_NE(h3.id, h9.id);

    a.stop(9);
    a.stop(9);   // again: already idle
    a.stop(20);  // never played
    a.stop(-1);
    a.stop(33);
    EXPECT_FALSE(a.isPlaying(9));
    EXPECT_TRUE(a.isPlaying(3));
    EXPECT_TRUE(this->notices.empty()) << "a notice never comes inside the call";
    double before = this->rt.now();
    this->host->step();
    ASSERT_EQ(this->notices.size(), 1u);
    EXPECT_EQ(this->notices[0].ended.handle.id, h9.id);
    EXPECT_EQ(this->notices[0].ended.channel, 9);
    EXPECT_FALSE(this->notices[0].ended.completed);
    EXPECT_NEAR(this->notices[0].at, before + kFrame, 1e-6);
    EXPECT_EQ(this->notices[0].thread, std::this_thread::get_id());

    a.stop(0);
    this->host->step();
    ASSERT_EQ(this->notices.size(), 3u);
    for (size_t i = 1; i < 3; ++i) EXPECT_FALSE(this->notices[i].ended.completed);
    EXPECT_EQ(this->notices[1].ended.handle.id + this->notices[2].ended.handle.id, h3.id + h12.id);
    EXPECT_FALSE(a.isPlaying(3));
    EXPECT_FALSE(a.isPlaying(12));
    this->host->advance(200);
    EXPECT_EQ(this->notices.size(), 3u) << "one notice per play";
}

TYPED_TEST(AudioDevice, ReplacingABusyChannelNoticesTheOldPlay) {
    auto& a = *this->audio;
    PlayHandle first = a.play(this->ambience, this->on(8));
    PlayHandle second = a.play(this->ambience, this->on(8));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(a.isPlaying(8));
    this->host->step();
    ASSERT_EQ(this->notices.size(), 1u);
    EXPECT_EQ(this->notices[0].ended.handle.id, first.id);
    EXPECT_EQ(this->notices[0].ended.channel, 8);
    EXPECT_FALSE(this->notices[0].ended.completed);
    EXPECT_TRUE(a.isPlaying(8));
    a.stop(8);
    this->host->step();
    ASSERT_EQ(this->notices.size(), 2u);
    EXPECT_EQ(this->notices[1].ended.handle.id, second.id);
}

TYPED_TEST(AudioDevice, VolumesAreClampedAndKept) {
    auto& a = *this->audio;
    EXPECT_FLOAT_EQ(a.volume(0), 1);
    EXPECT_FLOAT_EQ(a.volume(32), 1);
    struct Case {
        int channel;
        float set, got;
    } cases[] = {{0, 0.5f, 0.5f},  {0, 1.7f, 1},  {0, -0.2f, 0}, {0, std::nanf(""), 0},
                 {1, 0.2f, 0.2f},  {8, 3, 1},     {8, 0, 0},     {32, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        a.setVolume(c.channel, c.set);
        EXPECT_FLOAT_EQ(a.volume(c.channel), c.got) << c.channel << " " << c.set;
    }
    // Out of range: ignored, and read as silent.
    a.setVolume(33, 0.5f);
    a.setVolume(-1, 0.5f);
    EXPECT_FLOAT_EQ(a.volume(33), 0);
    EXPECT_FLOAT_EQ(a.volume(-1), 0);
    // A channel keeps its volume across plays, idle or busy.
    a.setVolume(1, 0.2f);
    a.play(this->ambience, this->on(1));
    EXPECT_FLOAT_EQ(a.volume(1), 0.2f);
    a.stop(1);
    this->host->step();
    EXPECT_FLOAT_EQ(a.volume(1), 0.2f);
}

TYPED_TEST(AudioDevice, UnloadableFilesGiveInvalidIdsAndPlayNothing) {
    auto& a = *this->audio;
    fs::path garbage = this->dir / "noise.mp3";
    std::ofstream(garbage) << "this is not a sound";
    fs::path empty = this->dir / "silence.wav";
    writeWav(empty, 44100, 2, 0);
    for (const fs::path& p : {this->dir / "missing.mp3", garbage, empty}) {
        ::testing::internal::CaptureStderr();
        SoundId s = a.load(p.string());
        std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(s.valid()) << p;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find(p.string()), std::string::npos) << out;
        EXPECT_EQ(a.lengthMs(s), 0);
        EXPECT_FALSE(a.play(s, this->on(4)));
        EXPECT_FALSE(a.isPlaying(4));
    }
    this->host->advance(100);
    EXPECT_TRUE(this->notices.empty());
}

TYPED_TEST(AudioDevice, ASoundLoadedLaterIsReadAtItsFirstUse) {
    auto& a = *this->audio;
    // Named before the file exists: nothing is read until a play needs it.
    const fs::path late = this->dir / "late.wav";
    const fs::path gone = this->dir / "gone.mp3";
    ::testing::internal::CaptureStderr();
    SoundId lateId = a.loadLater(late.string());
    SoundId goneId = a.loadLater(gone.string());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no file is read when a sound is named";
    ASSERT_TRUE(lateId.valid() && goneId.valid());
    writeWav(late, 44100, 1, 8820);
    EXPECT_TRUE(a.play(lateId, this->on(4)));
    EXPECT_NEAR(a.lengthMs(lateId), 200, 1e-9);

    // A missing file says so once, when first played, and never plays.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(a.play(goneId, this->on(5)));
    EXPECT_FALSE(a.play(goneId, this->on(5)));
    EXPECT_EQ(a.lengthMs(goneId), 0);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find(gone.string()), std::string::npos) << out;
    EXPECT_FALSE(a.isPlaying(5));

    // A game sound named for later has the length a load gives it.
    SoundId swapLater = a.loadLater(kRes + "/swap.mp3");
    a.prefetch(swapLater);
    EXPECT_EQ(a.lengthMs(swapLater), a.lengthMs(this->swap));
}

TYPED_TEST(AudioDevice, RefusedPlaysLeaveTheChannelsAlone) {
    auto& a = *this->audio;
    a.play(this->ambience, this->on(5));
    auto with = [&](int channel, float pitch) {
        PlayOptions o = this->on(channel);
        o.pitch = pitch;
        return o;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(a.play(this->swap, with(-1, 1)));
    EXPECT_FALSE(a.play(this->swap, with(33, 1)));
    EXPECT_FALSE(a.play(SoundId{99}, with(5, 1)));
    for (float pitch : {0.0f, -1.0f, nan}) EXPECT_FALSE(a.play(this->swap, with(5, pitch))) << pitch;
    // A cut play is prepared whole, so one longer than ten minutes is refused;
    // a long duration on a short play is not a long play.
    PlayOptions endless = this->on(6);
    endless.loops = -1;
    endless.duration = 11 * 60 * 1000;
    EXPECT_FALSE(a.play(this->ambience, endless));
    PlayOptions shortPlay = this->on(6);
    shortPlay.duration = 11 * 60 * 1000;
    EXPECT_TRUE(a.play(this->swap, shortPlay));
    a.stop(6);

    EXPECT_TRUE(a.isPlaying(5)) << "a refused play does not stop what plays there";
    this->host->step();
    ASSERT_EQ(this->notices.size(), 1u);
    EXPECT_EQ(this->notices[0].ended.channel, 6);
}

// --- The headless device on the virtual clock -------------------------------

struct HeadlessAudioTest : AudioDevice<headless::HeadlessAudio> {
    // Steps frames until the play on `channel` has ended; the frame count.
    int framesUntilIdle(int channel, int limit) {
        int n = 0;
        while (audio->isPlaying(channel) && n < limit) {
            host->step();
            ++n;
        }
        return n;
    }
};

TEST_F(HeadlessAudioTest, PlaysEndAfterTheirLengthOverPitchTimesPassesOrAtTheCut) {
    const double len = audio->lengthMs(swap);
    SoundId scrabble = audio->load(kRes + "/scrabble.mp3");
    const double scrabbleLen = audio->lengthMs(scrabble);
    ASSERT_GT(scrabbleLen, 1500);
    struct Case {
        const char* what;
        SoundId sound;
        float pitch;
        int loops;
        double duration, fadeOut;
        double endsAt;
        bool completed;
    } cases[] = {
        {"own pitch", swap, 1, 0, 0, 0, len, true},
        {"half pitch lasts twice as long", swap, 0.5f, 0, 0, 0, 2 * len, true},
        {"double pitch half as long", swap, 2, 0, 0, 0, len / 2, true},
        {"pitch above the range counts as 4", swap, 10, 0, 0, 0, len / 4, true},
        {"pitch below the range counts as 0.25", swap, 0.1f, 0, 0, 0, 4 * len, true},
        {"two repeats", swap, 1, 2, 0, 0, 3 * len, true},
        {"repeats at a pitch", swap, 2, 1, 0, 0, len, true},
        {"cut with a fade", scrabble, 1, 0, 1000, 900, 1000, false},
        {"cut after its end", swap, 1, 0, 1000, 900, len, true},
        {"cut of a slowed play", scrabble, 0.5f, 0, 3000, 0, 3000, false},
        {"cut of an endless loop", swap, 1, -1, 700, 100, 700, false},
        {"cut inside the repeats", swap, 1, 3, 2 * len, 0, 2 * len, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        PlayOptions o = on(7);
        o.pitch = c.pitch;
        o.loops = c.loops;
        o.duration = c.duration;
        o.fadeOut = c.fadeOut;
        const double start = rt.now();
        PlayHandle h = audio->play(c.sound, o);
        ASSERT_TRUE(h);
        // The first frame at or after the end is the one that ends the play.
        const int endFrame = static_cast<int>(std::ceil(c.endsAt / kFrame - 1e-9));
        EXPECT_EQ(framesUntilIdle(7, 1000), endFrame);
        EXPECT_TRUE(notices.empty());
        host->step();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].ended.handle.id, h.id);
        EXPECT_EQ(notices[0].ended.completed, c.completed);
        EXPECT_NEAR(notices[0].at, start + (endFrame + 1) * kFrame, 1e-6);
    }
}

TEST_F(HeadlessAudioTest, AnEndlessLoopPlaysUntilStopped) {
    PlayOptions o = on(1);
    o.loops = -1;
    audio->play(swap, o);
    host->advance(10 * 60 * 1000);
    EXPECT_TRUE(audio->isPlaying(1));
    EXPECT_TRUE(notices.empty());
    audio->stop(1);
    host->step();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].ended.completed);
}

TEST_F(HeadlessAudioTest, ANoticeKeepsItsPlayWhenTheChannelIsRestartedFirst) {
    PlayHandle first = audio->play(swap, on(4));
    framesUntilIdle(4, 1000);
    // The play has ended, its notice is queued, and the channel is taken again.
    EXPECT_EQ(audio->findFreeChannel(), 1);
    PlayHandle second = audio->play(ambience, on(4));
    host->step();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].ended.handle.id, first.id);
    EXPECT_TRUE(notices[0].ended.completed);
    EXPECT_TRUE(audio->isPlaying(4));
    audio->stop(4);
    host->step();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].ended.handle.id, second.id);
    EXPECT_FALSE(notices[1].ended.completed);
}

TEST_F(HeadlessAudioTest, PlaysEndingInOneFrameAreNoticedInTheOrderTheyEnded) {
    PlayOptions slow = on(2), fast = on(3);
    slow.duration = 205;
    fast.duration = 201;
    audio->play(ambience, slow);
    audio->play(ambience, fast);
    host->advance(250);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].ended.channel, 3);
    EXPECT_EQ(notices[1].ended.channel, 2);
}

TEST_F(HeadlessAudioTest, ANoticeCanStartTheNextPlay) {
    int ended = 0;
    PlayOptions o = on(6);
    o.onComplete = [&](const PlayEnded&) {
        if (++ended < 3) audio->play(swap, o);
    };
    audio->play(swap, o);
    host->advance(10 * audio->lengthMs(swap));
    EXPECT_EQ(ended, 3);
    EXPECT_FALSE(audio->isPlaying(6));
}

TEST_F(HeadlessAudioTest, NoNoticeAfterTheDeviceIsGone) {
    audio->play(ambience, on(2));
    audio->stop(2);
    audio->play(swap, on(3));
    audio.reset();
    host->advance(1000);
    EXPECT_TRUE(notices.empty());
}

// The headless device gives every sound the SDL_mixer device's length to the
// sample, without an audio device: the game's own sounds (MP3 at 44100 Hz,
// mono and stereo) and WAV files the mixer converts. An MP3 with a tag, which
// only the mixer cuts the way it does, is measured by the mixer itself.
TEST(HeadlessAudioLengths, AreTheMixersWithoutAnAudioDevice) {
    useDummyAudio();
    const fs::path dir = fs::temp_directory_path() / ("fq-lengths-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(kRes))
        if (e.path().extension() == ".mp3") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 47u);
    struct Wav {
        int rate, channels, frames;
    } wavs[] = {{44100, 2, 4410}, {44100, 1, 22051}, {22050, 2, 2205}, {22050, 1, 3333}, {48000, 2, 24001},
                {8000, 1, 797},   {11025, 2, 1}};
    const size_t gameSounds = files.size();
    for (const Wav& w : wavs) {
        fs::path p = dir / ("tone" + std::to_string(w.rate) + "x" + std::to_string(w.channels) + "x" +
                            std::to_string(w.frames) + ".wav");
        writeWav(p, w.rate, w.channels, w.frames);
        files.push_back(p.string());
    }

    std::vector<double> measured;
    {
        Runtime rt{1};
        headless::HeadlessAudio audio(rt);
        for (const std::string& f : files) {
            SoundId s = audio.load(f);
            ASSERT_TRUE(s.valid()) << f;
            measured.push_back(audio.lengthMs(s));
        }
        PlayOptions o;
        EXPECT_TRUE(audio.play(audio.load(kRes + "/swap.mp3"), o));
        EXPECT_FALSE(audio.mixerOpen());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no audio device for the game's sounds";

        // An ID3v2 tag of 16 bytes of padding before the game's own swap.
        std::ifstream in(kRes + "/swap.mp3", std::ios::binary);
        std::string mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const fs::path tagged = dir / "tagged.mp3";
        std::ofstream(tagged, std::ios::binary) << std::string("ID3\x03\0\0\0\0\0\x10", 10) << std::string(16, '\0') << mp3;
        files.push_back(tagged.string());
        SoundId t = audio.load(tagged.string());
        ASSERT_TRUE(t.valid());
        measured.push_back(audio.lengthMs(t));
        EXPECT_TRUE(audio.mixerOpen()) << "a tagged file is the mixer's to measure";
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the device closes the mixer it opened";

    Runtime rt{1};
    sdl::SdlAudio mixer(rt);
    ASSERT_TRUE(mixer.ok()) << mixer.error();
    for (size_t i = 0; i < files.size(); ++i) {
        SoundId s = mixer.load(files[i]);
        ASSERT_TRUE(s.valid()) << files[i];
        EXPECT_EQ(measured[i], mixer.lengthMs(s)) << files[i] << (i < gameSounds ? " (a game sound)" : "");
    }
    fs::remove_all(dir);
}

// A length is kept for the process, and a file that changes is measured again.
TEST(HeadlessAudioLengths, AChangedFileIsMeasuredAgain) {
    const fs::path dir = fs::temp_directory_path() / ("fq-relength-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path tone = dir / "tone.wav";
    auto lengthNow = [&] {
        Runtime rt{1};
        headless::HeadlessAudio audio(rt);
        return audio.lengthMs(audio.load(tone.string()));
    };
    writeWav(tone, 22050, 1, 2205);
    EXPECT_DOUBLE_EQ(lengthNow(), 100);
    EXPECT_DOUBLE_EQ(lengthNow(), 100) << "a second device";
    writeWav(tone, 22050, 1, 4410);
    EXPECT_DOUBLE_EQ(lengthNow(), 200) << "the file grew";
    // The same size at another rate, written over it later (a clock tick
    // later at least: the time of change is what tells the two apart).
    auto written = fs::last_write_time(tone);
    writeWav(tone, 44100, 1, 4410);
    fs::last_write_time(tone, written + std::chrono::seconds(1));
    EXPECT_DOUBLE_EQ(lengthNow(), 100) << "the same size, written later";
    fs::remove_all(dir);
}

// --- Rendering a pitched or cut play ----------------------------------------

// A stereo ramp: left 100 * i, right -100 * i.
std::vector<int16_t> ramp(int frames) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) s.push_back(static_cast<int16_t>(100 * i)), s.push_back(static_cast<int16_t>(-100 * i));
    return s;
}

TEST(RenderPlay, ResamplesByLinearInterpolation) {
    const auto src = ramp(101);
    struct Case {
        float pitch;
        size_t frames;
        double step;  // source value gained per output frame
    } cases[] = {{1, 101, 100}, {2, 51, 200}, {0.5f, 201, 50}, {0.25f, 401, 25}, {4, 26, 400}, {1.5f, 67, 150}};
    for (const Case& c : cases) {
        auto out = sdl::renderPlay(src.data(), 101, 2, c.pitch, 0, 0, 0);
        ASSERT_EQ(out.size(), c.frames * 2) << c.pitch;
        for (size_t i = 0; i < c.frames; ++i) {
            ASSERT_NEAR(out[2 * i], c.step * i, 0.5) << c.pitch << " frame " << i;
            ASSERT_NEAR(out[2 * i + 1], -c.step * i, 0.5) << c.pitch << " frame " << i;
        }
    }
}

TEST(RenderPlay, CutHoldsTheRepeatsAndFadesToSilenceAtTheCut) {
    const std::vector<int16_t> flat(200, 1000);  // 100 stereo frames
    // Endless repeats cut at 250 frames, the last 100 fading.
    auto out = sdl::renderPlay(flat.data(), 100, 2, 1, -1, 250, 100);
    ASSERT_EQ(out.size(), 500u);
    for (size_t i = 0; i < 150; ++i) ASSERT_EQ(out[2 * i], 1000) << i;
    EXPECT_EQ(out[2 * 200], 500);
    EXPECT_EQ(out[2 * 249], 10);
    for (size_t i = 151; i < 250; ++i) ASSERT_LT(out[2 * i], out[2 * (i - 1)]) << i;

    // A play that runs out before its cut: only the faded part it reaches.
    out = sdl::renderPlay(flat.data(), 100, 2, 1, 1, 250, 100);
    ASSERT_EQ(out.size(), 400u);
    EXPECT_EQ(out[2 * 149], 1000);
    EXPECT_EQ(out[2 * 199], 510);

    // A fade longer than the play starts at its first frame.
    out = sdl::renderPlay(flat.data(), 100, 2, 2, -1, 40, 1000);
    ASSERT_EQ(out.size(), 80u);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[2 * 20], 500);
}

// --- The SDL_mixer device ---------------------------------------------------

TEST(SdlAudio, PitchedAndCutPlaysEndThroughTheMixerAndFreeTheirCopies) {
    useDummyAudio();
    Runtime rt{1};
    headless::HeadlessHost host(rt, kRes, "");
    sdl::SdlAudio audio(rt);
    ASSERT_TRUE(audio.ok()) << audio.error();
    {
        sdl::SdlAudio second(rt);
        EXPECT_FALSE(second.ok()) << "the mixer has one finished-callback";
    }
    SoundId swap = audio.load(kRes + "/swap.mp3");
    SoundId scrabble = audio.load(kRes + "/scrabble.mp3");
    ASSERT_TRUE(swap.valid() && scrabble.valid());

    std::vector<Notice> notices;
    auto on = [&](int channel, float pitch) {
        PlayOptions o;
        o.channel = channel;
        o.pitch = pitch;
        o.onComplete = [&](const PlayEnded& e) { notices.push_back({e, rt.now(), std::this_thread::get_id()}); };
        return o;
    };
    auto start = std::chrono::steady_clock::now();
    PlayHandle stopped = audio.play(scrabble, on(5, 1.5f));
    PlayHandle ranOut = audio.play(swap, on(6, 2));  // about 130 ms
    PlayOptions cutOptions = on(7, 1);
    cutOptions.duration = 150;
    cutOptions.fadeOut = 100;
    PlayHandle cut = audio.play(scrabble, cutOptions);
    ASSERT_TRUE(stopped && ranOut && cut);
    EXPECT_EQ(audio.renderedPlays(), 3u);
    EXPECT_TRUE(audio.isPlaying(5));
    // Channel n is the mixer's channel n - 1, volumes included.
    EXPECT_EQ(Mix_Playing(4), 1);
    EXPECT_EQ(Mix_Playing(7), 0);
    audio.setVolume(8, 0.5f);
    audio.setVolume(0, 0.25f);
    EXPECT_EQ(Mix_Volume(7, -1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_Volume(8, -1), MIX_MAX_VOLUME);
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME / 4);
    audio.stop(5);
    EXPECT_FALSE(audio.isPlaying(5));

    while (notices.size() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        host.step();
        SDL_Delay(2);
    }
    double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(notices.size(), 3u) << "after " << elapsedMs << " ms";
    EXPECT_EQ(notices[0].ended.handle.id, stopped.id);
    EXPECT_FALSE(notices[0].ended.completed);
    // The double-pitched swap and the 150 ms cut end on the mixer's thread.
    for (const Notice& n : notices) {
        EXPECT_EQ(n.thread, std::this_thread::get_id());
        if (n.ended.handle.id == ranOut.id) {
            EXPECT_EQ(n.ended.channel, 6);
            EXPECT_TRUE(n.ended.completed);
        }
        if (n.ended.handle.id == cut.id) {
            EXPECT_EQ(n.ended.channel, 7);
            EXPECT_FALSE(n.ended.completed);
        }
    }
    EXPECT_NE(notices[1].ended.handle.id, notices[2].ended.handle.id);
    EXPECT_GE(elapsedMs, 100) << "the cut play holds 150 ms of sound";
    EXPECT_EQ(audio.renderedPlays(), 0u);
    EXPECT_FALSE(audio.isPlaying(6) || audio.isPlaying(7));
}

// The game's MP3 files are decoded without the mixer's loader, into one
// buffer of their size: to the very samples the loader gives them.
TEST(SdlAudio, DecodesTheGamesSoundsToTheMixerLoadersSamples) {
    useDummyAudio();
    Runtime rt{1};
    sdl::SdlAudio device(rt);  // opens the mixer
    ASSERT_TRUE(device.ok()) << device.error();
    int checked = 0;
    for (const auto& e : fs::directory_iterator(kRes)) {
        if (e.path().extension() != ".mp3") continue;
        const std::string f = e.path().string();
        SCOPED_TRACE(f);
        std::string why;
        bool handled = false;
        ASSERT_TRUE(sdl::plainMp3(f));
        Mix_Chunk* ours = sdl::decodePlainMp3(f, why, handled);
        EXPECT_TRUE(handled) << "decoded without the loader";
        Mix_Chunk* loaders = Mix_LoadWAV_RW(SDL_RWFromFile(f.c_str(), "rb"), 1);
        ASSERT_TRUE(ours && loaders) << why;
        EXPECT_EQ(ours->alen, loaders->alen);
        EXPECT_EQ(ours->volume, loaders->volume);
        EXPECT_TRUE(ours->alen == loaders->alen && std::memcmp(ours->abuf, loaders->abuf, ours->alen) == 0);
        Mix_FreeChunk(ours);
        Mix_FreeChunk(loaders);
        ++checked;
    }
    EXPECT_GE(checked, 47);
}

// The music loop streamed from its file is its decoded chunk over and over,
// seam and all, in whatever pieces the mixer asks for.
TEST(Mp3Loop, RepeatsTheDecodedChunkSampleForSample) {
    useDummyAudio();
    Runtime rt{1};
    sdl::SdlAudio device(rt);  // for the chunk's format
    ASSERT_TRUE(device.ok()) << device.error();
    const std::string music = kRes + "/ambience2.mp3";
    std::string why;
    bool handled = false;
    Mix_Chunk* chunk = sdl::decodePlainMp3(music, why, handled);
    ASSERT_TRUE(chunk && handled) << why;
    const auto* whole = reinterpret_cast<const int16_t*>(chunk->abuf);
    const size_t frames = chunk->alen / 4;

    auto loop = sdl::Mp3Loop::open(music);
    ASSERT_TRUE(loop);
    std::vector<int16_t> piece;
    size_t at = 0, mismatches = 0;
    const size_t sizes[] = {512, 1, 4096, 333, 1152, 7};
    for (size_t i = 0; at < 2 * frames + 5000; ++i) {
        const size_t n = sizes[i % std::size(sizes)];
        piece.assign(2 * n, 1);
        ASSERT_TRUE(loop->fill(piece.data(), n));
        for (size_t k = 0; k < 2 * n; ++k) mismatches += piece[k] != whole[(2 * at + k) % (2 * frames)];
        at += n;
    }
    EXPECT_EQ(mismatches, 0u) << "over two passes and into the third";
    Mix_FreeChunk(chunk);

    // Only a plain stereo MP3 streams: a mono one, a WAV or no file at all
    // plays from its decoded chunk.
    const fs::path dir = fs::temp_directory_path() / ("fq-loop-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    writeWav(dir / "tone.wav", 44100, 2, 4410);
    for (const std::string& f : {kRes + "/swap.mp3", (dir / "tone.wav").string(), (dir / "none.mp3").string()})
        EXPECT_FALSE(sdl::Mp3Loop::open(f)) << f;
    fs::remove_all(dir);
}

// An endless play of the music streams: nothing is decoded whole, the play
// runs until stopped, its notice comes as any play's, and a play of it that
// ends decodes it after all.
TEST(SdlAudio, AnEndlessPlayOfTheMusicStreamsFromItsFile) {
    useDummyAudio();
    Runtime rt{1};
    headless::HeadlessHost host(rt, kRes, "");
    sdl::SdlAudio audio(rt);
    ASSERT_TRUE(audio.ok()) << audio.error();
    SoundId music = audio.loadLater(kRes + "/ambience2.mp3");
    SoundId swap = audio.loadLater(kRes + "/swap.mp3");
    std::vector<PlayEnded> notices;
    auto on = [&](int channel, int loops) {
        PlayOptions o;
        o.channel = channel;
        o.loops = loops;
        o.onComplete = [&](const PlayEnded& e) { notices.push_back(e); };
        return o;
    };
    PlayHandle first = audio.play(swap, on(1, -1));  // a short sound's loop plays from its chunk
    EXPECT_EQ(audio.decodedSounds(), 1u);
    PlayHandle streamed = audio.play(music, on(1, -1));
    ASSERT_TRUE(first && streamed);
    EXPECT_EQ(audio.decodedSounds(), 1u) << "the music is not decoded whole";
    EXPECT_TRUE(audio.isPlaying(1));
    audio.setVolume(1, 0.2f);
    EXPECT_EQ(Mix_Volume(0, -1), std::lround(0.2 * MIX_MAX_VOLUME)) << "channel 1 is the mixer's 0, streamed or not";
    // What the mixer sends out: the stream is heard.
    static std::atomic<long> heard{0};
    heard = 0;
    Mix_SetPostMix(
        [](void*, Uint8* stream, int len) {
            const auto* s = reinterpret_cast<const int16_t*>(stream);
            for (int i = 0; i < len / 2; ++i) heard += s[i] != 0;
        },
        nullptr);
    SDL_Delay(100);  // the mixer's thread streams a few pieces
    Mix_SetPostMix(nullptr, nullptr);
    EXPECT_GT(heard.load(), 1000);
    host.step();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].handle.id, first.id) << "the loop it replaced was stopped";
    EXPECT_TRUE(audio.isPlaying(1));
    audio.stop(1);
    EXPECT_FALSE(audio.isPlaying(1));
    host.step();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].handle.id, streamed.id);
    EXPECT_FALSE(notices[1].completed);

    // Cut, pitched or counted plays need the decoded sound.
    PlayOptions cut = on(3, -1);
    cut.duration = 200;
    EXPECT_TRUE(audio.play(music, cut));
    EXPECT_EQ(audio.decodedSounds(), 2u);
    // Once decoded, an endless play takes the chunk.
    EXPECT_TRUE(audio.play(music, on(4, -1)));
    EXPECT_EQ(audio.decodedSounds(), 2u);
    // The device goes with a stream still running (the stream goes with it).
    EXPECT_TRUE(audio.play(audio.loadLater(kRes + "/ambience2.mp3"), on(5, -1)));
    EXPECT_EQ(audio.decodedSounds(), 2u);
}

// Sounds named for later and prefetched are decoded on the device's own
// thread, without a play; a play that comes first decodes (or waits for) its
// sound and plays it, and a device that goes with decodes still queued ends.
TEST(SdlAudio, PrefetchedSoundsDecodeAwayFromTheEventThread) {
    useDummyAudio();
    Runtime rt{1};
    {
        sdl::SdlAudio audio(rt);
        ASSERT_TRUE(audio.ok()) << audio.error();
        std::vector<SoundId> ids;
        for (const char* f : {"ambience2.mp3", "scrabble.mp3", "swap.mp3", "match.mp3"}) ids.push_back(audio.loadLater(kRes + "/" + f));
        EXPECT_EQ(audio.decodedSounds(), 0u);
        for (size_t i = 0; i < 3; ++i) audio.prefetch(ids[i]);
        // The first play of a queued sound does not wait for the queue.
        PlayOptions o;
        o.channel = 3;
        EXPECT_TRUE(audio.play(ids[2], o));
        auto start = std::chrono::steady_clock::now();
        while (audio.decodedSounds() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(audio.decodedSounds(), 3u) << "the three prefetched sounds, and no other";
        EXPECT_GT(audio.lengthMs(ids[0]), 20000);
        EXPECT_EQ(audio.decodedSounds(), 3u);
        EXPECT_GT(audio.lengthMs(ids[3]), 0);
        EXPECT_EQ(audio.decodedSounds(), 4u);
    }
    sdl::SdlAudio audio(rt);
    ASSERT_TRUE(audio.ok()) << audio.error();
    for (int i = 0; i < 8; ++i) audio.prefetch(audio.loadLater(kRes + "/ambience2.mp3"));
}

TEST(NullAudio, AnswersEveryCallAndPlaysNothing) {
    NullAudio audio;
    EXPECT_FALSE(audio.load(kRes + "/swap.mp3").valid());
    EXPECT_EQ(audio.channelCount(), 32);
    audio.reserveChannels(2);
    EXPECT_EQ(audio.findFreeChannel(), 3);
    PlayOptions o;
    o.onComplete = [](const PlayEnded&) { FAIL() << "nothing plays, nothing ends"; };
    EXPECT_FALSE(audio.play(SoundId{0}, o));
    audio.stop(0);
    audio.setVolume(1, 0.2f);
    audio.setVolume(0, 0.4f);
    audio.setVolume(2, 3);
    EXPECT_FLOAT_EQ(audio.volume(1), 0.2f);
    EXPECT_FLOAT_EQ(audio.volume(0), 0.4f);
    EXPECT_FLOAT_EQ(audio.volume(2), 1);
    EXPECT_FALSE(audio.isPlaying(3));
}

}  // namespace
