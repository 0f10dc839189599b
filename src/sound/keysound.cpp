/*
 * Plays the game's sounds by file name, through ids that preloadDefaults must register before
 * anything can be heard. Effects share the free channels under a count kept in AppConfig, which
 * goes up at the start of a play and down in its end notice. Music, voice and clatter each stop
 * their own fixed channel and set its volume before they start. A play that starts is noted in one
 * list, which takePlayed hands over. The switch toggles change AppConfig, adjust the volume where
 * there is one, and save.
 */
#include "sound/keysound.h"

#include "sound/voice.h"

namespace game {

namespace {
constexpr float kMusicVolume = 0.2f;
}

KeySound::KeySound(eng::Runtime& rt, eng::Audio& audio, GameConfig& gameconfig, std::string resourceDir)
    : rt_(rt), audio_(audio), gameconfig_(gameconfig), resourceDir_(std::move(resourceDir)) {}

const std::vector<std::string>& KeySound::soundFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> f = {"ambience2.mp3", "levelintro.mp3", "drop.mp3",     "vacuum.mp3",  "match.mp3",
                                      "newpowerup.mp3", "flush.mp3",     "swap.mp3",     "jelly.mp3",   "wrapper.mp3",
                                      "ingbounce.mp3",  "select.mp3",    "endlevel.mp3", "coin.mp3",    "chaching.mp3",
                                      "plank.mp3",      "gameover.mp3",  "netout2.mp3",  "bell.mp3",    "bonus.mp3",
                                      "drums.mp3"};
        const char* stems[] = {"balloonparty", "cheermeup", "darlin",   "letsblow",  "skyballoons", "flyfly",
                               "hephep",       "lovelyballoons", "skylimit", "goodjob", "nice",     "superb",
                               "dazzling",     "delightful", "magnifico", "wonderful", "splendid", "pikpak",
                               "bursting",     "oohpop",    "stinger",  "goodie",    "bygolly",     "bubble",
                               "scrabble",     "reshuffle"};
        for (const char* s : stems) f.push_back(std::string(s) + ".mp3");
        return f;
    }();
    return files;
}

void KeySound::preloadDefaults() {
    for (const auto& f : soundFiles()) sounds_[f] = audio_.loadLater(resourceDir_ + "/" + f);
    // The splash's clatter comes two seconds in; every other sound is short
    // enough to decode at its first play, and the music loop streams from
    // its file where the device can.
    audio_.prefetch(sounds_["scrabble.mp3"]);
    audio_.reserveChannels(2);
}

// A name that was not registered gives an empty id, and the lookup adds nothing to the map.
eng::SoundId KeySound::sound(const std::string& file) const {
    auto it = sounds_.find(file);
    return it == sounds_.end() ? eng::SoundId{} : it->second;
}

eng::PlayHandle KeySound::playOn(int channel, const std::string& file, eng::PlayOptions options) {
    options.channel = channel;
    return audio_.play(sound(file), options);
}

void KeySound::effect(const char* operation, const char* file, bool randomPitch) {
    AppConfig& cfg = gameconfig_.getAppConfig();
    // With maxchannels at 8, an effect still starts when 8 are counted, making 9; the next is
    // turned away.
    if (cfg.numchannels > cfg.maxchannels) return;
    int channel = audio_.findFreeChannel();
    if (channel == 0) return;
    eng::PlayOptions opt;
    // A draw of 80 gives (80 + 100) / 180 = 1.0, the normal pitch; 160 gives about 1.44.
    opt.pitch = randomPitch ? (rt_.random().random(160) + 100) / 180.0f : 1.0f;
    // The notice carries the epoch its play started in, so it can tell whether the counter has
    // been reset since.
    uint64_t epoch = countEpoch_;
    opt.onComplete = [this, epoch, life = std::weak_ptr<char>(life_)](const eng::PlayEnded&) {
        // Checked before any member is touched, since `this` may no longer exist when the notice
        // comes.
        if (life.expired()) return;
        AppConfig& c = gameconfig_.getAppConfig();
        if (epoch == countEpoch_ && c.numchannels > 0) c.numchannels -= 1;
    };
    // Counted before the play, so that even an immediate end notice finds its effect in the count.
    cfg.numchannels += 1;
    if (!playOn(channel, file, opt)) {
        cfg.numchannels -= 1;  // nothing plays, so nothing will end
        return;
    }
    played_.push_back(operation);
}

