// The sound manager: loading, the effect counter, channels, pitch, the
// switches and their file, the splash's clatter and the voice clips.
#include "sound/keysound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_audio.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh sound manager over a FakeAudio that keeps a record of the plays and
// volumes, so a test calls the manager and then reads what reached the audio. The effect count and
// the switches live in the AppConfig that cfg() returns, shared by the manager and the settings.
// Ended plays are reported through deliver(), so a test calls it before it reads the count again.
struct KeySoundFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-keysound-" + std::to_string(::getpid()));
    eng::Runtime rt{11};
    FakeAudio audio;
    // The order matters: keysound is built on gameconfig, and gameconfig on files. Members are
    // destroyed in reverse, so neither loses what it was given while it still exists.
    std::unique_ptr<eng::Files> files;
    std::unique_ptr<GameConfig> gameconfig;
    std::unique_ptr<KeySound> keysound;

    void SetUp() override {
        // The path depends on the process id alone, so tests in one process share it. A settings
        // file left by an earlier test would change the switches this one starts with.
        fs::remove_all(root);
        fs::create_directories(root / "res");
        std::ofstream(root / "res" / "settings.json") << R"({"soundstate":"on","musicstate":"on","bannerstate":"on"})";
        files = std::make_unique<eng::Files>((root / "docs").string(), (root / "res").string());
        gameconfig = std::make_unique<GameConfig>(files.get());
        gameconfig->console = [](const std::string&) {};
        keysound = std::make_unique<KeySound>(rt, audio, *gameconfig, (root / "res").string());
        // The hook looks keysound up when it is called, so keysound must exist before any settings
        // are loaded. It lets the volumes follow switches read from a file.
        gameconfig->onSwitchesLoaded = [this] { keysound->checksound(); };
        keysound->preloadDefaults();
    }
    void TearDown() override { fs::remove_all(root); }
    AppConfig& cfg() { return gameconfig->getAppConfig(); }
    // Parses the file afresh at each call, so a check sees what was written and not what is held
    // in memory. The file must exist in the documents folder, as the result of readText is
    // dereferenced unchecked.
    nlohmann::json stored() { return nlohmann::json::parse(*files->readText(eng::Folder::Documents, "settings.json")); }
};

TEST_F(KeySoundFixture, PreloadsAllSoundsInOrderThenReservesMusicAndVoice) {
    // An assertion that ends the test, because the fixed indices below would read past the end of
    // a shorter list.
    ASSERT_EQ(audio.loaded.size(), 47u);
    EXPECT_EQ(audio.loaded.front(), "ambience2.mp3");
    EXPECT_EQ(audio.loaded[20], "drums.mp3");
    EXPECT_EQ(audio.loaded[21], "balloonparty.mp3");
    EXPECT_EQ(audio.loaded.back(), "reshuffle.mp3");
    EXPECT_EQ(audio.reserved, 2);
}

TEST_F(KeySoundFixture, CounterAdmitsTwentyOnePlaysThenDropsUntilOneEnds) {
    for (int i = 0; i < 21; ++i) keysound->match();
    EXPECT_EQ(cfg().numchannels, 21);
    // The count alone could not tell a dropped play from one that was started but not counted, so
    // the number of plays is compared too.
    size_t before = audio.plays.size();
    keysound->match();  // the 22nd is dropped, not queued
    EXPECT_EQ(audio.plays.size(), before);
    EXPECT_EQ(cfg().numchannels, 21);

    audio.end(audio.plays[0].options.channel, true);
    audio.deliver();
    EXPECT_EQ(cfg().numchannels, 20);
    keysound->match();
    EXPECT_EQ(audio.plays.size(), before + 1);
    EXPECT_EQ(cfg().numchannels, 21);
}

TEST_F(KeySoundFixture, StoppedEffectStillCountsDownAndReservedChannelsStayFree) {
    for (int i = 0; i < 10; ++i) keysound->swap();
    for (const auto& p : audio.plays) {
        EXPECT_GT(p.options.channel, 2) << "effects never take the music or voice channel";
    }
    // A stop from outside must lower the count just as a natural end does: ten swaps less one
    // stopped leave 9. Otherwise stopped effects would use up the counter for good.
    audio.stop(audio.plays[3].options.channel);
    audio.deliver();
    EXPECT_EQ(cfg().numchannels, 9);
}

TEST_F(KeySoundFixture, NoFreeChannelMeansNoPlayAndNoCount) {
    // Fill every unreserved channel with music-like plays outside the counter.
    for (int c = 3; c <= 32; ++c) audio.play(eng::SoundId{0}, eng::PlayOptions{c, 0, 0, 0, 1, nullptr});
    // Channels 3 to 32 are busy and 1 and 2 are reserved, so no channel is left although the
    // counter stands at 0. A failed play must not raise it, since no end would ever lower it
    // again.
    keysound->select();
    EXPECT_EQ(cfg().numchannels, 0);
}

