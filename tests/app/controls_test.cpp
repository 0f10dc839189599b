// The game's controls as a player's finger meets them, in the game as main()
// builds it on the headless backend: every control acts only when the
// finger that went down on it is lifted on it (a press that slides off does
// nothing, plays no click), and a panel that lies over a screen takes every
// touch that lands on it, so that nothing under it reacts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/driver.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/null_audio.h"
#include "support/loopback.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The way from the splash to level 1 of Medium, with its objectives panel up.
const char* kToObjectives =
    "advance 9000\npress image:playbtn.png\nadvance 1000\npress Medium\nadvance 1500\ntap 35 48\nadvance 1500\n";
// Ads on, a banner and full-screen ads both, as a publisher sets them.
const std::map<std::string, std::string> kAdsOn = {{"adkeys.appid", "sim-app"},
                                                    {"adkeys.interstitial_id", "sim-int"},
                                                    {"adkeys.banner_id", "sim-ban"},
                                                    {"adkeys.adtoshow", "all"}};
// A tall board (eleven rows, the bottom one low on the screen) where cell 23
// (column 3, bottom row) swapped to the right lines up three in the bottom row.
const char* kTallBoard =
    "board moves=10 target=1000000\n"
    "f d b d c a f a b\nb c c d d c e a c\nd c e f c d e e c\nf d f e b d f e f\na c d f e e d c d\n"
    "d f d b d b d b f\nf e b c d c a b b\nb f d a f e b e a\nd d e b c b f a f\nf a a e b d f d e\n"
    "e e a e e b c d c\nend\n";
// A level whose one swap (cell 8 to the right) ends it lost.
const char* kLost =
    "board moves=1 target=100000\na c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\nend\n"
    "swap 8 right\nsettle\nadvance 3000\n";

// One game, headless, on documents of its own; the probe goes to a loopback
// port where nothing listens, so nothing leaves the machine and every link
// finds the network down.
struct Game {
    fs::path dir;
    eng::Runtime rt{3};
    std::unique_ptr<eng::Files> files;
    eng::NullAudio audio;
    std::unique_ptr<eng::headless::HeadlessHost> host;
    std::unique_ptr<app::App> app;
    std::unique_ptr<app::Driver> driver;