void KeySound::resetEffectCount() {
    // Say three effects play, a reset follows and two new ones start: the count is 2, and stays 2
    // as the old three end, because their epoch no longer matches.
    ++countEpoch_;
    gameconfig_.getAppConfig().numchannels = 0;
}

void KeySound::ambience() {
    audio_.stop(kMusicChannel);
    audio_.setVolume(kMusicChannel, kMusicVolume);
    eng::PlayOptions opt;
    opt.loops = -1;
    if (playOn(kMusicChannel, "ambience2.mp3", opt)) played_.push_back("ambience");
}

void KeySound::ambienceOn() { audio_.setVolume(kMusicChannel, kMusicVolume); }
void KeySound::ambienceOff() { audio_.setVolume(kMusicChannel, 0); }

void KeySound::checksound() {
    const AppConfig& cfg = gameconfig_.getAppConfig();
    // Channel 0 stands for the master volume. Testing isOff lets an unknown stored text sound as
    // on.
    audio_.setVolume(0, cfg.soundstate.isOff() ? 0 : 1);
    if (cfg.musicstate.isOff())
        ambienceOff();
    else
        ambienceOn();
}

Switch KeySound::mute() {
    AppConfig& cfg = gameconfig_.getAppConfig();
    // A flipped switch is either on or off, never unknown, so the isOn test below is enough.
    cfg.soundstate = cfg.soundstate.flipped();
    audio_.setVolume(0, cfg.soundstate.isOn() ? 1 : 0);
    gameconfig_.saveSettings();
    return cfg.soundstate;
}

Switch KeySound::muteMusic() {
    AppConfig& cfg = gameconfig_.getAppConfig();
    cfg.musicstate = cfg.musicstate.flipped();
    if (cfg.musicstate.isOn())
        ambienceOn();
    else
        ambienceOff();
    gameconfig_.saveSettings();
    return cfg.musicstate;
}

// No volume changes here; the new value is only stored for whoever reads bannerstate.
Switch KeySound::bannermute() {
    AppConfig& cfg = gameconfig_.getAppConfig();
    cfg.bannerstate = cfg.bannerstate.flipped();
    gameconfig_.saveSettings();
    return cfg.bannerstate;
}

void KeySound::scrabble() {
    audio_.stop(kScrabbleChannel);
    // laglag leaves this channel at half volume, so full volume is set again for each play.
    audio_.setVolume(kScrabbleChannel, 1);
    if (playOn(kScrabbleChannel, "scrabble.mp3", {})) played_.push_back("scrabble");
}

void KeySound::laglag() {
    audio_.stop(kScrabbleChannel);
    audio_.setVolume(kScrabbleChannel, 0.5f);
    eng::PlayOptions opt;
    opt.duration = 1000;
    opt.fadeOut = 900;
    if (playOn(kScrabbleChannel, "scrabble.mp3", opt)) played_.push_back("laglag");
}

void KeySound::clip(const std::string& stem) {
    // Tested before the stop, so an unknown stem leaves the clip now playing alone.
    if (!isClip(stem)) return;
    audio_.stop(kVoiceChannel);
    audio_.setVolume(kVoiceChannel, 1);
    if (playOn(kVoiceChannel, stem + ".mp3", {})) played_.push_back(stem);
}

void KeySound::dovoiceintro() {
    const Phrase& phrase = drawPhrase(introPhrases(), rt_.random());
    uint64_t id = nextIntro_++;
    // Keyed by a fresh id, so greetings that overlap each keep their own group and tweens. A
    // std::map reference stays valid while other entries come and go.
    IntroBanner& b = intros_.emplace(id, IntroBanner{rt_.stage().newGroup(), eng::TweenList(rt_.tweens())}).first->second;
    // The banner's tweens live in the banner's own list, which goes with
    // this module: the completion below can never outlive it.
    runCaptionBanner(rt_, gameconfig_, b.group, phrase.caption, kIntroBanner, b.tweens, [this, id] {
        auto it = intros_.find(id);
        if (it == intros_.end()) return;
        // Each greeting lives in a group of its own; it goes when it is done.
        gameconfig_.groupClean(it->second.group);
        it->second.group->removeSelf();
        // Moved into a local before the entry is erased, so the tween list lasts until cancelAll
        // has run on it.
        auto finished = std::move(it->second);
        intros_.erase(it);
        finished.tweens.cancelAll();
    });
    clip(phrase.clip);
}

std::vector<std::string> KeySound::takePlayed() {
    std::vector<std::string> out;
    out.swap(played_);
    return out;
}

}  // namespace game
