// The SDL_mixer audio device. Channel n of the game is mixer channel n - 1.
//
// A pitched or cut play gets its own copy of the sound, rendered when it
// starts: resampled for the pitch and, for a cut, holding every repeat up to
// the cut with the fade-out already applied. The cut and the fade therefore
// land on the exact sample, whatever the frame rate or the mixer's buffer,
// and the mixer simply sees a sound that runs out. The copy is freed when the
// play's notice arrives on the event thread, when the mixer is done with it.
//
// Notices: SDL_mixer calls its finished-callback on its own thread (or inside
// Mix_HaltChannel on ours), always under its lock, and for every play exactly
// once, in the order the plays started on that channel. The callback cannot
// tell which play ended (the channel may already hold the next one when it
// runs), so it only queues "channel c ended" through Runtime::post, and each
// channel keeps its plays oldest first: a notice belongs to the oldest play
// still waiting on its channel, so it reaches that play's onComplete with
// that play's id, however quickly the channel was restarted.
#include "engine/backends/sdl/sdl_audio.h"

#include <SDL.h>
#include <malloc.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace eng::sdl {

namespace {

constexpr int kRate = 44100;
constexpr int kOutChannels = 2;
constexpr int kBufferFrames = 512;  // about 12 ms: effects follow the touch closely

// The device that owns the mixer's finished-callback. Written only while the
// callback is unset, and SDL_mixer sets the callback under its lock.
std::atomic<SdlAudio*> gDevice{nullptr};
// Raised while this thread halts channels: a callback that runs inside the
// halt reports a stopped play, one on the mixer's thread a play that ran out.
thread_local int tHalting = 0;

int mixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

}  // namespace

bool openMixer(bool silent, std::string& error) {
    // The dummy driver is forced only for this start of the audio system; a
    // running one (a real device) serves decoding just as well.
    bool forceDummy = silent && !SDL_WasInit(SDL_INIT_AUDIO);
    if (forceDummy) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (forceDummy) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (started != 0) {
        error = std::string("cannot start the audio system: ") + SDL_GetError();
        return false;
    }
    // No changes allowed: SDL converts for the card, so decoded sounds and
    // rendered plays are always 16-bit stereo at 44100 Hz.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kOutChannels, kBufferFrames, nullptr, 0) != 0) {
        error = std::string("cannot open the audio device: ") + Mix_GetError();
        // The audio system stays up until SDL_Quit: stopping it here waits
        // for the driver's device watcher (ALSA's wakes every 100 ms), and
        // on a machine without a sound card that wait came before the first
        // frame.
        return false;
    }
    return true;
}

void closeMixer() {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double chunkLengthMs(const Mix_Chunk& chunk) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&rate, &format, &channels) || rate <= 0) return 0;
    double frameBytes = SDL_AUDIO_BITSIZE(format) / 8.0 * channels;
    return chunk.alen / frameBytes * 1000.0 / rate;
}