TEST_F(KeySoundFixture, ResetCountIgnoresEndsOfEarlierPlays) {
    for (int i = 0; i < 5; ++i) keysound->drop();
    keysound->resetEffectCount();
    EXPECT_EQ(cfg().numchannels, 0);
    keysound->coin();
    // Five drops from before the reset end together with the coin. Were they all subtracted, the
    // count would go from 1 to -5, and the counter would then admit too many effects.
    audio.stop(0);  // all six end
    audio.deliver();
    EXPECT_EQ(cfg().numchannels, 0) << "only the coin counted, and it ended";
    keysound->coin();
    EXPECT_EQ(cfg().numchannels, 1);
}

TEST_F(KeySoundFixture, RandomPitchStaysInRangeAndStingerPlaysAtItsOwnPitch) {
    // Both start outside the possible range, so the first pitch replaces each of them.
    float low = 10, high = 0;
    for (int i = 0; i < 400; ++i) {
        keysound->select();
        float p = audio.last()->options.pitch;
        low = std::min(low, p);
        high = std::max(high, p);
        // Each play is ended before the next. Otherwise the counter would refuse the 22nd select()
        // and last() would keep returning the same old play.
        audio.stop(0);
        audio.deliver();
    }
    EXPECT_GE(low, 101.0f / 180 - 1e-6f);
    EXPECT_LE(high, 260.0f / 180 + 1e-6f);
    // These two show that the draws spread over the range: 0.6 is 108/180 and 1.4 is 252/180, so
    // some draw fell below 108 and some above 252.
    EXPECT_LT(low, 0.6f);
    EXPECT_GT(high, 1.4f);
    keysound->stinger();
    EXPECT_FLOAT_EQ(audio.last()->options.pitch, 1.0f);
    EXPECT_EQ(audio.last()->file, "stinger.mp3");
}

TEST_F(KeySoundFixture, EffectsPlayTheirFiles) {
    struct Case {
        void (KeySound::*op)();
        const char* file;
    } cases[] = {{&KeySound::straightflush, "flush.mp3"}, {&KeySound::netout, "netout2.mp3"},
                 {&KeySound::bubble, "bubble.mp3"},       {&KeySound::levelintro, "levelintro.mp3"},
                 {&KeySound::gameover, "gameover.mp3"},   {&KeySound::chaching, "chaching.mp3"}};
    for (const auto& c : cases) {
        (keysound.get()->*c.op)();
        EXPECT_EQ(audio.last()->file, c.file);
        EXPECT_EQ(audio.last()->options.loops, 0);
    }
    // The log holds the names of the operations, not of the files: straightflush plays flush.mp3.
    // Taking it empties it, so a second call returns nothing.
    EXPECT_EQ(keysound->takePlayed(),
              (std::vector<std::string>{"straightflush", "netout", "bubble", "levelintro", "gameover", "chaching"}));
    EXPECT_TRUE(keysound->takePlayed().empty());
}

TEST_F(KeySoundFixture, MissingSoundPlaysNothingAndIsNotCounted) {
    FakeAudio lacking;
    lacking.missing = {"swap.mp3"};
    // This second manager has its own audio but shares gameconfig, so the count checked below is
    // the one it would have raised.
    KeySound ks(rt, lacking, *gameconfig, "/nowhere");
    ks.preloadDefaults();
    ks.swap();
    EXPECT_TRUE(lacking.plays.empty());
    EXPECT_EQ(cfg().numchannels, 0);
    EXPECT_TRUE(ks.takePlayed().empty());
}

TEST_F(KeySoundFixture, AmbienceLoopsOnChannelOneAtTwoTenthsWhateverTheMusicSwitch) {
    cfg().musicstate = Switch::off();
    // The switch is already off here, yet the loop starts at 0.2: ambience() does not look at it,
    // and the volume drops to 0 once checksound() applies the switches.
    keysound->ambience();
    const auto* p = audio.last();
    EXPECT_EQ(p->file, "ambience2.mp3");
    EXPECT_EQ(p->options.channel, 1);
    EXPECT_EQ(p->options.loops, -1);
    EXPECT_FLOAT_EQ(audio.volume(1), 0.2f);
    keysound->checksound();
    EXPECT_FLOAT_EQ(audio.volume(1), 0.0f);
    EXPECT_TRUE(audio.isPlaying(1)) << "the loop keeps running silently";
    cfg().soundstate = Switch::off();
    keysound->checksound();
    // Volume 0 is the overall volume, governed by the sound switch, while the music switch governs
    // channel 1 alone.
    EXPECT_FLOAT_EQ(audio.volume(0), 0.0f);
}

