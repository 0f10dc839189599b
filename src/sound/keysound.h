// keysound: every sound of the game. Names all sounds once (each is decoded
// when first played, the splash's clatter ahead of time), plays short
// effects on any free channel while counting how many play, runs the music
// loop on channel 1, speaks the voice clips on channel 2, and applies and
// toggles the player's three sound switches.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/runtime.h"
#include "shell/gameconfig.h"

namespace game {

class KeySound {
public:
    static constexpr int kMusicChannel = 1;
    static constexpr int kVoiceChannel = 2;
    static constexpr int kScrabbleChannel = 8;

    KeySound(eng::Runtime& rt, eng::Audio& audio, GameConfig& gameconfig, std::string resourceDir);

    // Every sound file, in load order.
    static const std::vector<std::string>& soundFiles();

    // Names every sound to the audio device, to be decoded when first played
    // (the splash's clatter ahead, off the event thread where the device
    // can), then keeps channels 1 and 2 for music and voice.
    void preloadDefaults();

    // Counted effects: each plays once on a free channel while fewer than
    // maxchannels + 1 effects play, at a random pitch unless said otherwise.
    void select() { effect("select", "select.mp3", true); }
    void plank() { effect("plank", "plank.mp3", true); }
    void swap() { effect("swap", "swap.mp3", true); }
    void match() { effect("match", "match.mp3", true); }
    void straightflush() { effect("straightflush", "flush.mp3", true); }
    void wrapper() { effect("wrapper", "wrapper.mp3", true); }
    void newpowerup() { effect("newpowerup", "newpowerup.mp3", true); }
    void vacuum() { effect("vacuum", "vacuum.mp3", true); }
    void jelly() { effect("jelly", "jelly.mp3", true); }
    void netout() { effect("netout", "netout2.mp3", true); }
    void bubble() { effect("bubble", "bubble.mp3", true); }
    void drop() { effect("drop", "drop.mp3", true); }
    void bonus() { effect("bonus", "bonus.mp3", true); }
    void levelintro() { effect("levelintro", "levelintro.mp3", true); }
    void endlevel() { effect("endlevel", "endlevel.mp3", true); }
    void stinger() { effect("stinger", "stinger.mp3", false); }
    void coin() { effect("coin", "coin.mp3", true); }
    void chaching() { effect("chaching", "chaching.mp3", true); }
    void gameover() { effect("gameover", "gameover.mp3", true); }

    // The music loop on channel 1, restarted at volume 0.2.
    void ambience();
    void ambienceOn();
    void ambienceOff();
    // Applies the switches: master volume, and the music channel.
    void checksound();
    // Toggles a switch, saves the settings and returns the new value.
    Switch mute();
    Switch muteMusic();
    Switch bannermute();
    // The letter tiles' clatter on channel 8: in full, or soft and cut short.
    void scrabble();
    void laglag();

    // A voice clip by its stem ("goodjob" ...) on channel 2, cutting off the
    // clip before it. Unknown stems play nothing.
    void clip(const std::string& stem);
    // Each spoken clip by its own name.
    void balloonparty() { clip("balloonparty"); }
    void cheermeup() { clip("cheermeup"); }
    void darlin() { clip("darlin"); }
    void letsblow() { clip("letsblow"); }
    void skyballoons() { clip("skyballoons"); }
    void goodie() { clip("goodie"); }
    void flyfly() { clip("flyfly"); }
    void hephep() { clip("hephep"); }
    void lovelyballoons() { clip("lovelyballoons"); }
    void skylimit() { clip("skylimit"); }
    void reshuffle() { clip("reshuffle"); }
    void goodjob() { clip("goodjob"); }
    void nice() { clip("nice"); }
    void superb() { clip("superb"); }
    void dazzling() { clip("dazzling"); }
    void magnifico() { clip("magnifico"); }
    void wonderful() { clip("wonderful"); }
    void delightful() { clip("delightful"); }
    void splendid() { clip("splendid"); }
    void pikpak() { clip("pikpak"); }
    void bursting() { clip("bursting"); }
    void oohpop() { clip("oohpop"); }
    void bygolly() { clip("bygolly"); }
    // Greets the player at a level's start: a phrase of the intro set on its
    // own green banner above everything, and its clip.
    void dovoiceintro();

    // Sets the effect counter back to 0, as when a level is torn down.
    // Effects still playing from before no longer count when they end.
    void resetEffectCount();

    // Operation names started since the last call (for the scenario driver).
    std::vector<std::string> takePlayed();

private:
    struct IntroBanner {
        eng::Ref<eng::Group> group;
        eng::TweenList tweens;
    };
    eng::SoundId sound(const std::string& file) const;
    void effect(const char* operation, const char* file, bool randomPitch);
    eng::PlayHandle playOn(int channel, const std::string& file, eng::PlayOptions options);

    eng::Runtime& rt_;
    eng::Audio& audio_;
    GameConfig& gameconfig_;
    std::string resourceDir_;
    std::map<std::string, eng::SoundId> sounds_;
    uint64_t countEpoch_ = 0;  // plays started before a reset do not count down
    std::vector<std::string> played_;
    std::map<uint64_t, IntroBanner> intros_;
    uint64_t nextIntro_ = 1;
    // Watched by the audio device's end notices, which may arrive after the
    // module has gone (the device outlives it).
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

}  // namespace game