namespace {

// The decoded size in bytes of the mixer's format, as chunkLengthMs reads it.
double bytesToMs(double bytes) { return bytes / (SDL_AUDIO_BITSIZE(AUDIO_S16SYS) / 8.0 * kOutChannels) * 1000.0 / kRate; }

// A plain MP3 file: one SDL_mixer hands to mpg123 whole, without tags to cut
// off first (ID3 before the first frame, ID3v1, APE or Lyrics3 at the end),
// at the mixer's rate. mpg123 then decodes it here as it does for the mixer,
// its gapless trimming included.
bool isPlainMp3(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return false;
    unsigned char magic[12] = {};
    char tail[128] = {};
    const Sint64 size = SDL_RWsize(file);
    const bool plain = SDL_RWread(file, magic, 1, sizeof magic) == sizeof magic && magic[0] == 0xFF &&
                       (magic[1] & 0xE6) == 0xE2 && size >= 128 && SDL_RWseek(file, size - 128, RW_SEEK_SET) >= 0 &&
                       SDL_RWread(file, tail, 1, sizeof tail) == sizeof tail && std::memcmp(tail, "TAG", 3) != 0 &&
                       std::memcmp(tail + 96, "APETAGEX", 8) != 0 && std::memcmp(tail + 119, "LYRICS200", 9) != 0;
    SDL_RWclose(file);
    return plain;
}

// Decodes a plain MP3 file at the mixer's rate to 16-bit frames, handing
// `take(samples, frames)` each piece (with the file's own channels, of which
// `channels` is told first through `format`). False when mpg123 stumbles or
// the file is not at the mixer's rate: the mixer is then asked instead.
template <typename Format, typename Take>
bool readPlainMp3(const std::string& path, Format format, Take take) {
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    bool clean = mpg123_open(mh, path.c_str()) == MPG123_OK &&
                 mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK && rate == kRate &&
                 (channels == 1 || channels == 2) && mpg123_format_none(mh) == MPG123_OK &&
                 mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16) == MPG123_OK;
    if (clean) {
        const off_t expected = mpg123_length(mh);
        format(channels, expected > 0 ? static_cast<size_t>(expected) : 0);
        const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
        std::vector<int16_t> buf(kBufferFrames * kOutChannels);
        for (;;) {
            size_t done = 0;
            int r = mpg123_read(mh, reinterpret_cast<unsigned char*>(buf.data()), buf.size() * sizeof(int16_t), &done);
            if (done % frameBytes != 0) {
                clean = false;
                break;
            }
            if (done > 0) take(buf.data(), done / frameBytes);
            if (r == MPG123_DONE) break;
            if (r != MPG123_OK) {
                clean = false;
                break;
            }
        }
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return clean;
}
template <typename Take>
bool readPlainMp3(const std::string& path, Take take) {
    return readPlainMp3(path, [](int, size_t) {}, take);
}

// A plain MP3 decoded straight into a chunk of the mixer's format, one
// buffer of the sound's own size (the mixer's loader gathers pieces first
// and then copies them into a second buffer). Null with `handled` false when
// the mixer must decode it after all.
Mix_Chunk* decodeMp3(const std::string& path, std::string& why, bool& handled) {
    handled = false;
    Uint8* pcm = nullptr;
    size_t bytes = 0, capacity = 0;
    int channels = 0;
    bool roomy = true;
    auto grow = [&](size_t need) {
        if (need <= capacity) return true;
        size_t more = std::max(need, capacity + capacity / 2);
        auto* bigger = static_cast<Uint8*>(SDL_realloc(pcm, more));
        if (!bigger) return roomy = false;
        pcm = bigger;
        capacity = more;
        return true;
    };
    const bool read = readPlainMp3(
        path,
        [&](int c, size_t expectedFrames) {
            channels = c;
            grow(expectedFrames * static_cast<size_t>(c) * sizeof(int16_t));
        },
        [&](const int16_t* samples, size_t frames) {
            const size_t in = frames * static_cast<size_t>(channels) * sizeof(int16_t);
            if (!roomy || !grow(bytes + in)) return;
            std::memcpy(pcm + bytes, samples, in);
            bytes += in;
        });
    if (!read || !roomy) {
        SDL_free(pcm);
        return nullptr;
    }
    handled = true;
    if (bytes == 0) {
        SDL_free(pcm);
        why = "no sound in it";
        return nullptr;
    }
    if (channels != kOutChannels) {
        // SDL's own channel conversion, in place, as the mixer's stream does
        // it (through floats: the buffer holds len_mult times the input).
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(channels), kRate, AUDIO_S16SYS, kOutChannels,
                              kRate) <= 0 ||
            !grow(static_cast<size_t>(cvt.len_mult) * bytes)) {
            SDL_free(pcm);
            handled = false;
            return nullptr;
        }
        cvt.buf = pcm;
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) < 0) {
            SDL_free(pcm);
            handled = false;
            return nullptr;
        }
        bytes = static_cast<size_t>(cvt.len_cvt);
    }
    if (bytes < capacity)
        if (auto* fitted = static_cast<Uint8*>(SDL_realloc(pcm, bytes))) pcm = fitted;
    // As Mix_LoadWAV_RW makes it: Mix_FreeChunk frees both with SDL_free.
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!chunk) {
        SDL_free(pcm);
        handled = false;
        return nullptr;
    }
    chunk->allocated = 1;
    chunk->abuf = pcm;
    chunk->alen = static_cast<Uint32>(bytes);
    chunk->volume = MIX_MAX_VOLUME;
    return chunk;
}

