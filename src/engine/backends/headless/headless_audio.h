// The headless audio device: no sound card and no real time. It decodes each
// file (with SDL_mixer on SDL's dummy driver) only to learn its real length,
// keeps 32 channels, and ends every play on the virtual clock after the
// sound's length divided by its pitch, times its passes, or at its cut. The
// notice reaches the game at the start of the next frame, as it would from
// the real device; stop, replace, volume and reservation behave the same.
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

    // False when the decoder could not start; every load then fails.
    bool ok() const { return decoding_; }
    const std::string& error() const { return error_; }

    SoundId load(const std::string& path) override;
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

    // Ends the plays whose time is up, in the order they ended.
    void settle();
    void end(int channel, bool completed);

    Runtime& runtime_;
    bool decoding_ = false;
    std::string error_;
    FrameListenerHandle frameListener_;
    std::vector<double> lengths_;
    std::array<Play, kChannels> channels_;
    int reserved_ = 0;
    float master_ = 1;
    std::array<float, kChannels> volumes_{};
    uint64_t nextPlay_ = 1;
    // Notices still queued in the runtime when the device goes find this gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace eng::headless
