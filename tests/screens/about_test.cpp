// The about panel: its texts and places, the drop in and the slide out, the
// lines the flags hide, the links offline and online, the nook rating sheet
// and the lines that do not answer a touch.
#include "screens/about.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/alert.h"
#include "sound/fake_audio.h"
#include "support/loopback.h"

using namespace game;
using namespace eng;
namespace fs = std::filesystem;

namespace {

// find() compares the whole text of a label, so the square brackets are part of what must match.
// The tests also use these strings to show that a hidden line is missing.
constexpr const char* kOtherApps = "[Check out other challenging Puzzles Apps by Quillory]";
constexpr const char* kRate = "[Review and rate Fizzlum Quirk]";

// Puts the real panel together with real settings, alerts and sounds over a temporary folder, a
// fake audio device and a clock the tests move by hand. A test queues touches and runs frames(); a
// link's answer needs waitForWork() as well, because the probe does not finish by frames alone.
// Results are read from rt.links(), alerts, keysound and the display tree.
struct AboutFixture : ::testing::Test {
    // The process id keeps test programs that run side by side out of each other's folder. Tests
    // within one process share the path, which is why TearDown removes it.
    fs::path root = fs::temp_directory_path() / ("fq-about-" + std::to_string(::getpid()));
    // Members are destroyed in reverse order, so the runtime, the audio and the files, declared
    // first, outlive the objects built on them.
    Runtime rt{23};
    FakeAudio audio;
    std::unique_ptr<Files> files;
    std::unique_ptr<GameConfig> gc;
    std::unique_ptr<UiKit> kit;
    std::unique_ptr<KeySound> keysound;
    std::unique_ptr<Alerts> alerts;
    std::unique_ptr<Promotions> promotions;
    std::unique_ptr<About> about;
    int closed = 0;
    // The test's own clock in milliseconds. It moves in frames() and nowhere else, so animations
    // advance by exact amounts however slow the machine is.
    double now = 0;