SoundMeasure measured(uint64_t bytes) {
    SoundMeasure m;
    if (bytes == 0) {
        m.result = SoundMeasure::Result::Failed;
        m.why = "no sound in it";  // as decodeSound says
    } else {
        m.result = SoundMeasure::Result::Length;
        m.ms = bytesToMs(static_cast<double>(bytes));
    }
    return m;
}

// SDL_mixer loads a WAV file with SDL_LoadWAV_RW and converts it with an
// SDL_AudioCVT to its own format, on the whole frames of the file.
SoundMeasure measureWav(SDL_RWops* file) {
    SoundMeasure m;
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(file, 1, &spec, &buf, &len)) {
        m.result = SoundMeasure::Result::Failed;
        m.why = SDL_GetError();
        return m;
    }
    uint64_t bytes = len;
    if (spec.format != AUDIO_S16SYS || spec.channels != kOutChannels || spec.freq != kRate) {
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, kOutChannels, kRate) < 0) {
            SDL_FreeWAV(buf);
            return m;  // the mixer's own words for it
        }
        const Uint32 sampleSize = ((spec.format & 0xFF) / 8) * spec.channels;
        cvt.len = static_cast<int>(len & ~(sampleSize - 1));
        std::vector<Uint8> work(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult));
        std::memcpy(work.data(), buf, static_cast<size_t>(cvt.len));
        cvt.buf = work.data();
        if (SDL_ConvertAudio(&cvt) < 0) {
            SDL_FreeWAV(buf);
            return m;
        }
        bytes = static_cast<uint64_t>(cvt.len_cvt);
    }
    SDL_FreeWAV(buf);
    return measured(bytes);
}

// Counts the frames mpg123 gives a plain MP3 file (see PlainMp3): at the
// mixer's rate the mixer's conversion keeps every frame, whatever the
// channels and sample format, so the count is the chunk's.
SoundMeasure measureMp3(const std::string& path) {
    uint64_t frames = 0;
    if (!readPlainMp3(path, [&](const int16_t*, size_t n) { frames += n; })) return {};
    return measured(frames * sizeof(int16_t) * kOutChannels);
}

}  // namespace

bool plainMp3(const std::string& path) { return isPlainMp3(path); }

Mix_Chunk* decodePlainMp3(const std::string& path, std::string& why, bool& handled) {
    return decodeMp3(path, why, handled);
}

std::unique_ptr<Mp3Loop> Mp3Loop::open(const std::string& path) {
    if (!isPlainMp3(path)) return nullptr;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(mh, path.c_str()) != MPG123_OK || mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK ||
        rate != kRate || channels != kOutChannels || mpg123_format_none(mh) != MPG123_OK ||
        mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        mpg123_close(mh);
        mpg123_delete(mh);
        return nullptr;
    }
    return std::unique_ptr<Mp3Loop>(new Mp3Loop(mh));
}

Mp3Loop::~Mp3Loop() {
    mpg123_close(mh_);
    mpg123_delete(mh_);
}

bool Mp3Loop::fill(int16_t* out, size_t frames) {
    auto* at = reinterpret_cast<unsigned char*>(out);
    size_t left = frames * kOutChannels * sizeof(int16_t);
    bool sinceStart = false;  // nothing came since the loop went back to its start
    while (left > 0 && !failed_) {
        size_t done = 0;
        int r = mpg123_read(mh_, at, left, &done);
        at += done;
        left -= done;
        if (done > 0) sinceStart = false;
        if (r == MPG123_DONE) {
            // Back to the first sample, which gapless decoding keeps exact.
            if (sinceStart || mpg123_seek(mh_, 0, SEEK_SET) < 0) failed_ = true;
            sinceStart = true;
        } else if (r != MPG123_OK) {
            failed_ = true;
        }
    }
    std::memset(at, 0, left);
    return !failed_;
}