    // `settings` as --setting gives them (ads on, say).
    explicit Game(const std::string& name, const std::map<std::string, std::string>& settings = {})
        : dir(fs::temp_directory_path() / ("fq-controls-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(dir);
        fs::create_directories(dir / "docs");
        files = std::make_unique<eng::Files>((dir / "docs").string(), FQ_TEST_RESOURCE_DIR);
        host = std::make_unique<eng::headless::HeadlessHost>(rt, FQ_TEST_RESOURCE_DIR, files->documentsDir());
        app = std::make_unique<app::App>(rt, *files, audio);
        driver = std::make_unique<app::Driver>(*host, *app);
        app->gameconfig().console = [](const std::string&) {};
        std::map<std::string, std::string> all = settings;
        all["probe.host"] = "127.0.0.1";
        all["probe.port"] = std::to_string(testsupport::Loopback::closedPort());
        EXPECT_TRUE(app->gameconfig().applySettings(all).empty());
        std::string error;
        EXPECT_TRUE(app->loadLevels(error)) << error;
        app->start();
    }
    ~Game() {
        driver.reset();
        app.reset();
        host.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::vector<json> run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        EXPECT_EQ(driver->run(in, out, err), 0) << err.str() << "in:\n" << script;
        std::vector<json> v;
        std::istringstream lines(out.str());
        for (std::string l; std::getline(lines, l);) v.push_back(json::parse(l));
        return v;
    }
    json state() { return run("state\n").at(0); }
    // Whether `text` is drawn on the screen (the logo's scattered letters
    // stand far off it).
    bool showsText(const std::string& text) {
        const json texts = run("texts\n").at(0)["texts"];
        for (const auto& t : texts)
            if (t["text"] == text && t["x"] >= 0 && t["x"] <= 320 && t["y"] >= 0 && t["y"] <= 480) return true;
        return false;
    }
    // The sounds started since the last ask.
    std::vector<std::string> sounds() { return run("sounds\n").at(0)["played"].get<std::vector<std::string>>(); }
};

bool showsItself(const eng::DisplayObject& o, const std::string& name, bool image) {
    if (!o.isVisible || o.alpha <= 0) return false;
    if (image && o.kind() == eng::Kind::Image) return static_cast<const eng::ImageObject&>(o).file == name;
    if (!image && o.kind() == eng::Kind::Text) return static_cast<const eng::TextObject&>(o).text() == name;
    if (o.isGroup())
        for (const auto& c : static_cast<const eng::Group&>(o).children())
            if (showsItself(*c, name, image)) return true;
    return false;
}

// The topmost visible control that shows `name` (a text, or image:FILE).
const eng::DisplayObject* topmostControl(const eng::DisplayObject& o, const std::string& name, bool image) {
    if (!o.isVisible || o.alpha <= 0) return nullptr;
    if (o.isGroup()) {
        const auto& kids = static_cast<const eng::Group&>(o).children();
        for (size_t i = kids.size(); i-- > 0;)
            if (auto* hit = topmostControl(*kids[i], name, image)) return hit;
    }
    return o.hasTouchListener() && showsItself(o, name, image) ? &o : nullptr;
}

std::string at(eng::Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

bool clicked(const std::vector<std::string>& sounds) {
    return std::find(sounds.begin(), sounds.end(), "select") != sounds.end();
}

struct Control {
    const char* name;
    std::string setup;    // brings the control up
    std::string control;  // what it shows: a text, image:FILE, or alert:LABEL
    eng::Vec2 slideTo;    // where a finger that went down on it slides off to
    std::string after;    // the time its action takes
    std::function<bool(Game&)> acted;
    eng::Vec2 point{-1, -1};  // where it lies, for a control that shows no name of its own
};

eng::Vec2 centreOf(Game& g, const Control& c) {
    if (c.point.x >= 0) return c.point;
    if (c.control.rfind("alert:", 0) == 0) {
        auto p = g.app->alerts().buttonCentre(c.control.substr(6));
        EXPECT_TRUE(p.has_value()) << "no alert button " << c.control;
        return p.value_or(eng::Vec2{-100, -100});
    }
    bool image = c.control.rfind("image:", 0) == 0;
    const auto* o = topmostControl(g.rt.stage(), image ? c.control.substr(6) : c.control, image);
    EXPECT_NE(o, nullptr) << "nothing shows " << c.control;
    return o ? o->contentBounds().centre() : eng::Vec2{-100, -100};
}

std::vector<Control> controls() {
    auto screenIs = [](const char* s) { return [s](Game& g) { return g.state()["screen"] == s; }; };
    auto panelIs = [](const char* p) { return [p](Game& g) { return g.state()["panel"] == p; }; };
    const std::string main = "advance 9000\n";
    const std::string modes = main + "press image:playbtn.png\nadvance 1000\n";
    const std::string options = "start 3 1\npress Options\nadvance 800\n";
    return {
        {"the main screen's play button", main, "image:playbtn.png", {300, 60}, "advance 1000\n",
         screenIs("choosemain")},
        {"the main screen's speaker switch", main, "image:speakon.png", {160, 200}, "",
         [](Game& g) { return g.state()["config"]["soundstate"] == "off"; }},
        {"the main screen's about button", main, "About", {160, 240}, "advance 800\n", panelIs("about")},
        {"a mode plate", modes, "Medium", {300, 470}, "advance 1500\n", screenIs("levelchoose")},
        {"a level box, slid onto the next one", modes + "press Medium\nadvance 1500\n", "", {98, 48},
         "advance 1500\n", screenIs("level"), {35, 48}},
        {"the objectives panel's resume button", kToObjectives, "image:resume.png", {160, 240}, "advance 1500\n",
         [](Game& g) { return g.state()["panel"] == ""; }},
        {"the level's options button, slid onto the board", "start 3 1\n", "Options", {160, 280}, "advance 800\n",
         panelIs("leveloptions")},
        {"the options menu's music switch", options, "", {160, 420}, "",
         [](Game& g) { return g.state()["config"]["musicstate"] == "off"; }, {175, 210}},
        {"the options menu's close icon", options, "image:exit.png", {160, 240}, "advance 800\n", panelIs("")},
        {"the options menu's home button", options, "image:btnhome.png", {160, 240}, "advance 1500\n",
         screenIs("mainscreen")},
        {"the about panel's close icon", main + "press About\nadvance 800\n", "image:exit.png", {160, 240},
         "advance 600\n", panelIs("")},
        {"the guide's Next", main + "press How to Play\nadvance 800\n", "Next", {160, 240}, "",
         [](Game& g) { return g.showsText("How to Play - Page 2 of 14"); }},
        {"the quit confirmation's No, slid onto Quit", main + "key back\nadvance 400\n", "[ No ]", {100, 285}, "",
         [](Game& g) { return g.state()["panel"] == ""; }},
        {"the lost level's restart button", kLost, "image:btnrestart.png", {160, 240}, "advance 1500\n",
         panelIs("objectives")},
        {"an alert's button", main + "press image:fb.png\nnetwait\nadvance 100\n", "alert:OK", {160, 100}, "",
         [](Game& g) { return !g.state().contains("alert"); }},
    };
}

// A press that slides off a control and lifts elsewhere does nothing and
// plays no click; the control then still acts on a tap.
TEST(Controls, APressThatSlidesOffDoesNothingAndOneLiftedOnTheControlActs) {
    int n = 0;
    for (const Control& c : controls()) {
        SCOPED_TRACE(c.name);
        Game g(std::to_string(n++));
        g.run(c.setup);
        ASSERT_FALSE(c.acted(g)) << "acted before it was touched";
        eng::Vec2 p = centreOf(g, c);
        g.sounds();
        g.run("drag " + at(p) + " " + at(c.slideTo) + "\n" + c.after);
        EXPECT_FALSE(c.acted(g)) << "a press that slid off acted";
        EXPECT_FALSE(clicked(g.sounds())) << "a press that slid off clicked";
        EXPECT_FALSE(g.rt.quitRequested());
        g.run("tap " + at(p) + "\n" + c.after);
        EXPECT_TRUE(c.acted(g)) << "a tap did not act";
    }
}

// A panel over a screen takes every touch that lands on it: taps and drags
// on it where a control of the screen lies below do nothing to that control,
// nor to the panel.
TEST(Controls, APanelOverAScreenKeepsItsTouchesFromTheControlsBelow) {
    struct Case {
        const char* name;
        std::string setup;
        const char* panel;  // the panel's name in the state
        std::vector<eng::Vec2> points;
        std::function<bool(Game&)> belowActed;
    } cases[] = {
        {"the objectives panel over the options button", kToObjectives, "objectives", {{50, 70}, {15, 60}},
         [](Game& g) { return g.state()["panel"] == "leveloptions"; }},
        {"the about panel over the play button", "advance 9000\npress About\nadvance 800\n", "about",
         {{125, 300}, {195, 300}},
         [](Game& g) { return g.state()["screen"] == "choosemain"; }},
        {"the quit confirmation over the play button", "advance 9000\nkey back\nadvance 400\n", "exitdialog", {{160, 300}},
         [](Game& g) { return g.state()["screen"] == "choosemain"; }},
        {"the options menu over the board", "start 3 1\npress Options\nadvance 800\n", "leveloptions",
         {{130, 300}, {160, 330}},
         [](Game& g) { return g.state()["level"]["swapping"] == true; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game g("panel" + std::to_string(n++));
        g.run(c.setup);
        ASSERT_EQ(g.state()["panel"], c.panel);
        for (eng::Vec2 p : c.points) {
            SCOPED_TRACE(at(p));
            g.sounds();
            g.run("tap " + at(p) + "\ndrag " + at(p) + " " + at({p.x + 30, p.y}) + "\n");
            EXPECT_FALSE(c.belowActed(g));
            g.run("advance 1500\n");
            EXPECT_FALSE(c.belowActed(g));
            EXPECT_EQ(g.state()["panel"], c.panel) << "the panel itself took the touch as a tap";
            EXPECT_FALSE(clicked(g.sounds()));
        }
    }
}

// Where a player's finger goes on a control: the middle of the lettering of
// a text (a boxed text's box may reach far below its lines), the middle of
// anything else.
eng::Vec2 aimAt(const eng::DisplayObject& o) {
    if (o.kind() == eng::Kind::Text) {
        eng::Bounds drawn = static_cast<const eng::TextObject&>(o).contentLetteringBounds();
        if (!drawn.empty) return drawn.centre();
    }
    return o.contentBounds().centre();
}

// Closes a full-screen ad over the game as a player would, if one is up.
void closeCard(Game& g) {
    if (g.app->adClient().covering()) g.run("press image:exit.png\nadvance 1500\n");
}

// With the banner up or without it, a tap at the middle of each control
// reaches the control: the banner lies below the content, over none of it.
TEST(Controls, ATapAtTheMiddleOfEachControlReachesItWithABannerAndWithout) {
    auto screenIs = [](const char* s) { return [s](Game& g) { return g.state()["screen"] == s; }; };
    auto panelIs = [](const char* p) { return [p](Game& g) { return g.state()["panel"] == p; }; };
    auto alertSays = [](const char* part) {
        return [part](Game& g) {
            json st = g.state();
            return st.contains("alert") && st["alert"]["message"].get<std::string>().find(part) != std::string::npos;
        };
    };
    auto shows = [](const char* image) {
        return [image](Game& g) { return topmostControl(g.rt.stage(), image, true) != nullptr; };
    };
    // The main screen once the banner is up (it comes 2.5 s after the screen).
    const std::string main = "advance 13000\n";
    const std::string levels = main + "press image:playbtn.png\nadvance 1000\npress Medium\nadvance 1500\n";
    struct Case {
        const char* name;
        std::string setup;
        std::string control;  // a text, or image:FILE
        std::string after;
        std::function<bool(Game&)> acted;
    } cases[] = {
        {"the play button", main, "image:playbtn.png", "advance 1000\n", screenIs("choosemain")},
        {"About", main, "About", "advance 800\n", panelIs("about")},
        {"How to Play", main, "How to Play", "advance 800\n", panelIs("howto")},
        {"More Apps", main, "More Apps by this developer", "netwait\nadvance 100\n", alertSays("other Games")},
        {"the speaker", main, "image:speakon.png", "",
         [](Game& g) { return g.state()["config"]["soundstate"] == "off"; }},
        {"the like button", main, "image:fb.png", "netwait\nadvance 100\n", alertSays("FaceBook")},
        {"the level selection's home button", levels, "image:homebtn.png", "advance 1500\n", screenIs("mainscreen")},
        {"the level selection's right arrow", levels, "image:rightarrow.png", "advance 1500\n", shows("leftarrow.png")},
        {"the level selection's left arrow", levels + "press image:rightarrow.png\nadvance 1500\n",
         "image:leftarrow.png", "advance 1500\n", [shows](Game& g) { return !shows("leftarrow.png")(g); }},
        {"a level box", levels, "image:whitebox1.png", "advance 1500\n", screenIs("level")},
        {"the objectives panel's resume button", levels + "tap 35 48\nadvance 1500\n", "image:resume.png",
         "advance 1500\n", panelIs("")},
    };
    for (bool ads : {false, true}) {
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ads ? ", with the banner" : ", without ads"));
            Game g("aim" + std::to_string(ads) + "-" + std::to_string(n++), ads ? kAdsOn : std::map<std::string, std::string>{});
            g.run(c.setup);
            closeCard(g);
            ASSERT_EQ(g.state()["ads"]["banner"], ads ? "visible" : "closed");
            ASSERT_FALSE(c.acted(g)) << "acted before it was touched";
            bool image = c.control.rfind("image:", 0) == 0;
            const eng::DisplayObject* o = topmostControl(g.rt.stage(), image ? c.control.substr(6) : c.control, image);
            ASSERT_NE(o, nullptr) << "nothing shows " << c.control;
            eng::Vec2 p = aimAt(*o);
            EXPECT_LT(p.y, 480) << "the control shows in the content";
            g.run("tap " + at(p) + "\n" + c.after);
            EXPECT_TRUE(c.acted(g)) << "a tap at " << at(p) << " did not act";
        }
    }
}

// The board's bottom row takes a swap with the banner up as without it.
TEST(Controls, TheBoardsBottomRowTakesASwapWithABannerAndWithout) {
    for (bool ads : {false, true}) {
        SCOPED_TRACE(ads ? "with the banner" : "without ads");
        Game g(std::string("bottom-row") + (ads ? "-ads" : ""), ads ? kAdsOn : std::map<std::string, std::string>{});
        g.run(std::string("advance 13000\n") + kTallBoard);
        closeCard(g);
        json before = g.state();
        ASSERT_EQ(before["ads"]["banner"], ads ? "visible" : "closed");
        ASSERT_EQ(before["level"]["movesleft"], 10);
        g.run("swap 23 right\nsettle\n");
        json after = g.state();
        EXPECT_EQ(after["level"]["movesleft"], 9) << "the swap was not taken";
        EXPECT_GT(after["level"]["score"], 0);
    }
}

// The banner still takes a tap, as a finger on its strip gives it (the
// driver's press): the click reaches the ad front. A tap of the content
// never lands on it, even at a point that lies where the strip is drawn.
TEST(Controls, TheBannerTakesATapOnItsStripAndNoneOfTheContents) {
    Game g("banner-tap", kAdsOn);
    std::vector<std::string> heard;
    g.run("advance 13000\n");
    ASSERT_NE(g.app->xad().adapter(), nullptr);
    g.app->xad().adapter()->onEvent = [&](const eng::AdEvent& e) { heard.push_back(e.phase + ":" + e.type); };
    ASSERT_EQ(g.state()["ads"]["banner"], "visible");
    g.run("tap 160 505\ntap 160 455\nadvance 100\n");
    EXPECT_EQ(heard, std::vector<std::string>{});
    g.run("press Advertisement\nadvance 100\n");
    EXPECT_EQ(heard, std::vector<std::string>{"clicked:banner"});
    EXPECT_EQ(g.state()["screen"], "mainscreen");
    EXPECT_EQ(g.state()["panel"], "");
    g.app->xad().adapter()->onEvent = nullptr;
}

}  // namespace
