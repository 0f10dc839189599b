// The main screen: its controls and their entrance, the way out through the
// play button and back, the speaker switch, the web links, the back key, the
// modal lock and the platform offsets.
#include "screens/mainscreen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sound/fake_audio.h"
#include "support/loopback.h"

using namespace game;
using namespace eng;
namespace fs = std::filesystem;

namespace {

// The services are held by pointer and built in SetUp, once the folders and the settings file
// exist. The screen is declared after the services it was given, and the runtime and audio device
// outlive them all.
struct MainScreenFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-mainscreen-" + std::to_string(::getpid()));
    Runtime rt{21};
    FakeAudio audio;
    std::unique_ptr<Files> files;
    std::unique_ptr<GameConfig> gc;
    std::unique_ptr<UiKit> kit;
    std::unique_ptr<KeySound> keysound;
    std::unique_ptr<Particles> particles;
    std::unique_ptr<Promotions> promotions;
    std::unique_ptr<MainScreen> screen;
    std::vector<std::string> calls;
    // The fixture keeps its own clock; frames moves it on and passes it to the runtime.
    double now = 0;

    void SetUp() override {
        fs::create_directories(root / "docs");
        fs::create_directories(root / "res");
        std::ofstream(root / "res" / "settings.json") << R"({"soundstate":"on","musicstate":"on","bannerstate":"on"})";
        files = std::make_unique<Files>((root / "docs").string(), (root / "res").string());
        gc = std::make_unique<GameConfig>(files.get(), &rt);
        gc->console = [](const std::string&) {};
        // Never the outside network: the probe goes to a closed loopback port.
        gc->applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(testsupport::Loopback::closedPort())}});
        keysound = std::make_unique<KeySound>(rt, audio, *gc, (root / "res").string());
        keysound->preloadDefaults();
        gc->openSettings();
        particles = std::make_unique<Particles>(rt, *keysound, rt.stage().newGroup());
        promotions = std::make_unique<Promotions>(rt, *gc, files.get());
        kit = std::make_unique<UiKit>(rt);
        screen = std::make_unique<MainScreen>(rt, *gc, *kit, *keysound, *particles, *promotions);
        screen->onPlay = [this] { calls.push_back("play"); };
        screen->onAbout = [this] { calls.push_back("about"); };
        screen->onHowto = [this] { calls.push_back("howto"); };
        screen->onExit = [this] { calls.push_back("exit"); };
        screen->onExitClose = [this] { calls.push_back("exitclose"); };
        // A logo as the splash leaves it: 32 members at home.
        for (int i = 1; i <= 32; ++i) {
            // The homes are (9i, 100 + i), so child 0 stands at x = 9 and child 13, made with i =
            // 14, at (126, 114). The tests below lean on these places.
            auto m = screen->logo().addMember(static_cast<float>(i * 9), static_cast<float>(100 + i));
            m->newRect(0, 0, 5, 5);
        }
    }
    void TearDown() override {
        // The screen goes first, while everything it was given still exists; the other members are
        // destroyed after TearDown.
        screen.reset();
        fs::remove_all(root);
    }
    // Runs the whole frames that fit and leaves now at the last one, so a remainder is dropped and
    // not carried into the next call. A time shorter than one frame runs nothing.
    void frames(double ms) {
        double end = now + ms;
        while (now + Runtime::kFrameMs <= end + 1e-9) {
            rt.frame(now += Runtime::kFrameMs);
            audio.stop(0);
            audio.deliver();
        }
    }
    // Landing and lifting are queued around a frame, so the screen sees them one after the other.
    void tap(float x, float y) {
        rt.input().queueTouch(TouchPhase::Began, 0, x, y);
        frames(17);
        rt.input().queueTouch(TouchPhase::Ended, 0, x, y);
        frames(17);
    }
    // The reference is not checked, so the control must have been found. The centre is taken at
    // the moment of the call, also for a control that is moving.
    void tap(const Ref<DisplayObject>& o) {
        Vec2 c = o->contentBounds().centre();
        tap(c.x, c.y);
    }
    // The topmost visible control that shows this text or image.
    Ref<DisplayObject> find(const std::string& what) {
        Ref<DisplayObject> found;
        // Children are walked in drawing order and a later match replaces an earlier one, which
        // makes the last found the topmost. A hidden group ends the walk for everything inside it.
        // Alpha is not looked at, so controls still fading in are found as well.
        std::function<void(const Ref<DisplayObject>&)> walk = [&](const Ref<DisplayObject>& o) {
            if (!o->isVisible) return;
            if (o->kind() == Kind::Text && static_cast<TextObject&>(*o).text() == what) found = o;
            if (o->kind() == Kind::Image && static_cast<ImageObject&>(*o).file == what) found = o;
            if (o->isGroup())
                for (const auto& c : static_cast<Group&>(*o).children()) walk(c);
        };
        walk(screen->root());
        return found;
    }
    // Taking the list also empties it, so a second call returns what was played since the first.
    std::vector<std::string> played() { return keysound->takePlayed(); }
};