Mix_Chunk* decodeSound(const std::string& path, std::string& why) {
    if (isPlainMp3(path)) {
        bool handled = false;
        Mix_Chunk* chunk = decodeMp3(path, why, handled);
        if (handled) return chunk;
    }
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) {
        why = SDL_GetError();
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 1);
    // The loader gathers a sound in pieces before it joins them; the pieces'
    // pages go back rather than stay with the process.
    malloc_trim(0);
    if (!chunk) {
        why = Mix_GetError();
        return nullptr;
    }
    // The mixer never reports the end of an empty chunk.
    if (chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        why = "no sound in it";
        return nullptr;
    }
    return chunk;
}

SoundMeasure measureSound(const std::string& path) {
    SoundMeasure m;
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) {
        m.result = SoundMeasure::Result::Failed;
        m.why = SDL_GetError();
        return m;
    }
    // The mixer tells the formats apart by their first bytes.
    unsigned char magic[12] = {};
    const size_t got = SDL_RWread(file, magic, 1, sizeof magic);
    SDL_RWseek(file, 0, RW_SEEK_SET);
    if (got >= 4 && (std::memcmp(magic, "WAVE", 4) == 0 || std::memcmp(magic, "RIFF", 4) == 0))
        return measureWav(file);
    SDL_RWclose(file);
    return isPlainMp3(path) ? measureMp3(path) : m;
}

std::vector<int16_t> renderPlay(const int16_t* samples, size_t frames, int channels, float pitch, int loops,
                                size_t cutFrames, size_t fadeFrames) {
    std::vector<int16_t> out;
    if (frames == 0 || channels <= 0 || !(pitch > 0)) return out;
    const size_t c = static_cast<size_t>(channels);
    // Output frame i reads the source at i * pitch; the last one read is the
    // last source frame or just before it.
    const size_t pass = static_cast<size_t>(std::floor(static_cast<double>(frames - 1) / pitch)) + 1;
    size_t total = pass;
    if (cutFrames > 0) {
        total = cutFrames;
        if (loops >= 0) total = std::min(total, pass * (static_cast<size_t>(loops) + 1));
    }
    out.resize(total * c);

    const size_t first = std::min(pass, total);
    for (size_t i = 0; i < first; ++i) {
        double x = static_cast<double>(i) * pitch;
        size_t i0 = std::min(static_cast<size_t>(x), frames - 1);
        size_t i1 = std::min(i0 + 1, frames - 1);
        double f = x - static_cast<double>(i0);
        for (size_t k = 0; k < c; ++k) {
            double v = samples[i0 * c + k] * (1 - f) + samples[i1 * c + k] * f;
            out[i * c + k] = static_cast<int16_t>(std::lround(v));
        }
    }
    for (size_t at = first; at < total; at += pass) {
        size_t n = std::min(pass, total - at);
        std::memcpy(&out[at * c], &out[0], n * c * sizeof(int16_t));
    }

    if (cutFrames > 0 && fadeFrames > 0) {
        fadeFrames = std::min(fadeFrames, cutFrames);
        for (size_t i = cutFrames - fadeFrames; i < total; ++i) {
            double gain = static_cast<double>(cutFrames - i) / static_cast<double>(fadeFrames);
            for (size_t k = 0; k < c; ++k)
                out[i * c + k] = static_cast<int16_t>(std::lround(out[i * c + k] * gain));
        }
    }
    return out;
}

