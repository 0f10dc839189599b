// How the headless device learns a sound's length on the desktop: through
// mpg123 or SDL's WAV loader, else SDL_mixer itself on SDL's dummy driver.
#include "engine/backends/headless/headless_audio.h"
#include "engine/backends/sdl/sdl_audio.h"

namespace eng::headless {

bool HeadlessAudio::measureFile(const std::string& path, double& ms, std::string& why) const {
    sdl::SoundMeasure m = sdl::measureSound(path);
    if (m.result == sdl::SoundMeasure::Result::MixerOnly) {
        if (mixer_ == Mixer::Closed) mixer_ = sdl::openMixer(true, mixerError_) ? Mixer::Open : Mixer::Failed;
        m.why = mixerError_;
        Mix_Chunk* chunk = mixer_ == Mixer::Open ? sdl::decodeSound(path, m.why) : nullptr;
        if (chunk) {
            m.result = sdl::SoundMeasure::Result::Length;
            m.ms = sdl::chunkLengthMs(*chunk);
            Mix_FreeChunk(chunk);  // only the length is kept
        }
    }
    if (m.result != sdl::SoundMeasure::Result::Length) {
        why = m.why;
        return false;
    }
    ms = m.ms;
    return true;
}

void HeadlessAudio::closeMeasurer() {
    if (mixer_ == Mixer::Open) sdl::closeMixer();
}

}  // namespace eng::headless