TEST_F(MainScreenFixture, ControlsStandInPlaceAndComeInTogether) {
    screen->show();
    struct Case {
        const char* what;
        float x, y;
    } cases[] = {{"playbtn.png", 160, 320}, {"fb.png", 280, 22},        {"Like us!", 281, 39},
                 {"speakon.png", 70, 22},   {"Quillory Presents", 160, 50}, {"candyb1.png", 35, 450},
                 {"About", 80, 455},        {"exit.png", 30, 25},       {"candyc1.png", 90, 410},
                 {"How to Play", 160, 415}, {"candya1.png", 165, 450}};
    for (const auto& c : cases) {
        auto o = find(c.what);
        ASSERT_TRUE(o) << c.what;
        // The origin is carried through all parent groups, so the table holds places on the
        // screen, not places within a group.
        Vec2 at = o->localToContent(0, 0);
        EXPECT_NEAR(at.x, c.x, 0.5) << c.what;
        EXPECT_NEAR(at.y, c.y, 0.5) << c.what;
    }
    EXPECT_FALSE(find("speakoff.png")) << "only the icon of the switch shows";
    // No frame has run since show, so these are the values the entrance starts from. They must not
    // be zero for the comparison after 1000 ms to show a change from 0.01 to 1.
    EXPECT_NEAR(find("About")->alpha, 0.01f, 1e-6);
    EXPECT_NEAR(find("playbtn.png")->xScale, 0.01f, 1e-6);
    frames(1000);
    EXPECT_FLOAT_EQ(find("About")->alpha, 1);
    // The like button fades in through its group, so the alpha is read from the parent.
    EXPECT_FLOAT_EQ(find("fb.png")->parent()->alpha, 1);
    EXPECT_FLOAT_EQ(find("playbtn.png")->xScale, 1);
    auto sounds = played();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "levelintro"), sounds.end());
    // The first show after the splash leaves the logo where it was.
    EXPECT_FLOAT_EQ(screen->getLogoGroup()->child(0)->x, 9);
}

TEST_F(MainScreenFixture, PlayLeavesOnceAndTheLogoComesHomeOnTheNextShow) {
    screen->show();
    frames(500);
    // The reference is kept because the second tap needs the same button while it slides away.
    auto play = find("playbtn.png");
    tap(play);
    tap(play);  // during the slide: the button has given up its type
    EXPECT_TRUE(calls.empty()) << "the mode selection opens when the slide ends";
    // Time for the slide to end. A second "play" in the list would mean that the tap during the
    // slide was taken.
    frames(400);
    EXPECT_EQ(calls, std::vector<std::string>{"play"});
    const auto& logo = screen->getLogoGroup();
    EXPECT_FLOAT_EQ(logo->xScale, 5);
    EXPECT_NEAR(logo->alpha, 0.01f, 1e-6);
    EXPECT_TRUE(screen->logo().scattered);
    // Members fly off to different sides: child 0 ends above the screen at -80, child 20 far down
    // at 400.
    EXPECT_FLOAT_EQ(logo->child(0)->y, -80);
    EXPECT_FLOAT_EQ(logo->child(20)->y, 400);
    EXPECT_EQ(screen->root()->numChildren(), 3) << "logo, and fresh screen and like groups";
    EXPECT_FALSE(find("playbtn.png"));

    // Since the logo was scattered, this show has to bring it back, unlike the first one after the
    // splash.
    screen->show();
    frames(520);
    EXPECT_FLOAT_EQ(logo->xScale, 1);
    EXPECT_FLOAT_EQ(logo->alpha, 1);
    for (int i : {0, 13, 31}) {
        auto* m = logo->child(i);
        const Logo::Member* home = screen->logo().find(*m);
        ASSERT_NE(home, nullptr);
        EXPECT_FLOAT_EQ(m->x, home->homeX);
        // The members come to rest 1 to 5 below home and turned by at most 4 either way, so a
        // range is checked. For child 13, with home y at 114, that allows 115 to 119.
        float below = m->y - home->homeY;
        EXPECT_GE(below, 1);
        EXPECT_LE(below, 5);
        EXPECT_LE(std::fabs(m->rotation), 4);
    }
}