SdlAudio::SdlAudio(Runtime& runtime) : runtime_(runtime) {
    volumes_.fill(1);
    if (gDevice.load()) {
        error_ = "another audio device already has the mixer";
        return;
    }
    if (!openMixer(false, error_)) return;
    open_ = true;
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(0);
    // The mixer's volumes outlive a close; start from what this device reports.
    Mix_Volume(-1, MIX_MAX_VOLUME);
    Mix_MasterVolume(MIX_MAX_VOLUME);
    gDevice = this;
    Mix_ChannelFinished(&SdlAudio::onChannelFinished);
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    if (decoder_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(soundsLock_);
            stopping_ = true;
        }
        decoded_.notify_all();
        decoder_.join();
    }
    // Plays still running at the end get no notice: the game is going too.
    Mix_ChannelFinished(nullptr);
    gDevice = nullptr;
    Mix_HaltChannel(-1);
    for (auto& q : plays_) q.clear();
    for (auto& s : sounds_)
        if (s->chunk) Mix_FreeChunk(s->chunk);
    closeMixer();
}

void SdlAudio::decode(Sound& s) const {
    std::string why;
    Mix_Chunk* chunk = nullptr;
    {
        std::lock_guard<std::mutex> one(decoderLock_);
        chunk = decodeSound(s.path, why);
    }
    if (!chunk) std::fprintf(stderr, "sound %s: %s\n", s.path.c_str(), why.c_str());
    {
        std::lock_guard<std::mutex> hold(soundsLock_);
        s.chunk = chunk;
        s.lengthMs = chunk ? chunkLengthMs(*chunk) : 0;
        s.state = chunk ? Sound::State::Ready : Sound::State::Failed;
    }
    decoded_.notify_all();
}

SoundId SdlAudio::load(const std::string& path) {
    if (!open_) {
        std::fprintf(stderr, "sound %s: %s\n", path.c_str(), error_.c_str());
        return {};
    }
    auto s = std::make_unique<Sound>();
    s->path = path;
    s->state = Sound::State::Decoding;
    decode(*s);
    if (s->state != Sound::State::Ready) return {};
    std::lock_guard<std::mutex> hold(soundsLock_);
    sounds_.push_back(std::move(s));
    return SoundId{static_cast<int>(sounds_.size()) - 1};
}

SoundId SdlAudio::loadLater(const std::string& path) {
    if (!open_) return load(path);
    auto s = std::make_unique<Sound>();
    s->path = path;
    std::lock_guard<std::mutex> hold(soundsLock_);
    sounds_.push_back(std::move(s));
    return SoundId{static_cast<int>(sounds_.size()) - 1};
}

void SdlAudio::prefetch(SoundId sound) {
    {
        std::lock_guard<std::mutex> hold(soundsLock_);
        if (!open_ || !sound.valid() || sound.index >= static_cast<int>(sounds_.size()) ||
            sounds_[sound.index]->state != Sound::State::Waiting)
            return;
        ahead_.push_back(sound.index);
        if (!decoder_.joinable()) decoder_ = std::thread([this] { decodeAhead(); });
    }
    decoded_.notify_all();
}

void SdlAudio::decodeAhead() {
    std::unique_lock<std::mutex> hold(soundsLock_);
    for (;;) {
        decoded_.wait(hold, [this] { return stopping_ || !ahead_.empty(); });
        if (stopping_) return;
        Sound& s = *sounds_[ahead_.front()];
        ahead_.pop_front();
        // A first play may have come first and decoded it already.
        if (s.state != Sound::State::Waiting) continue;
        s.state = Sound::State::Decoding;
        hold.unlock();
        decode(s);
        hold.lock();
    }
}

const SdlAudio::Sound* SdlAudio::ready(SoundId sound) const {
    std::unique_lock<std::mutex> hold(soundsLock_);
    if (!sound.valid() || sound.index >= static_cast<int>(sounds_.size())) return nullptr;
    Sound& s = *sounds_[sound.index];
    if (s.state == Sound::State::Waiting) {
        s.state = Sound::State::Decoding;
        hold.unlock();
        decode(s);
        hold.lock();
    }
    // Being decoded on the decoding thread: it is nearly there.
    decoded_.wait(hold, [&] { return s.state != Sound::State::Decoding; });
    return s.state == Sound::State::Ready ? &s : nullptr;
}

