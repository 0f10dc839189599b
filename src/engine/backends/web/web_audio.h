// The page's audio device. The game's clock decides: every play is kept by
// the headless device, which ends it after the sound's length (the native
// build's table of lengths) divided by its pitch, times its passes, or at its
// cut, and posts its notice for the start of the next frame, exactly as
// natively; channels, reservation, volumes and replacement are its too. What
// is heard goes beside that through Web Audio (web_page.js): each channel a
// gain before the master gain, each play a buffer source at the play's rate
// (the pitch), looping without a gap for repeats, cut off at its end with
// its fade. A sound is fetched from the page's files and decoded by the
// browser at its first play (or ahead, after prefetch); a play asked before
// its sound has come, or before the page has been touched (browsers keep
// sound off until then), starts late, as far into its course as the game's
// clock has gone by then, and not at all once that course is over. So the
// game's timings never depend on what the browser has allowed or fetched.
#pragma once

#include <string>

#include "engine/audio.h"
#include "engine/backends/headless/headless_audio.h"
#include "engine/runtime.h"

namespace eng::web {

class WebAudio : public Audio {
public:
    // Sounds under `resourceDir` (the page's memory file system, which holds
    // only their lengths) are fetched from the page's res/ folder.
    WebAudio(Runtime& runtime, std::string resourceDir);
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    SoundId load(const std::string& path) override;
    SoundId loadLater(const std::string& path) override;
    void prefetch(SoundId sound) override;
    double lengthMs(SoundId sound) const override { return timing_.lengthMs(sound); }

    int channelCount() const override { return timing_.channelCount(); }
    void reserveChannels(int n) override { timing_.reserveChannels(n); }
    int findFreeChannel() const override { return timing_.findFreeChannel(); }
    bool isPlaying(int channel) const override { return timing_.isPlaying(channel); }

    PlayHandle play(SoundId sound, const PlayOptions& options) override;
    void stop(int channel) override;

    void setVolume(int channel, float volume) override;
    float volume(int channel) const override { return timing_.volume(channel); }

private:
    // The page's address of a sound file (empty: not one of the page's).
    std::string urlOf(const std::string& path) const;
    void name(SoundId sound, const std::string& path);

    headless::HeadlessAudio timing_;
    std::string resourceDir_;
};

}  // namespace eng::web