TEST_F(MainScreenFixture, TheSpeakerFlipsAndSavesTheSoundSwitch) {
    screen->show();
    // Lets the entrance finish, so the tap lands on a control at rest.
    frames(1000);
    tap(find("speakon.png"));
    EXPECT_EQ(gc->getAppConfig().soundstate.text(), "off");
    EXPECT_TRUE(find("speakoff.png"));
    EXPECT_FALSE(find("speakon.png"));
    // Compares raw text, so the file must be written without spaces around the colon.
    EXPECT_NE(files->readText(Folder::Documents, "settings.json")->find("\"soundstate\":\"off\""), std::string::npos);
    tap(find("speakoff.png"));
    EXPECT_EQ(gc->getAppConfig().soundstate.text(), "on");
}

TEST_F(MainScreenFixture, EntriesCallTheirWindowsAndTheBackKeyTheQuitConfirmation) {
    screen->show();
    frames(1000);
    tap(find("About"));
    tap(find("How to Play"));
    tap(find("exit.png"));
    EXPECT_EQ(calls, (std::vector<std::string>{"about", "howto", "exit"}));
    auto sounds = played();
    // Three taps give three clicks but two plank sounds, so one of the entries opens without the
    // plank.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "plank"), 2);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "select"), 3);

    calls.clear();
    // Calls the screen directly, so the return value, which tells whether the key was handled, can
    // be checked without running a frame.
    auto key = [&](const char* name, KeyPhase phase) { return screen->onKey(KeyEvent{name, phase}); };
    // Pressing is left unhandled; the action belongs to letting go.
    EXPECT_FALSE(key("back", KeyPhase::Down));
    EXPECT_TRUE(key("back", KeyPhase::Up));
    gc->getAppConfig().modaled = true;
    EXPECT_TRUE(key("menu", KeyPhase::Up)) << "about or how-to open: handled, nothing happens";
    // With the quit confirmation as the open window, the same key closes it instead of asking
    // again. The list below shows that the key before this one added nothing.
    gc->getAppConfig().modaledwindow = "exitbox";
    EXPECT_TRUE(key("back", KeyPhase::Up));
    EXPECT_EQ(calls, (std::vector<std::string>{"exit", "exitclose"}));

    // While a window lies over the screen its controls do nothing.
    calls.clear();
    tap(find("About"));
    tap(find("playbtn.png"));
    // Longer than the slide after a tap on play, so a tap that got through would have reported by
    // now. The lock is still set from the key checks above.
    frames(500);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainScreenFixture, TheLikeButtonOpensThePageOnlyWithANetwork) {
    screen->show();
    frames(1000);
    tap(find("fb.png"));
    // The answer of the probe comes from another thread and is handed over in the frame that
    // follows.
    ASSERT_TRUE(rt.waitForWork(5000));
    frames(17);
    EXPECT_TRUE(rt.links().takeOpened().empty()) << "offline: nothing opens";

    testsupport::Loopback online;
    // The host set in SetUp stays; the new port alone turns the same probe from failing to
    // succeeding.
    gc->applySettings({{"probe.port", std::to_string(online.port())}});
    tap(find("fb.png"));
    ASSERT_TRUE(rt.waitForWork(5000));
    frames(17);
    // Taking the list empties it, so the next comparison sees the second page alone.
    EXPECT_EQ(rt.links().takeOpened(), std::vector<std::string>{gc->getAppConfig().fbpage});
    tap(find("More Apps by this developer"));
    ASSERT_TRUE(rt.waitForWork(5000));
    frames(17);
    EXPECT_EQ(rt.links().takeOpened(), std::vector<std::string>{gc->getAppConfig().otherappurl});
}

TEST_F(MainScreenFixture, AndroidOffsetsAndTheOtherAppsSwitch) {
    // Both settings are made before show, which places the controls.
    gc->setOperatingSystem("Android");
    gc->getAppConfig().showotherapp = false;
    screen->show();
    // On the left the controls move 18 towards the edge: 30 becomes 12, 70 becomes 52 and 80
    // becomes 62. The like button on the right moves 18 the other way, from 280 to 298.
    EXPECT_NEAR(find("exit.png")->localToContent(0, 0).x, 12, 0.5);
    EXPECT_NEAR(find("speakon.png")->localToContent(0, 0).x, 52, 0.5);
    EXPECT_NEAR(find("About")->localToContent(0, 0).x, 62, 0.5);
    EXPECT_NEAR(find("fb.png")->localToContent(0, 0).x, 298, 0.5);
    EXPECT_FALSE(find("More Apps by this developer"));
    // The candy beside the entry has to go with it, or it would stand there without a label.
    EXPECT_FALSE(find("candya1.png"));
}

}  // namespace