TEST_F(KeySoundFixture, MuteTwiceReturnsOffThenOnAndTheFileFollows) {
    gameconfig->openSettings();
    EXPECT_EQ(keysound->mute().text(), "off");
    EXPECT_FLOAT_EQ(audio.volume(0), 0.0f);
    EXPECT_EQ(stored()["soundstate"], "off");
    EXPECT_EQ(keysound->mute().text(), "on");
    EXPECT_FLOAT_EQ(audio.volume(0), 1.0f);
    EXPECT_EQ(stored()["soundstate"], "on");

    EXPECT_EQ(keysound->muteMusic().text(), "off");
    EXPECT_FLOAT_EQ(audio.volume(1), 0.0f);
    EXPECT_EQ(stored()["musicstate"], "off");
    // The banner switch has no volume of its own, so its returned value and the stored text are
    // all there is to check.
    EXPECT_EQ(keysound->bannermute().text(), "off");
    EXPECT_EQ(stored()["bannerstate"], "off");
    // A stored value other than "on" toggles to "on".
    cfg().bannerstate = Switch::fromText("maybe");
    EXPECT_EQ(keysound->bannermute().text(), "on");
}

// Switches stored as texts the game does not know leave the volumes up: only
// "off" silences.
TEST_F(KeySoundFixture, UnknownStoredSwitchesKeepTheVolumesUp) {
    std::filesystem::create_directories(root / "docs");
    // Written before openSettings(), so these texts are what gets loaded. "On" with a capital is
    // not "on": the music stays audible at 0.2, yet the toggle gives "on" and not "off".
    std::ofstream(root / "docs" / "settings.json") << R"({"soundstate":"","musicstate":"On","bannerstate":"on"})";
    gameconfig->openSettings();
    EXPECT_FLOAT_EQ(audio.volume(0), 1.0f);
    EXPECT_FLOAT_EQ(audio.volume(1), 0.2f);
    EXPECT_EQ(keysound->muteMusic().text(), "on") << "a tap turns it on";
    EXPECT_EQ(stored()["musicstate"], "on");
    EXPECT_EQ(stored()["soundstate"], "") << "the other is stored as it was";
}

TEST_F(KeySoundFixture, LaglagIsSoftAndCutShortAndScrabbleCutsItOff) {
    keysound->laglag();
    // A copy of the record, so it does not depend on where later plays are kept.
    const auto soft = *audio.last();
    EXPECT_EQ(soft.file, "scrabble.mp3");
    EXPECT_EQ(soft.options.channel, 8);
    EXPECT_DOUBLE_EQ(soft.options.duration, 1000);
    EXPECT_DOUBLE_EQ(soft.options.fadeOut, 900);
    EXPECT_FLOAT_EQ(audio.volume(8), 0.5f);
    keysound->scrabble();
    EXPECT_TRUE(audio.plays[audio.plays.size() - 2].ended) << "the soft play stops";
    EXPECT_DOUBLE_EQ(audio.last()->options.duration, 0);
    // laglag() leaves channel 8 at half volume, so scrabble() has to raise it again or the full
    // clatter would be played at 0.5.
    EXPECT_FLOAT_EQ(audio.volume(8), 1.0f);
    EXPECT_EQ(cfg().numchannels, 0) << "the clatter is not a counted effect";
}

TEST_F(KeySoundFixture, ClipCutsOffTheClipBeforeItOnChannelTwo) {
    // With 21 effects counted a further effect would be dropped, so the clips that still play
    // below show that they bypass the counter.
    for (int i = 0; i < 21; ++i) keysound->match();  // the counter is full
    keysound->clip("goodjob");
    keysound->clip("superb");
    // A reference into the list of plays, good until another play is added; it is read before the
    // next call to clip().
    const auto& first = audio.plays[audio.plays.size() - 2];
    EXPECT_EQ(first.file, "goodjob.mp3");
    EXPECT_TRUE(first.ended);
    EXPECT_EQ(audio.last()->file, "superb.mp3");
    EXPECT_EQ(audio.last()->options.channel, 2);
    EXPECT_FLOAT_EQ(audio.last()->options.pitch, 1.0f);
    size_t n = audio.plays.size();
    keysound->clip("stinger");  // a sound, but not a voice clip
    EXPECT_EQ(audio.plays.size(), n);
}

}  // namespace

namespace {

// The named operations must end up on the voice channel like clip() itself, so both the file and
// channel 2 are checked for each.
TEST_F(KeySoundFixture, EveryClipHasItsOwnOperation) {
    struct Case {
        void (KeySound::*op)();
        const char* file;
    } cases[] = {{&KeySound::letsblow, "letsblow.mp3"}, {&KeySound::reshuffle, "reshuffle.mp3"},
                 {&KeySound::bygolly, "bygolly.mp3"},   {&KeySound::magnifico, "magnifico.mp3"}};
    for (const auto& c : cases) {
        (keysound.get()->*c.op)();
        EXPECT_EQ(audio.last()->file, c.file);
        EXPECT_EQ(audio.last()->options.channel, 2);
    }
}

}  // namespace
