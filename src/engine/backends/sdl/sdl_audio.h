// The SDL_mixer audio device: 32 channels at 44100 Hz stereo, sounds decoded
// whole into the mixer's own format (a sound given by loadLater when it is
// first played, or earlier on the device's decoding thread after prefetch),
// and end notices queued from the mixer's thread onto the event thread. Also the decoding and rendering helpers the
// headless device shares, so both devices agree on every sound's length.
#pragma once

#include <SDL_mixer.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio.h"
#include "engine/runtime.h"

struct mpg123_handle_struct;  // mpg123's decoder, of mpg123.h

namespace eng::sdl {

// Opens SDL_mixer at 44100 Hz, 16-bit stereo, exactly (SDL converts for the
// card). `silent` picks SDL's dummy driver, which plays to nowhere: the
// headless device only decodes with it. False with a message in `error`.
bool openMixer(bool silent, std::string& error);
void closeMixer();
// Decodes a file whole into the mixer's format, as Mix_LoadWAV_RW does (a
// plain MP3 at the mixer's rate straight through mpg123 into one buffer of
// its size, to the same samples); null with the reason in `why` (a file
// without a single sample counts as undecodable).
Mix_Chunk* decodeSound(const std::string& path, std::string& why);
double chunkLengthMs(const Mix_Chunk& chunk);
// The plain MP3 files decodeSound reads without the mixer's loader: at the
// mixer's rate, without tags (which the loader cuts off before mpg123 sees
// the stream). decodePlainMp3 gives such a file's chunk; `handled` false
// when it is the loader's after all (mpg123 stumbled on it, say).
bool plainMp3(const std::string& path);
Mix_Chunk* decodePlainMp3(const std::string& path, std::string& why, bool& handled);

// A plain stereo MP3 played round and round straight from its file, a piece
// at a time: the samples of its decoded chunk, repeated seam and all. An
// endless play of such a sound streams through one of these instead of
// holding the whole decoded sound (the music loop is 4.6 MiB of it).
class Mp3Loop {
public:
    // Null unless the file is a plain stereo MP3 at the mixer's rate.
    static std::unique_ptr<Mp3Loop> open(const std::string& path);
    ~Mp3Loop();
    Mp3Loop(const Mp3Loop&) = delete;
    Mp3Loop& operator=(const Mp3Loop&) = delete;
    // The next `frames` stereo frames of the loop; silence from where the
    // file cannot be read any more (and false).
    bool fill(int16_t* out, size_t frames);

private:
    explicit Mp3Loop(::mpg123_handle_struct* handle) : mh_(handle) {}
    ::mpg123_handle_struct* mh_;
    bool failed_ = false;
};

// What measureSound makes of a file.
struct SoundMeasure {
    enum class Result { Length, Failed, MixerOnly } result = Result::MixerOnly;
    double ms = 0;    // Length: what chunkLengthMs gives the decoded chunk
    std::string why;  // Failed: the same reason decodeSound gives
};
// The length decodeSound gives a file, found without the mixer or any audio
// device: a WAV file through SDL's own loader and converter, and an MP3 file
// at the mixer's rate through mpg123, as SDL_mixer decodes them. Anything
// else (another format, tags, another rate, a stream mpg123 stumbles on) is
// MixerOnly: the caller asks the mixer itself, so that every file gets
// exactly the length and the message the mixer would give it.
SoundMeasure measureSound(const std::string& path);

// The samples one play hears, from interleaved 16-bit `frames` of
// `channels` samples each. The pitch resamples by linear interpolation (a
// factor of 2 reads the source twice as fast). Without a cut (cutFrames 0)
// it is one pass, and the mixer does the repeats. With a cut it holds every
// repeat (loops + 1 passes, or without end when loops < 0) up to cutFrames,
// faded linearly to silence over the last fadeFrames before the cut.
std::vector<int16_t> renderPlay(const int16_t* samples, size_t frames, int channels, float pitch, int loops,
                                size_t cutFrames, size_t fadeFrames);

class SdlAudio : public Audio {
public:
    static constexpr int kChannels = 32;

    // Only one SdlAudio can own the mixer at a time (SDL_mixer has one
    // finished-callback); a second one reports that through ok().
    explicit SdlAudio(Runtime& runtime);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool ok() const { return open_; }
    const std::string& error() const { return error_; }

    SoundId load(const std::string& path) override;
    SoundId loadLater(const std::string& path) override;
    void prefetch(SoundId sound) override;
    double lengthMs(SoundId sound) const override;

    int channelCount() const override { return kChannels; }
    void reserveChannels(int n) override;
    int findFreeChannel() const override;
    bool isPlaying(int channel) const override;

    PlayHandle play(SoundId sound, const PlayOptions& options) override;
    void stop(int channel) override;

    void setVolume(int channel, float volume) override;
    float volume(int channel) const override;

    // Plays with a copy of their own (pitched or cut) whose notice has not
    // arrived yet; each copy is freed when its notice is delivered.
    size_t renderedPlays() const;
    // Sounds decoded so far (by load, a first play or the decoding thread).
    size_t decodedSounds() const;

private:
    struct Sound {
        enum class State { Waiting, Decoding, Ready, Failed };
        std::string path;
        State state = State::Waiting;
        Mix_Chunk* chunk = nullptr;
        double lengthMs = 0;
    };
    // A play's own samples; the chunk points into them and never owns them.
    struct Rendered {
        std::vector<int16_t> samples;
        Mix_Chunk chunk{};
    };
    struct Play {
        uint64_t id = 0;
        bool cut = false;  // ends by the cut, not by running out
        std::function<void(const PlayEnded&)> onComplete;
        std::unique_ptr<Rendered> rendered;
    };

    static void onChannelFinished(int mixChannel);  // on the mixer's thread
    // An endless play streamed from its file: the loop fills a silent
    // carrier chunk's samples on the mixer's thread, and goes with the play.
    static void streamEffect(int mixChannel, void* stream, int len, void* loop);
    static void streamDone(int mixChannel, void* loop);
    // The file of a sound no one has begun to decode (empty otherwise).
    std::string undecodedPath(SoundId sound) const;
    void delivered(int channel, bool stopped);      // on the event thread
    void halt(int channel);                         // 0: every channel
    // The sound decoded, now on this thread if no one has started on it, or
    // null when it cannot be used.
    const Sound* ready(SoundId sound) const;
    // Decodes s (which this thread has marked Decoding) and publishes it.
    void decode(Sound& s) const;
    void decodeAhead();  // the decoding thread

    Runtime& runtime_;
    bool open_ = false;
    std::string error_;
    // Sounds keep their place; their fields are guarded by soundsLock_, and
    // a sound is Ready or Failed for good.
    mutable std::mutex soundsLock_;
    mutable std::condition_variable decoded_;
    std::vector<std::unique_ptr<Sound>> sounds_;
    // SDL_mixer's loader keeps state of its own: one decode at a time.
    mutable std::mutex decoderLock_;
    std::deque<int> ahead_;  // sounds for the decoding thread, under soundsLock_
    bool stopping_ = false;
    std::thread decoder_;
    // Each channel's plays whose notice is still to come, oldest first.
    std::array<std::deque<Play>, kChannels> plays_;
    int reserved_ = 0;
    float master_ = 1;
    std::array<float, kChannels> volumes_{};
    uint64_t nextPlay_ = 1;
    // Notices still queued in the runtime when the device goes find this gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace eng::sdl