    void SetUp() override {
        fs::create_directories(root / "docs");
        fs::create_directories(root / "res");
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before Files or openSettings() can read it.
        std::ofstream(root / "res" / "settings.json") << R"({"soundstate":"on","musicstate":"on","bannerstate":"on"})";
        files = std::make_unique<Files>((root / "docs").string(), (root / "res").string());
        gc = std::make_unique<GameConfig>(files.get(), &rt);
        gc->console = [](const std::string&) {};
        // Never the outside network: the probe goes to a closed loopback port.
        gc->applySettings({{"probe.host", "127.0.0.1"},
                           {"probe.port", std::to_string(testsupport::Loopback::closedPort())},
                           {"company", "2013 Quillory"},
                           {"url", "https://www.quillory.example/"},
                           {"email", "help@quillory.example"},
                           {"fbpage", "https://fb.example/quillory"},
                           {"tpage", "https://twit.example/quillory"},
                           {"rateurl", "market://details?id=com.quillory.fizzlum"},
                           {"otherappurl", "market://search?q=pub:Quillory"}});
        keysound = std::make_unique<KeySound>(rt, audio, *gc, (root / "res").string());
        keysound->preloadDefaults();
        gc->openSettings();
        alerts = std::make_unique<Alerts>(rt);
        // The offline test reads its notifications from this object, so the configuration must
        // have it before a link is tapped.
        gc->setAlerts(alerts.get());
        promotions = std::make_unique<Promotions>(rt, *gc, files.get());
        kit = std::make_unique<UiKit>(rt);
        about = std::make_unique<About>(rt, *gc, *kit, *keysound, *promotions);
        // As the app closes its modal window: the panel must be done by then.
        about->onClosed = [this] {
            ++closed;
            // Checked inside the callback, because after the close the group would be empty
            // whether it was freed before or after the call.
            EXPECT_EQ(panel()->numChildren(), 0);
        };
    }
    void TearDown() override {
        // The panel goes first, while the kit, sounds, settings and promotions it was built from
        // still exist.
        about.reset();
        alerts.reset();
        fs::remove_all(root);
    }
    // Runs whole frames and never passes now + ms; a remainder shorter than a frame is dropped,
    // not carried over. With a 16 ms frame, frames(17) would run one frame and move the clock by
    // 16. The 1e-9 keeps rounding in the summed times from losing the last frame.
    void frames(double ms) {
        double end = now + ms;
        while (now + Runtime::kFrameMs <= end + 1e-9) {
            rt.frame(now += Runtime::kFrameMs);
            audio.stop(0);
            audio.deliver();
        }
    }
    // Press and release get a frame each, so the effect of the press is in place before the
    // release arrives.
    void tap(float x, float y) {
        rt.input().queueTouch(TouchPhase::Began, 0, x, y);
        frames(17);
        rt.input().queueTouch(TouchPhase::Ended, 0, x, y);
        frames(17);
    }
    // The centre is worked out at the moment of the tap, so an object that is sliding is still hit
    // where it is now. The assertion leaves only this helper: a null object is reported, but the
    // calling test goes on.
    void tap(const Ref<DisplayObject>& o) {
        ASSERT_TRUE(o);
        Vec2 c = o->contentBounds().centre();
        tap(c.x, c.y);
    }
    // A tap on a link, and the probe's answer.
    void follow(const Ref<DisplayObject>& o) {
        tap(o);
        // The probe works outside the frame loop. The test first waits for it to end, then runs
        // one more frame before looking at what the link did.
        ASSERT_TRUE(rt.waitForWork(5000));
        frames(17);
    }
    void open() {
        about->display();
        frames(600);  // dropped into place
    }
    // Ask for it anew after a close: the panel then has a fresh group, and a pointer kept from
    // before is stale. The cast is unchecked and relies on the root's first child being a Group.
    Group* panel() { return static_cast<Group*>(about->root()->child(0)); }
    // The visible text or image of the panel that shows this.
    Ref<DisplayObject> find(const std::string& what) {
        Ref<DisplayObject> found;
        // A std::function rather than auto, so that the lambda can call itself.
        std::function<void(const Ref<DisplayObject>&)> walk = [&](const Ref<DisplayObject>& o) {
            // Returning here skips the children too, so nothing inside a hidden group is found.
            if (!o->isVisible) return;
            // A later match replaces an earlier one, so of two equal texts the last one walked is
            // returned. With no match the result stays null, which the flags test uses to prove a
            // line is absent.
            if (o->kind() == Kind::Text && static_cast<TextObject&>(*o).text() == what) found = o;
            if (o->kind() == Kind::Image && static_cast<ImageObject&>(*o).file == what) found = o;
            if (o->isGroup())
                for (const auto& c : static_cast<Group&>(*o).children()) walk(c);
        };
        walk(about->root());
        return found;
    }
    // Only the port changes; the host from SetUp is still the loopback. The server must live as
    // long as links are tapped, so the tests declare it as their first local.
    void online(testsupport::Loopback& server) { gc->applySettings({{"probe.port", std::to_string(server.port())}}); }
};

TEST_F(AboutFixture, TheTextsStandInTheirPlacesOnceThePanelHasDropped) {
    // Not open(), which would run 600 ms of frames and hide both the starting place and the
    // overshoot.
    about->display();
    EXPECT_FLOAT_EQ(panel()->y, -400) << "the panel starts 400 above its place";
    frames(300);
    EXPECT_NEAR(panel()->y, 30, 0.5) << "past its place first";
    frames(300);
    EXPECT_FLOAT_EQ(panel()->y, 0);

    // Built from the configuration, so a new version number does not break the test.
    const std::string version = "Fizzlum Quirk v" + gc->getAppConfig().appversion;
    struct Case {
        std::string what;
        float x, y;
        const char* font;
        float size;  // 0 for images
    } cases[] = {
        {version, 160, 50, "Architects Daughter", 14},
        {"2013 Quillory", 160, 73, "Architects Daughter", 12},
        {"Exercise your brain!", 160, 97, "Architects Daughter", 10},
        {"Dev Page : https://www.quillory.example/", 160, 130, "Rockwell", 16},
        {"Support : help@quillory.example", 160, 160, "Rockwell", 16},
        {kOtherApps, 160, 200, "Gill Sans MT Condensed", 18},
        {kRate, 160, 230, "Gill Sans MT Condensed", 18},
        {"Like us.", 32, 420, "Gill Sans MT Condensed", 13},
        {"fb.png", 70, 415, nullptr, 0},
        {"twit.png", 130, 415, nullptr, 0},
        {"quillory2.png", 250, 415, nullptr, 0},
        {"exit.png", 300, 50, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto o = find(c.what);
        ASSERT_TRUE(o);
        // The object's own origin carried through its parents to the screen. The table therefore
        // holds only with the panel at rest: at y 30, halfway through the drop, the close button
        // would be at 80 instead of 50.
        Vec2 at = o->localToContent(0, 0);
        EXPECT_NEAR(at.x, c.x, 0.5);
        EXPECT_NEAR(at.y, c.y, 0.5);
        // Images carry size 0 and a null font, so the cast to TextObject and the font comparison
        // are reached for texts only.
        if (c.size > 0) {
            auto& t = static_cast<TextObject&>(*o);
            EXPECT_TRUE(t.embossed);
            EXPECT_EQ(t.style.font, c.font);
            EXPECT_FLOAT_EQ(t.style.size, c.size);
        }
    }
    // find() is not null here or below: the loop has already ended the test if either image was
    // missing.
    EXPECT_FLOAT_EQ(find("quillory2.png")->contentBounds().width(), 50);
    auto& exit = static_cast<ImageObject&>(*find("exit.png"));
    EXPECT_NEAR(exit.fill.color.g, 0.7f, 1e-6) << "the close button is tinted gold";

    // Backdrop and panel, in that order at the back of the group.
    ASSERT_GE(panel()->numChildren(), 2);
    auto* backdrop = static_cast<RectObject*>(panel()->child(0));
    auto* card = static_cast<RectObject*>(panel()->child(1));
    EXPECT_FLOAT_EQ(backdrop->width, 800);
    // 600 ms have run, 100 more than the fade takes, so the final value can be compared exactly.
    EXPECT_FLOAT_EQ(backdrop->alpha, 0.8f) << "faded in over 500 ms";
    EXPECT_FLOAT_EQ(card->width, 300);
    EXPECT_FLOAT_EQ(card->height, 400);
    EXPECT_FLOAT_EQ(card->alpha, 0.95f);
    EXPECT_FLOAT_EQ(card->strokeWidth, 3);
}

TEST_F(AboutFixture, OfflineEachLinkExplainsItselfAndThePanelStays) {
    open();
    struct Case {
        const char* control;
        const char* message;
    } cases[] = {
        {"Dev Page : https://www.quillory.example/", "Internet connectivity is required to go to App's Website"},
        {"quillory2.png", "Internet connectivity is required to go to App's Website"},
        {kOtherApps, "Internet connectivity is required to see Quillory' Apps"},
        {kRate, "Internet connectivity is required to Rate and Review App"},
        {"Like us.", "Internet connectivity is required to go to App's FaceBook Page"},
        {"fb.png", "Internet connectivity is required to go to App's FaceBook Page"},
        {"twit.png", "Internet connectivity is required to go to App's Twitter Page"},
    };
    // Each alert is dismissed before the next row; otherwise current() could still hold the
    // previous message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        follow(find(c.control));
        auto shown = alerts->current();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, "Notification");
        EXPECT_EQ(shown->message, c.message);
        EXPECT_EQ(shown->buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(rt.links().takeOpened().empty());
        auto ok = alerts->buttonCentre("OK");
        ASSERT_TRUE(ok);
        tap(ok->x, ok->y);
        EXPECT_FALSE(alerts->isOpen());
    }
    EXPECT_TRUE(about->isOpen());
    EXPECT_EQ(closed, 0);
}

TEST_F(AboutFixture, OnlineEachLinkOpensItsAddressAndTheLogoGoesWhereTheDevPageGoes) {
    testsupport::Loopback server;
    online(server);
    open();
    // Expected addresses come from the settings, so each row states which setting a control must
    // use, not just which text it opens.
    const AppConfig& cfg = gc->getAppConfig();
    struct Case {
        const char* control;
        std::string address;
    } cases[] = {
        {"Dev Page : https://www.quillory.example/", cfg.url},
        {"quillory2.png", cfg.url},
        {kOtherApps, cfg.otherappurl},
        {kRate, cfg.rateurl},
        {"Like us.", cfg.fbpage},
        {"fb.png", cfg.fbpage},
        {"twit.png", cfg.tpage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        follow(find(c.control));
        // Comparing with a list of one shows that a tap opens a single address. It also relies on
        // takeOpened() emptying the list, or the second row would see two.
        EXPECT_EQ(rt.links().takeOpened(), std::vector<std::string>{c.address});
        EXPECT_FALSE(alerts->isOpen());
    }
    EXPECT_TRUE(about->isOpen());
}

TEST_F(AboutFixture, TheNookBuildRatesThroughTheStoreSheet) {
    testsupport::Loopback server;
    online(server);
    gc->getAppConfig().runningasNook = true;
    gc->applySettings({{"options.nookean", "2940012345678"}});
    open();
    follow(find(kRate));
    // SetUp also set rateurl, so a build that ignored the nook flag would show the market address
    // here.
    EXPECT_EQ(rt.links().takeOpened(),
              std::vector<std::string>{"https://www.barnesandnoble.com/w/?ean=2940012345678"});
}

TEST_F(AboutFixture, TheFlagsHideTheirLinesAndTheirPlacesDoNotAnswer) {
    testsupport::Loopback server;
    online(server);
    // Both lines shown is left out, since the layout test already finds both.
    struct Case {
        const char* rate;
        const char* other;
    } cases[] = {{"F", "T"}, {"T", "F"}, {"F", "F"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("showratelink ") + c.rate + ", showotherapp " + c.other);
        gc->getAppConfig().showratelink = std::string(c.rate) == "T";
        gc->getAppConfig().showotherapp = std::string(c.other) == "T";
        // The panel is still open from the previous row, so this passes only if display() builds
        // the lines again from the flags as they now stand.
        open();
        EXPECT_EQ(static_cast<bool>(find(kRate)), std::string(c.rate) == "T");
        EXPECT_EQ(static_cast<bool>(find(kOtherApps)), std::string(c.other) == "T");
        // Pairs each flag with the height of its line in the layout test. For the row F, T only
        // 230 is tapped, because the other line is shown.
        for (auto [flag, y] : {std::pair{c.rate, 230.0f}, std::pair{c.other, 200.0f}}) {
            if (std::string(flag) == "T") continue;
            keysound->takePlayed();
            // Tapped by coordinates, since find() returns null for a hidden line.
            tap(160, y);
            // Nothing should be pending, but a probe started by mistake gets the time to answer
            // before the checks.
            ASSERT_TRUE(rt.waitForWork(5000));
            frames(17);
            EXPECT_TRUE(rt.links().takeOpened().empty());
            EXPECT_TRUE(keysound->takePlayed().empty()) << "not even the select sound";
        }
    }
}

TEST_F(AboutFixture, TheSupportLineAndTheTitlesDoNotAnswer) {
    testsupport::Loopback server;
    online(server);
    open();
    keysound->takePlayed();
    for (const char* what : {"Support : help@quillory.example", "2013 Quillory", "Exercise your brain!"}) {
        SCOPED_TRACE(what);
        auto line = find(what);
        ASSERT_TRUE(line);
        Vec2 c = line->contentBounds().centre();
        // Queued by hand instead of through tap(), so the scale can be read while the finger is
        // still down.
        rt.input().queueTouch(TouchPhase::Began, 0, c.x, c.y);
        frames(17);
        EXPECT_FLOAT_EQ(line->xScale, 1) << "it does not grow";
        rt.input().queueTouch(TouchPhase::Ended, 0, c.x, c.y);
        frames(17);
        ASSERT_TRUE(rt.waitForWork(5000));
        frames(17);
    }
    EXPECT_TRUE(rt.links().takeOpened().empty());
    EXPECT_TRUE(keysound->takePlayed().empty());
    EXPECT_FALSE(alerts->isOpen());
}

TEST_F(AboutFixture, ALinkGrowsWhileHeldAndPlaysSelectWhenLetGo) {
    open();
    auto twit = find("twit.png");
    Vec2 c = twit->contentBounds().centre();
    rt.input().queueTouch(TouchPhase::Began, 0, c.x, c.y);
    frames(17);
    EXPECT_FLOAT_EQ(twit->xScale, 1.4f);
    // Clears the record between press and release, so the select found below must come from
    // letting go.
    keysound->takePlayed();
    rt.input().queueTouch(TouchPhase::Ended, 0, c.x, c.y);
    frames(17);
    EXPECT_FLOAT_EQ(twit->xScale, 1);
    auto sounds = keysound->takePlayed();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "select"), sounds.end());
    // The release also started the link's probe; it is allowed to finish before TearDown takes the
    // panel away.
    ASSERT_TRUE(rt.waitForWork(5000));
    frames(17);
}