double SdlAudio::lengthMs(SoundId sound) const {
    const Sound* s = ready(sound);
    return s ? s->lengthMs : 0;
}

size_t SdlAudio::decodedSounds() const {
    std::lock_guard<std::mutex> hold(soundsLock_);
    size_t n = 0;
    for (const auto& s : sounds_) n += s->state == Sound::State::Ready ? 1 : 0;
    return n;
}

void SdlAudio::reserveChannels(int n) {
    reserved_ = std::clamp(n, 0, kChannels);
    if (open_) Mix_ReserveChannels(reserved_);
}

int SdlAudio::findFreeChannel() const {
    for (int c = reserved_ + 1; c <= kChannels; ++c)
        if (!isPlaying(c)) return c;
    return 0;
}

bool SdlAudio::isPlaying(int channel) const {
    return open_ && channel >= 1 && channel <= kChannels && Mix_Playing(channel - 1) != 0;
}

std::string SdlAudio::undecodedPath(SoundId sound) const {
    std::lock_guard<std::mutex> hold(soundsLock_);
    if (!sound.valid() || sound.index >= static_cast<int>(sounds_.size())) return {};
    const Sound& s = *sounds_[sound.index];
    return s.state == Sound::State::Waiting ? s.path : std::string{};
}

void SdlAudio::streamEffect(int, void* stream, int len, void* loop) {
    static_cast<Mp3Loop*>(loop)->fill(static_cast<int16_t*>(stream),
                                      static_cast<size_t>(len) / (kOutChannels * sizeof(int16_t)));
}

void SdlAudio::streamDone(int, void* loop) { delete static_cast<Mp3Loop*>(loop); }

PlayHandle SdlAudio::play(SoundId sound, const PlayOptions& options) {
    if (!open_) return {};
    const float pitch = playPitch(options.pitch);
    const int loops = options.loops < 0 ? -1 : options.loops;
    const bool timed = options.duration > 0 && std::isfinite(options.duration);

    // An endless play at the sound's own pitch of a sound not yet decoded
    // streams from its file, if it is a stereo MP3 of the plain kind.
    if (pitch == 1 && loops < 0 && !timed) {
        const std::string path = undecodedPath(sound);
        const int channel = options.channel == 0 ? findFreeChannel() : options.channel;
        if (!path.empty() && channel >= 1 && channel <= kChannels)
            if (std::unique_ptr<Mp3Loop> loop = Mp3Loop::open(path)) {
                // The carrier's own samples are never heard.
                static int16_t silence[kBufferFrames * 8 * kOutChannels] = {};
                static Mix_Chunk carrier{0, reinterpret_cast<Uint8*>(silence), sizeof silence, MIX_MAX_VOLUME};
                if (Mix_Playing(channel - 1)) halt(channel);
                Mp3Loop* own = loop.release();
                if (!Mix_RegisterEffect(channel - 1, &SdlAudio::streamEffect, &SdlAudio::streamDone, own)) {
                    delete own;
                    return {};
                }
                if (Mix_PlayChannel(channel - 1, &carrier, -1) < 0) {
                    Mix_UnregisterAllEffects(channel - 1);  // which deletes the loop
                    return {};
                }
                Play p;
                p.id = nextPlay_++;
                p.onComplete = options.onComplete;
                PlayHandle handle{p.id};
                plays_[channel - 1].push_back(std::move(p));
                return handle;
            }
    }

    const Sound* found = ready(sound);
    if (!found) return {};
    if (pitch == 0) return {};
    const int channel = options.channel == 0 ? findFreeChannel() : options.channel;
    if (channel < 1 || channel > kChannels) return {};
    const Sound& snd = *found;

    // Whether the play is cut is decided on lengths in ms, the same way on
    // the headless device, so both report the same ends.
    const double inf = std::numeric_limits<double>::infinity();
    const double naturalMs = loops < 0 ? inf : snd.lengthMs / pitch * (loops + 1.0);
    if (timed && std::min(options.duration, naturalMs) > kMaxCutMs) return {};

    Play p;
    p.id = nextPlay_++;
    p.cut = timed && options.duration < naturalMs;
    p.onComplete = options.onComplete;
    Mix_Chunk* chunk = snd.chunk;
    int mixLoops = loops;
    if (pitch != 1 || timed) {
        size_t cutFrames = 0, fadeFrames = 0;
        if (timed) {
            cutFrames = std::max<size_t>(1, static_cast<size_t>(std::llround(options.duration * kRate / 1000)));
            double fade = std::clamp(std::isnan(options.fadeOut) ? 0.0 : options.fadeOut, 0.0, options.duration);
            fadeFrames = static_cast<size_t>(std::llround(fade * kRate / 1000));
            mixLoops = 0;  // the repeats are in the copy
        }
        p.rendered = std::make_unique<Rendered>();
        p.rendered->samples = renderPlay(reinterpret_cast<const int16_t*>(snd.chunk->abuf),
                                         snd.chunk->alen / (kOutChannels * sizeof(int16_t)), kOutChannels,
                                         pitch, loops, cutFrames, fadeFrames);
        Mix_Chunk& own = p.rendered->chunk;
        own.allocated = 0;
        own.abuf = reinterpret_cast<Uint8*>(p.rendered->samples.data());
        own.alen = static_cast<Uint32>(p.rendered->samples.size() * sizeof(int16_t));
        own.volume = snd.chunk->volume;
        chunk = &own;
    }

    // Replacing is a stop and a new start, so the old play's notice is queued
    // (as stopped) before the new play can end.
    if (Mix_Playing(channel - 1)) halt(channel);
    if (Mix_PlayChannel(channel - 1, chunk, mixLoops) < 0) return {};
    PlayHandle handle{p.id};
    plays_[channel - 1].push_back(std::move(p));
    return handle;
}

