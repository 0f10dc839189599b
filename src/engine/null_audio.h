// The do-nothing audio device, for a machine without a sound card: it has
// the usual 32 channels, remembers reservation and volumes so that whatever
// the game reads back is what it set, loads no sound and plays nothing (every
// play gives an empty handle and no notice). The game keeps running, silent,
// without ever holding a null device.
#pragma once

#include <algorithm>
#include <array>

#include "engine/audio.h"

namespace eng {

class NullAudio : public Audio {
public:
    static constexpr int kChannels = 32;

    SoundId load(const std::string&) override { return {}; }
    double lengthMs(SoundId) const override { return 0; }

    int channelCount() const override { return kChannels; }
    void reserveChannels(int n) override { reserved_ = std::clamp(n, 0, kChannels); }
    // Nothing ever plays, so every unreserved channel is free.
    int findFreeChannel() const override { return reserved_ < kChannels ? reserved_ + 1 : 0; }
    bool isPlaying(int) const override { return false; }

    PlayHandle play(SoundId, const PlayOptions&) override { return {}; }
    void stop(int) override {}

    void setVolume(int channel, float volume) override {
        if (channel == 0) master_ = clampVolume(volume);
        else if (channel >= 1 && channel <= kChannels) volumes_[channel - 1] = clampVolume(volume);
    }
    float volume(int channel) const override {
        if (channel == 0) return master_;
        return channel >= 1 && channel <= kChannels ? volumes_[channel - 1] : 0.0f;
    }

private:
    int reserved_ = 0;
    float master_ = 1;
    std::array<float, kChannels> volumes_ = filled(1.0f);

    static std::array<float, kChannels> filled(float v) {
        std::array<float, kChannels> a{};
        a.fill(v);
        return a;
    }
};

}  // namespace eng
