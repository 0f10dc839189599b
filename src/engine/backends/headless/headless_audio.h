// The headless audio device: no sound card and no real time. It decodes each
// file only to learn its real length, the one the SDL_mixer device gives it
// (sdl::measureSound, which needs no audio device; only a format that the
// mixer alone reads opens SDL_mixer on SDL's dummy driver), keeps 32
// channels, and ends every play on the virtual clock after the sound's length
// divided by its pitch, times its passes, or at its cut. The notice reaches
// the game at the start of the next frame, as it would from the real device;
// stop, replace, volume and reservation behave the same. A sound given by
// loadLater is measured the first time its length matters. A file is
// measured once in a process, whichever device asks first, and again only
// when its size or time of change differs. In a browser the lengths come
// from a table the native build measured the same way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/runtime.h"

namespace eng::headless {

class HeadlessAudio : public Audio {
public:
    static constexpr int kChannels = 32;

    explicit HeadlessAudio(Runtime& runtime);
    ~HeadlessAudio() override;
    HeadlessAudio(const HeadlessAudio&) = delete;
    HeadlessAudio& operator=(const HeadlessAudio&) = delete;

    // Always: the device needs nothing to start (the mixer, for the few
    // files that need it, starts when they are measured).
    bool ok() const { return true; }
    // Whether SDL_mixer has been started for a file measureSound left to it,
    // and why it could not be (empty while it has not been tried).
    bool mixerOpen() const { return mixer_ == Mixer::Open; }
    const std::string& error() const { return mixerError_; }

    SoundId load(const std::string& path) override;
    SoundId loadLater(const std::string& path) override;
    double lengthMs(SoundId sound) const override;

    int channelCount() const override { return kChannels; }
    void reserveChannels(int n) override;
    int findFreeChannel() const override;
    bool isPlaying(int channel) const override;

    PlayHandle play(SoundId sound, const PlayOptions& options) override;
    void stop(int channel) override;

    void setVolume(int channel, float volume) override;
    float volume(int channel) const override;

private:
    struct Play {
        uint64_t id = 0;  // 0: the channel is idle
        double endsAt = 0;
        bool cut = false;
        std::function<void(const PlayEnded&)> onComplete;
    };

    struct Sound {
        std::string path;
        bool measured = false;
        double lengthMs = 0;  // 0 once measured: missing or undecodable
    };

    // Ends the plays whose time is up, in the order they ended.
    void settle();
    void end(int channel, bool completed);
    // The sound's length, measured now if it was not yet (false: unusable,
    // its message printed).
    bool measure(Sound& sound) const;
    // The length of a file, or false and why not: through SDL on the desktop
    // (headless_measure.cpp), from the build's table of lengths in a browser
    // (backends/web/web_sound_lengths.cpp).
    bool measureFile(const std::string& path, double& ms, std::string& why) const;
    // Closes what measureFile opened.
    void closeMeasurer();
    const Sound* find(SoundId sound) const;

    Runtime& runtime_;
    FrameListenerHandle frameListener_;
    enum class Mixer { Closed, Open, Failed };
    mutable Mixer mixer_ = Mixer::Closed;
    mutable std::string mixerError_;
    mutable std::vector<Sound> sounds_;
    std::array<Play, kChannels> channels_;
    int reserved_ = 0;
    float master_ = 1;
    std::array<float, kChannels> volumes_{};
    uint64_t nextPlay_ = 1;
    // Notices still queued in the runtime when the device goes find this gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace eng::headless