TEST_F(AboutFixture, CloseSlidesUpThenFreesAndTellsTheAppOnce) {
    open();
    auto exit = find("exit.png");
    // A plain pointer, good only until the slide ends and the group is emptied, so it is read
    // right after the first tap.
    auto* backdrop = panel()->child(0);
    tap(exit);
    EXPECT_FALSE(backdrop->isVisible) << "the backdrop goes at once";
    tap(exit);  // a second tap on the way out
    EXPECT_EQ(closed, 0);
    frames(200);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(about->isOpen());
    EXPECT_EQ(panel()->numChildren(), 0);
    EXPECT_FLOAT_EQ(panel()->y, 0) << "a fresh group, ready for the next display";
    // Long enough for a second slide, had the second tap started one, to end and raise the count
    // to 2.
    frames(500);
    EXPECT_EQ(closed, 1);

    // Opened again, the panel is whole and drops in as before.
    open();
    EXPECT_TRUE(find("exit.png"));
    EXPECT_FLOAT_EQ(panel()->y, 0);
}

TEST_F(AboutFixture, DisplayWhileOpenBuildsOnePanelNotTwo) {
    open();
    const int members = panel()->numChildren();
    about->display();
    frames(600);
    EXPECT_EQ(panel()->numChildren(), members);
    EXPECT_EQ(about->root()->numChildren(), 1);
    // Nothing of the promotion's place is taken while there is no promotion.
    for (const auto& m : panel()->children()) {
        if (m->kind() == Kind::Rect) continue;  // backdrop and panel
        // The point lies in the gap between the rating line at 230 and the icons at 415.
        EXPECT_FALSE(m->contentBounds().contains({160, 320}));
    }
}

}  // namespace
