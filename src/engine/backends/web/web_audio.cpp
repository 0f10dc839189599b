// The page's audio device: the headless device keeps time, the page's Web
// Audio side (FQAudio in web_page.js, through web_library.js) sounds it.
#include "engine/backends/web/web_audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
void fq_web_audio_sound(int sound, const char* url);
void fq_web_audio_fetch(int sound);
void fq_web_audio_play(int channel, int sound, double pitch, int loop, double endMs, double fadeMs, double lengthMs);
void fq_web_audio_stop(int channel);
void fq_web_audio_volume(int channel, double volume);
void fq_web_audio_close();
}

namespace eng::web {

WebAudio::WebAudio(Runtime& runtime, std::string resourceDir)
    : timing_(runtime), resourceDir_(std::move(resourceDir)) {}

WebAudio::~WebAudio() { fq_web_audio_close(); }

std::string WebAudio::urlOf(const std::string& path) const {
    const std::string prefix = resourceDir_ + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return {};
    return "res/" + path.substr(prefix.size());
}

void WebAudio::name(SoundId sound, const std::string& path) {
    if (sound.valid()) fq_web_audio_sound(sound.index, urlOf(path).c_str());
}

SoundId WebAudio::load(const std::string& path) {
    SoundId id = timing_.load(path);
    name(id, path);
    // Decoded now, as far as a page can: its bytes are on their way.
    if (id.valid()) fq_web_audio_fetch(id.index);
    return id;
}

SoundId WebAudio::loadLater(const std::string& path) {
    SoundId id = timing_.loadLater(path);
    name(id, path);
    return id;
}

void WebAudio::prefetch(SoundId sound) {
    if (sound.valid()) fq_web_audio_fetch(sound.index);
}

PlayHandle WebAudio::play(SoundId sound, const PlayOptions& options) {
    // The channel the headless device is about to take: the asked one, or
    // the free one it finds the same way.
    const int channel = options.channel == 0 ? timing_.findFreeChannel() : options.channel;
    PlayHandle handle = timing_.play(sound, options);
    if (!handle) return handle;
    // What the headless device just decided, in the same terms: the play's
    // course on the game's clock, and whether a cut ends it.
    const float pitch = playPitch(options.pitch);
    const double length = timing_.lengthMs(sound);
    const double natural = options.loops < 0 ? std::numeric_limits<double>::infinity()
                                             : length / pitch * (options.loops + 1.0);
    const bool timed = options.duration > 0 && std::isfinite(options.duration);
    const bool cut = timed && options.duration < natural;
    const double fade =
        cut ? std::clamp(std::isnan(options.fadeOut) ? 0.0 : options.fadeOut, 0.0, options.duration) : 0.0;
    fq_web_audio_play(channel, sound.index, pitch, options.loops != 0, cut ? options.duration : natural, fade, length);
    return handle;
}

void WebAudio::stop(int channel) {
    timing_.stop(channel);
    if (channel >= 0 && channel <= timing_.channelCount()) fq_web_audio_stop(channel);
}

void WebAudio::setVolume(int channel, float volume) {
    timing_.setVolume(channel, volume);
    if (channel >= 0 && channel <= timing_.channelCount()) fq_web_audio_volume(channel, timing_.volume(channel));
}

}  // namespace eng::web
