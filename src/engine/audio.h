// The audio facility: sounds decoded whole, at load or when first needed,
// numbered channels (1 to channelCount()), a reservation that keeps the
// lowest channels out of the free-channel search, master and channel volume,
// looping, a play cut off after a time with a fade-out, a pitch factor per
// play, stop, and a notice when a play ends, whether it ran out or was
// stopped.
//
// End notices always reach the game on the event thread, at the start of a
// frame after the play ended (the SDL_mixer backend queues them from its
// audio thread through Runtime::post; the headless device ends plays on the
// virtual clock after the sound's length divided by its pitch).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace eng {

// A pitch factor must be > 0: a play asked with 0, a negative factor or NaN
// is refused (empty handle). Other factors are clamped to 0.25..4, two
// octaves either way: beyond that a sound is unrecognisable, and a slowed
// copy of a long sound would grow without bound.
inline constexpr float kMinPitch = 0.25f;
inline constexpr float kMaxPitch = 4.0f;
// The pitch a play is made at, or 0 when the play is refused.
inline float playPitch(float pitch) {
    if (!(pitch > 0)) return 0;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}
// A play cut off after a time is prepared whole when it starts (that is what
// makes its cut and fade land on the exact sample), so what it would play,
// the shorter of its duration and its own course, is limited to 10 minutes;
// a longer cut play is refused. Plays without a cut have no such limit.
inline constexpr double kMaxCutMs = 10 * 60 * 1000;
// Volumes are clamped to 0..1; NaN counts as silence.
inline float clampVolume(float volume) { return volume > 0 ? std::min(volume, 1.0f) : 0.0f; }

struct SoundId {
    int index = -1;
    bool valid() const { return index >= 0; }
};

struct PlayHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct PlayEnded {
    PlayHandle handle;
    int channel = 0;
    bool completed = false;  // true: ran to its end; false: stopped or cut off
};

struct PlayOptions {
    int channel = 0;        // 0: the first free unreserved channel
    int loops = 0;          // extra repeats; -1 for without end
    double duration = 0;    // ms; > 0 cuts the play off after this time
    double fadeOut = 0;     // ms; with duration: fade out over this time before the cut
    float pitch = 1;        // 1 plays the sound at its own pitch; 2 an octave up and twice as fast
    std::function<void(const PlayEnded&)> onComplete;
};

class Audio {
public:
    virtual ~Audio() = default;

    // Decodes a sound file whole. An invalid id (and one message naming the
    // file) when it is missing or cannot be decoded; playing it does nothing.
    virtual SoundId load(const std::string& path) = 0;
    // Names a sound file to be decoded when it is first needed (a play of it,
    // its length) or, after prefetch, ahead of that away from the event
    // thread. The id is valid at once; a file then found missing or
    // undecodable gives its one message, and plays of it do nothing, as for
    // a failed load. By default the file is loaded at once.
    virtual SoundId loadLater(const std::string& path) { return load(path); }
    // Asks for a sound named by loadLater to be decoded ahead of its first
    // play, where the device can do that away from the event thread.
    virtual void prefetch(SoundId) {}
    // The sound's own length in ms (0 for an invalid id).
    virtual double lengthMs(SoundId sound) const = 0;

    virtual int channelCount() const = 0;
    // Channels 1 to n are never handed out by findFreeChannel().
    virtual void reserveChannels(int n) = 0;
    // The lowest free unreserved channel, or 0 when every one is busy.
    virtual int findFreeChannel() const = 0;
    virtual bool isPlaying(int channel) const = 0;

    // Starts a play; an empty handle when nothing could be played (invalid
    // sound, bad or busy-beyond-use channel, a pitch that is not > 0). A play
    // on a busy channel stops what played there first (its notice says it
    // was stopped).
    virtual PlayHandle play(SoundId sound, const PlayOptions& options) = 0;
    // Stops the channel (0: every channel). Harmless on an idle channel.
    virtual void stop(int channel) = 0;

    // Volume from 0 to 1 of a channel, or of the whole (channel 0: master).
    virtual void setVolume(int channel, float volume) = 0;
    virtual float volume(int channel) const = 0;
};

}  // namespace eng