void SdlAudio::stop(int channel) {
    if (!open_ || channel < 0 || channel > kChannels) return;
    halt(channel);
}

void SdlAudio::halt(int channel) {
    ++tHalting;
    Mix_HaltChannel(channel == 0 ? -1 : channel - 1);
    --tHalting;
}

void SdlAudio::setVolume(int channel, float volume) {
    volume = clampVolume(volume);
    if (channel == 0) {
        master_ = volume;
        if (open_) Mix_MasterVolume(mixVolume(volume));
    } else if (channel >= 1 && channel <= kChannels) {
        volumes_[channel - 1] = volume;
        if (open_) Mix_Volume(channel - 1, mixVolume(volume));
    }
}

float SdlAudio::volume(int channel) const {
    if (channel == 0) return master_;
    return channel >= 1 && channel <= kChannels ? volumes_[channel - 1] : 0.0f;
}

size_t SdlAudio::renderedPlays() const {
    size_t n = 0;
    for (const auto& q : plays_)
        for (const auto& p : q) n += p.rendered ? 1 : 0;
    return n;
}

void SdlAudio::onChannelFinished(int mixChannel) {
    // Under the mixer's lock, maybe on its thread: queue, and touch nothing else.
    SdlAudio* self = gDevice.load();
    if (!self) return;
    bool stopped = tHalting > 0;
    std::weak_ptr<int> alive = self->alive_;
    self->runtime_.post([self, alive, channel = mixChannel + 1, stopped] {
        if (alive.lock()) self->delivered(channel, stopped);
    });
}

void SdlAudio::delivered(int channel, bool stopped) {
    if (channel < 1 || channel > kChannels || plays_[channel - 1].empty()) return;
    Play p = std::move(plays_[channel - 1].front());
    plays_[channel - 1].pop_front();
    // The mixer let go of the copy before it queued this notice.
    p.rendered.reset();
    if (p.onComplete) p.onComplete(PlayEnded{PlayHandle{p.id}, channel, !stopped && !p.cut});
}

}  // namespace eng::sdl
