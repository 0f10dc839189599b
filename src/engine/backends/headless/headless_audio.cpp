// The headless audio device: plays are only end times on the engine clock.
// A play ends in the first frame whose time has reached its end (or at any
// call made later), and its notice is posted, so the game receives it at the
// start of the following frame, as from the mixer's thread on a real device.
#include "engine/backends/headless/headless_audio.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>

namespace eng::headless {

namespace {
// Frame times are sums of 1000/60; a play due "now" must not wait a frame
// for a rounding error.
constexpr double kEpsilonMs = 1e-6;

// The lengths measured in this process, by file, with the size and time of
// change the file had: a file is decoded once however many devices ask for
// it (a tool or a test that plays many games in one process, or forks them
// from one), and again once it has changed (another file, size or time). Only lengths are kept; a file
// that cannot be measured is tried again, and says why again.
struct Stamp {
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t changedNs = -1;
    bool operator==(const Stamp&) const = default;
};
struct Measured {
    Stamp stamp;
    double ms = 0;
};
std::mutex gMeasuredMutex;
std::map<std::string, Measured> gMeasured;

bool stampOf(const std::string& path, Stamp& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out.inode = static_cast<uint64_t>(st.st_ino);
    out.size = static_cast<int64_t>(st.st_size);
    out.changedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}
}  // namespace

HeadlessAudio::HeadlessAudio(Runtime& runtime) : runtime_(runtime) {
    volumes_.fill(1);
    frameListener_ = runtime_.addFrameListener([this](double) { settle(); });
}

HeadlessAudio::~HeadlessAudio() {
    runtime_.removeFrameListener(frameListener_);
    closeMeasurer();
}

bool HeadlessAudio::measure(Sound& sound) const {
    if (sound.measured) return sound.lengthMs > 0;
    sound.measured = true;
    Stamp stamp;
    bool stamped = stampOf(sound.path, stamp);
    if (stamped) {
        std::lock_guard<std::mutex> lock(gMeasuredMutex);
        auto it = gMeasured.find(sound.path);
        if (it != gMeasured.end() && it->second.stamp == stamp) {
            sound.lengthMs = it->second.ms;
            return true;
        }
    }
    double ms = 0;
    std::string why;
    if (!measureFile(sound.path, ms, why)) {
        std::fprintf(stderr, "sound %s: %s\n", sound.path.c_str(), why.c_str());
        return false;
    }
    sound.lengthMs = ms;
    if (stamped && ms > 0) {
        std::lock_guard<std::mutex> lock(gMeasuredMutex);
        gMeasured[sound.path] = {stamp, ms};
    }
    return true;
}

SoundId HeadlessAudio::load(const std::string& path) {
    Sound sound{path};
    if (!measure(sound)) return {};
    sounds_.push_back(std::move(sound));
    return SoundId{static_cast<int>(sounds_.size()) - 1};
}

SoundId HeadlessAudio::loadLater(const std::string& path) {
    sounds_.push_back(Sound{path});
    return SoundId{static_cast<int>(sounds_.size()) - 1};
}

const HeadlessAudio::Sound* HeadlessAudio::find(SoundId sound) const {
    if (!sound.valid() || sound.index >= static_cast<int>(sounds_.size())) return nullptr;
    Sound& s = sounds_[sound.index];
    return measure(s) ? &s : nullptr;
}

double HeadlessAudio::lengthMs(SoundId sound) const {
    const Sound* s = find(sound);
    return s ? s->lengthMs : 0;
}

void HeadlessAudio::reserveChannels(int n) { reserved_ = std::clamp(n, 0, kChannels); }

int HeadlessAudio::findFreeChannel() const {
    for (int c = reserved_ + 1; c <= kChannels; ++c)
        if (!isPlaying(c)) return c;
    return 0;
}

bool HeadlessAudio::isPlaying(int channel) const {
    if (channel < 1 || channel > kChannels) return false;
    const Play& p = channels_[channel - 1];
    return p.id != 0 && p.endsAt > runtime_.now() + kEpsilonMs;
}

PlayHandle HeadlessAudio::play(SoundId sound, const PlayOptions& options) {
    settle();
    const Sound* snd = find(sound);
    if (!snd) return {};
    const float pitch = playPitch(options.pitch);
    if (pitch == 0) return {};
    const int channel = options.channel == 0 ? findFreeChannel() : options.channel;
    if (channel < 1 || channel > kChannels) return {};
    const int loops = options.loops < 0 ? -1 : options.loops;

    // The same rules as the SDL_mixer device, on lengths in ms.
    const double inf = std::numeric_limits<double>::infinity();
    const double naturalMs = loops < 0 ? inf : snd->lengthMs / pitch * (loops + 1.0);
    const bool timed = options.duration > 0 && std::isfinite(options.duration);
    if (timed && std::min(options.duration, naturalMs) > kMaxCutMs) return {};
    const bool cut = timed && options.duration < naturalMs;

    if (channels_[channel - 1].id != 0) end(channel, false);
    Play& p = channels_[channel - 1];
    p.id = nextPlay_++;
    p.endsAt = runtime_.now() + (cut ? options.duration : naturalMs);
    p.cut = cut;
    p.onComplete = options.onComplete;
    return PlayHandle{p.id};
}

void HeadlessAudio::stop(int channel) {
    settle();
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c)
            if (channels_[c - 1].id != 0) end(c, false);
    } else if (channel >= 1 && channel <= kChannels && channels_[channel - 1].id != 0) {
        end(channel, false);
    }
}

void HeadlessAudio::setVolume(int channel, float volume) {
    volume = clampVolume(volume);
    if (channel == 0) master_ = volume;
    else if (channel >= 1 && channel <= kChannels) volumes_[channel - 1] = volume;
}

float HeadlessAudio::volume(int channel) const {
    if (channel == 0) return master_;
    return channel >= 1 && channel <= kChannels ? volumes_[channel - 1] : 0.0f;
}

void HeadlessAudio::settle() {
    std::vector<int> due;
    for (int c = 1; c <= kChannels; ++c) {
        const Play& p = channels_[c - 1];
        if (p.id != 0 && p.endsAt <= runtime_.now() + kEpsilonMs) due.push_back(c);
    }
    std::stable_sort(due.begin(), due.end(),
                     [this](int a, int b) { return channels_[a - 1].endsAt < channels_[b - 1].endsAt; });
    for (int c : due) end(c, !channels_[c - 1].cut);
}

void HeadlessAudio::end(int channel, bool completed) {
    Play p = std::move(channels_[channel - 1]);
    channels_[channel - 1] = Play{};
    if (!p.onComplete) return;
    PlayEnded ended{PlayHandle{p.id}, channel, completed};
    std::weak_ptr<int> alive = alive_;
    runtime_.post([alive, fn = std::move(p.onComplete), ended] {
        if (alive.lock()) fn(ended);
    });
}

}  // namespace eng::headless
