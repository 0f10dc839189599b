// The splash, run frame by frame from launch to the hand-over on temp
// documents and resource folders with a recording audio device: the credit
// line and tagline, the cross-fade, the logo's 32 members and their
// entrance, the order in which the shuffle sets them off, where they come to
// rest, the hand-over (balloons to the front, the sway, the stored switches,
// the music, onDone) and that nothing of the splash runs once it is over or
// freed.
#include "screens/splash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../sound/fake_audio.h"
#include "effects/trimmed.h"

using namespace game;
using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1000.0 / 60;

// One launch: the base layer on the stage's bottom, the splash's own root
// above it and the logo group on top, as the main screen will hold it. The
// resource folder ships settings.json with every switch on; `stored` is the
// player's copy from an earlier run, if any.
struct Launch {
    fs::path dir;
    Runtime rt{23};
    FakeAudio audio;
    Files files;
    GameConfig gameconfig{&files, &rt};
    UiKit kit{rt};
    KeySound keysound{rt, audio, gameconfig, files.resourceDir()};
    Effects effects{rt};
    Ref<Group> base = std::make_shared<Group>();
    Ref<Group> logo = std::make_shared<Group>();
    Logo held{logo};  // the members' homes, as the main screen holds them
    std::unique_ptr<Splash> splash;
    long frame = 0;
    int done = 0;
    double doneAt = -1;
    double shuffleAt = -1;  // the frame the full clatter started in

    static fs::path makeFolders(const std::optional<std::string>& stored) {
        static int serial = 0;
        fs::path d = fs::temp_directory_path() /
                     ("fq-splash-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(d);
        fs::create_directories(d / "res");
        fs::create_directories(d / "docs");
        std::ofstream(d / "res" / "settings.json") << R"({"soundstate":"on","musicstate":"on","bannerstate":"on"})";
        if (stored) std::ofstream(d / "docs" / "settings.json") << *stored;
        return d;
    }

    explicit Launch(const std::optional<std::string>& stored = std::nullopt,
                    const std::string& url = "https://www.quillory.example/")
        : dir(makeFolders(stored)), files((dir / "docs").string(), (dir / "res").string()) {
        gameconfig.console = [](const std::string&) {};
        gameconfig.onSwitchesLoaded = [this] { keysound.checksound(); };
        gameconfig.getAppConfig().url = url;
        rt.stage().insert(0, base);
        splash = std::make_unique<Splash>(rt, gameconfig, kit, keysound, effects, base, held);
        rt.stage().insert(logo);
        splash->onDone = [this] {
            ++done;
            doneAt = rt.now();
        };
    }
    ~Launch() {
        splash.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void step() {
        size_t before = audio.plays.size();
        ++frame;
        rt.frame(frame * kFrame);
        for (size_t i = before; i < audio.plays.size(); ++i)
            if (audio.plays[i].file == "scrabble.mp3" && audio.plays[i].options.duration == 0) shuffleAt = rt.now();
    }
    // Runs every frame up to and including the one at `ms`.
    void runTo(double ms) {
        while ((frame + 1) * kFrame <= ms + 1e-9) step();
    }
    void runUntilShuffle() {
        while (shuffleAt < 0 && rt.now() < 5000) step();
        ASSERT_GE(shuffleAt, 0) << "the shuffle never began";
    }

    Ref<Group> textLayer() const {
        return splash->root()->numChildren() ? std::dynamic_pointer_cast<Group>(splash->root()->childRef(0)) : nullptr;
    }
    ImageObject* backdrop() const {
        auto* b = static_cast<ImageObject*>(base->child(base->numChildren() - 1));
        return b && b->file == "bg2.jpg" ? b : nullptr;
    }
    std::vector<const FakeAudio::Play*> playsOf(const std::string& file) const {
        std::vector<const FakeAudio::Play*> out;
        for (const auto& p : audio.plays)
            if (p.file == file) out.push_back(&p);
        return out;
    }
};

// Where a member stands and how it looks, to see whether anything moves it.
struct Pose {
    float x, y, xScale, yScale, rotation, alpha;
    bool operator==(const Pose&) const = default;
};
Pose pose(const DisplayObject& o) { return {o.x, o.y, o.xScale, o.yScale, o.rotation, o.alpha}; }
std::vector<Pose> poses(const Group& g) {
    std::vector<Pose> out;
    for (const auto& m : g.children()) out.push_back(pose(*m));
    return out;
}
bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-4; }

TEST(SplashTest, ShowsCreditAndTaglineOverTheSpecksAndTheFaintBackdrop) {
    Launch l;
    l.splash->show();

    auto text = l.textLayer();
    ASSERT_TRUE(text);
    ASSERT_EQ(text->numChildren(), 2);
    // The credit on one line from (20, 185), where the first line of a
    // 340 by 100 box about (190, 235) starts, in a box as wide as it may
    // run; the tagline in its box.
    struct Expected {
        std::string text, font;
        float size, x, y, w, h, anchor;
        Color colour;
    } expected[] = {
        {"QUILLORY.EXAMPLE MMXXVI", "Rockwell", 25, 20, 185, 296, 0, 0, {1, 1, 1, 1}},
        {"\"Moonwright in his secret laboratory.\"", "Architects Daughter", 12, 215, 265, 400, 100, 0.5f,
         {0.8f, 0.8f, 0.8f, 1}},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].text);
        ASSERT_EQ(text->child(i)->kind(), Kind::Text);
        const auto& t = static_cast<const TextObject&>(*text->child(i));
        const Expected& e = expected[i];
        EXPECT_EQ(t.text(), e.text);
        EXPECT_EQ(t.style.font, e.font);
        EXPECT_EQ(t.style.size, e.size);
        EXPECT_EQ(t.style.boxWidth, e.w);
        EXPECT_EQ(t.style.boxHeight, e.h);
        EXPECT_EQ(t.x, e.x);
        EXPECT_EQ(t.y, e.y);
        EXPECT_EQ(t.anchorX, e.anchor);
        EXPECT_EQ(t.anchorY, e.anchor);
        EXPECT_FLOAT_EQ(t.fill.color.r, e.colour.r);
        EXPECT_FLOAT_EQ(t.fill.color.g, e.colour.g);
        EXPECT_FLOAT_EQ(t.fill.color.b, e.colour.b);
    }

    // Every image the board needs, as 1 by 1 specks at the origin, then the
    // backdrop above them, nearly transparent.
    const std::vector<std::string> specks = {
        "bar2.png",    "bar3.png",
        "candya.png",  "candya1.png", "candya2.png", "candyb.png", "candyb1.png", "candyb2.png",
        "candyc.png",  "candyc1.png", "candyc2.png", "candyd.png", "candyd1.png", "candyd2.png",
        "candye.png",  "candye1.png", "candye2.png", "candyf.png", "candyf1.png", "candyf2.png",
        "candyam.png", "candybm.png", "candycm.png", "candydm.png", "candyem.png", "candyfm.png",
        "pop.png",     "popa.png",    "popb.png",    "popc.png",   "popd.png",    "pope.png",    "popf.png",
        "jelly.png",   "twirl1.png",  "twirl2.png",  "twirl3.png", "twirl4.png",
        "colored_stars.png", "snow.png", "icing1.png", "icing2.png", "icing3.png",
        "candyz.png",  "net.png",     "spark.png",   "smoke.png",  "snow.png"};
    ASSERT_EQ(l.base->numChildren(), static_cast<int>(specks.size()) + 1);
    for (size_t i = 0; i < specks.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(l.base->child(static_cast<int>(i))->kind(), Kind::Image);
        const auto& img = static_cast<const ImageObject&>(*l.base->child(static_cast<int>(i)));
        EXPECT_EQ(img.file, specks[i]);
        // A trimmed picture's speck is the part of the unit square that shows.
        const Placement whole = placeWhole(img.file, 1, 1);
        EXPECT_FLOAT_EQ(img.width, whole.width);
        EXPECT_FLOAT_EQ(img.height, whole.height);
        EXPECT_FLOAT_EQ(img.anchorX, whole.anchorX);
        EXPECT_FLOAT_EQ(img.anchorY, whole.anchorY);
        EXPECT_EQ(img.x, 0);
        EXPECT_EQ(img.y, 0);
    }
    ImageObject* bg = l.backdrop();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->width, 500);
    EXPECT_EQ(bg->height, 710);
    EXPECT_EQ(bg->x, 160);
    EXPECT_EQ(bg->y, 240);
    EXPECT_FLOAT_EQ(bg->alpha, 0.01f);

    // The sounds are loaded, channels 1 and 2 kept, nothing plays yet.
    EXPECT_EQ(l.audio.loaded.size(), KeySound::soundFiles().size());
    EXPECT_EQ(l.audio.reserved, 2);
    EXPECT_TRUE(l.audio.plays.empty());
    EXPECT_EQ(l.logo->numChildren(), 0);

    // The backdrop and the specks are drawn (and so read) after the first
    // frame, the backdrop first, then the specks a few a frame, so that the
    // first frame comes without waiting for them.
    auto shown = [&] {
        int n = 0;
        for (size_t i = 0; i < specks.size(); ++i) n += l.base->child(static_cast<int>(i))->isVisible ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(bg->isVisible);
    l.step();
    EXPECT_EQ(shown(), 0) << "none in the first frame";
    EXPECT_FALSE(bg->isVisible) << "nor the backdrop";
    l.step();
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(bg->isVisible) << "the backdrop in the second";
    for (int frame = 3, before = 0; frame <= 13; ++frame) {
        l.step();
        EXPECT_LE(shown() - before, 6) << "frame " << frame;
        EXPECT_GT(shown(), 0) << "frame " << frame;
        before = shown();
    }
    EXPECT_EQ(shown(), static_cast<int>(specks.size())) << "every speck out within the first fifth of a second";
}

// The maker's domain in capitals, whatever the address looks like, then the
// game's year.
TEST(SplashTest, CreditLineIsTheMakersDomainInCapitalsAndTheYear) {
    struct Case {
        std::string url, credit;
    } cases[] = {
        {"https://www.quillory.example/", "QUILLORY.EXAMPLE MMXXVI"},
        {"http://quillory.example", "QUILLORY.EXAMPLE MMXXVI"},
        {"WWW.Quillory.Example/games/", "QUILLORY.EXAMPLE MMXXVI"},
        {"https://shop.quillory.example:8080/apps?id=7#top", "SHOP.QUILLORY.EXAMPLE MMXXVI"},
        {"https://guest@www.quillory.example/", "QUILLORY.EXAMPLE MMXXVI"},
        // Only "www." as a whole label is the web's prefix.
        {"https://wwwquillory.example/", "WWWQUILLORY.EXAMPLE MMXXVI"},
        {"https://www2.quillory.example/", "WWW2.QUILLORY.EXAMPLE MMXXVI"},
        {"", "MMXXVI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Launch l(std::nullopt, c.url);
        l.splash->show();
        auto text = l.textLayer();
        ASSERT_TRUE(text && text->numChildren() >= 1);
        EXPECT_EQ(static_cast<const TextObject&>(*text->child(0)).text(), c.credit);
    }
}

// Letters 0.6 of their size wide and an M as wide as its size; lines 1.3
// high.
struct SlabLetters : TextMeasurer {
    Vec2 measure(const std::string& text, const TextStyle& style) override {
        float w = 0;
        for (char c : text) w += (c == 'M' ? 1.0f : 0.6f) * style.size;
        return {w, 1.3f * style.size};
    }
};

// With texts measured: a credit too long for the line from x 20 takes a
// smaller size and ends inside the screen, a short one keeps size 25; a
// letter too wide for its square from x -15 is drawn further left, ending
// at the square's right edge, and the others stay where they are.
TEST(SplashTest, TheCreditStandsOnOneLineInsideTheScreenAndTheLettersInTheirSquares) {
    struct Case {
        std::string url;
        bool shrinks;
    } cases[] = {{"https://www.quillory.example/", true}, {"https://q.example/", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Launch l(std::nullopt, c.url);
        SlabLetters letters;
        l.rt.stage().textMeasurer = &letters;
        l.splash->show();
        auto& credit = static_cast<TextObject&>(*l.textLayer()->child(0));
        EXPECT_EQ(credit.style.size < 25, c.shrinks);
        EXPECT_LE(credit.x + credit.drawnWidth(), 316);
        if (c.shrinks) {
            EXPECT_GT(credit.x + letters.measure(credit.text(), {credit.style.font, credit.style.size + 1}).x, 316)
                << "no smaller than it must be";
        }
        l.rt.stage().textMeasurer = nullptr;
    }

    Launch l;
    SlabLetters letters;
    l.rt.stage().textMeasurer = &letters;
    l.splash->show();
    l.runTo(2100);  // the logo is built
    ASSERT_EQ(l.logo->numChildren(), 32);
    for (int i : {0, 6, 18, 21}) {  // F and M of the title, M and C of the subtitle
        const auto& m = static_cast<const Group&>(*l.logo->child(i));
        const auto& square = static_cast<const RectObject&>(*m.child(0));
        const auto& letter = static_cast<const TextObject&>(*m.child(1));
        const bool big = i < 12, wide = letter.text() == "M";
        SCOPED_TRACE(letter.text());
        const float right = square.x + square.width / 2;
        if (wide) {
            EXPECT_FLOAT_EQ(letter.x + letter.drawnWidth(), right);
        } else {
            EXPECT_EQ(letter.x, big ? -15 : -7);
            EXPECT_LE(letter.x + letter.drawnWidth(), right);
        }
    }
    l.rt.stage().textMeasurer = nullptr;
}

TEST(SplashTest, TextsFadeOutAsTheBackdropFadesInFrom1000ms) {
    Launch l;
    l.splash->show();
    auto text = l.textLayer();
    ImageObject* bg = l.backdrop();
    ASSERT_TRUE(text && bg);

    l.runTo(1000 - kFrame);
    EXPECT_FLOAT_EQ(text->alpha, 1);
    EXPECT_FLOAT_EQ(bg->alpha, 0.01f);
    l.runTo(1500);
    EXPECT_NEAR(text->alpha, 0.505, 0.02);
    EXPECT_NEAR(bg->alpha, 0.505, 0.02);
    EXPECT_EQ(l.logo->numChildren(), 0);
    l.runTo(2000 - kFrame);
    EXPECT_GT(text->alpha, 0.01f);
    EXPECT_EQ(l.logo->numChildren(), 0) << "the logo comes when the backdrop is in";
    l.runTo(2000);
    EXPECT_FLOAT_EQ(text->alpha, 0.01f);
    EXPECT_FLOAT_EQ(bg->alpha, 1);
    EXPECT_EQ(l.logo->numChildren(), 32);
    EXPECT_FALSE(l.held.scattered);
}

// What member i (from 1) of the logo is when built.
struct MemberSpec {
    char letter;  // 0 for a balloon
    std::string image;
    bool title;
    float x, y;
};
std::vector<MemberSpec> logoTable() {
    std::vector<MemberSpec> t;
    const std::string row1 = "FIZZLUM", row2 = "QUIRK", sub = "MATCH 3 PUZZLE";
    const char* balloons[] = {"candyf.png", "candye.png", "candya.png", "candyc.png", "candyb.png", "candyd.png"};
    for (int i = 1; i <= 7; ++i) t.push_back({row1[i - 1], "", true, i * 45.0f - 18, 100});
    for (int i = 1; i <= 5; ++i) t.push_back({row2[i - 1], "", true, i * 45.0f + 25, 150});
    for (int i = 0; i < 6; ++i) t.push_back({0, balloons[i], false, 38.0f + 50 * i, 185});
    for (int i = 1; i <= 14; ++i) t.push_back({sub[i - 1], "", false, i * 22.0f, 220});
    return t;
}

bool inHundredths(const Color& c) {
    for (float v : {c.r, c.g, c.b})
        if (v < 0.01f - 1e-6f || v > 1 + 1e-6f || !isWhole(v * 100)) return false;
    return true;
}

TEST(SplashTest, LogoIsBuiltInTheTablesOrderScatteredAndThrownIn) {
    Launch l;
    l.splash->show();
    while (l.logo->numChildren() == 0 && l.rt.now() < 3000) l.step();
    ASSERT_EQ(l.logo->numChildren(), 32);
    const double builtAt = l.rt.now();

    // The short clatter of the entrance, in the frame of the build.
    const FakeAudio::Play* last = l.audio.last();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->file, "scrabble.mp3");
    EXPECT_EQ(last->options.channel, KeySound::kScrabbleChannel);
    EXPECT_EQ(last->options.duration, 1000);

    const auto table = logoTable();
    std::vector<Color> colours;
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE("member " + std::to_string(i + 1));
        const MemberSpec& s = table[static_cast<size_t>(i)];
        ASSERT_TRUE(l.logo->child(i)->isGroup());
        const auto& m = static_cast<const Group&>(*l.logo->child(i));
        const Logo::Member* home = l.held.find(m);
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->homeX, s.x);
        EXPECT_EQ(home->homeY, s.y);
        EXPECT_EQ(home->balloon, s.letter == 0);
        // Scattered, and turned by the angle it keeps as its thrown tilt.
        EXPECT_TRUE(isWhole(m.x) && m.x >= 41 && m.x <= 290) << m.x;
        EXPECT_TRUE(isWhole(m.y) && m.y >= 41 && m.y <= 440) << m.y;
        EXPECT_TRUE(isWhole(m.rotation) && m.rotation >= 1 && m.rotation <= 360) << m.rotation;
        EXPECT_EQ(home->thrownTurn, m.rotation);
        EXPECT_EQ(m.xScale, 3) << "the entrance starts at three times the size";
        EXPECT_FLOAT_EQ(m.alpha, s.letter == ' ' ? 0.01f : 1.0f);

        if (s.letter == 0) {
            ASSERT_EQ(m.numChildren(), 1);
            ASSERT_EQ(m.child(0)->kind(), Kind::Image);
            const auto& img = static_cast<const ImageObject&>(*m.child(0));
            EXPECT_EQ(img.file, s.image);
            EXPECT_EQ(img.width, 50);
            EXPECT_EQ(img.height, 50);
            EXPECT_EQ(img.x, 0);
            EXPECT_EQ(img.y, 0);
            continue;
        }
        const bool big = i < 12;
        ASSERT_EQ(m.numChildren(), 3);
        ASSERT_EQ(m.child(0)->kind(), Kind::Rect);
        ASSERT_EQ(m.child(1)->kind(), Kind::Text);
        ASSERT_EQ(m.child(2)->kind(), Kind::Image);
        const auto& square = static_cast<const RectObject&>(*m.child(0));
        EXPECT_EQ(square.width, big ? 43 : 20);
        EXPECT_EQ(square.height, big ? 43 : 20);
        EXPECT_EQ(square.x, -2);
        EXPECT_EQ(square.y, -2);
        EXPECT_FLOAT_EQ(square.alpha, 0.5f);
        const auto& letter = static_cast<const TextObject&>(*m.child(1));
        EXPECT_EQ(letter.text(), std::string(1, s.letter));
        EXPECT_TRUE(letter.embossed);
        EXPECT_EQ(letter.style.font, "Rockwell");
        EXPECT_EQ(letter.style.size, big ? 40 : 18);
        // Placed by its top-left corner.
        EXPECT_EQ(letter.anchorX, 0);
        EXPECT_EQ(letter.anchorY, 0);
        EXPECT_EQ(letter.x, big ? -15 : -7);
        EXPECT_EQ(letter.y, big ? -26 : -12);
        EXPECT_FLOAT_EQ(letter.fill.color.r, 1);
        EXPECT_FLOAT_EQ(letter.fill.color.g, 1);
        EXPECT_FLOAT_EQ(letter.fill.color.b, 1);
        const auto& frame = static_cast<const ImageObject&>(*m.child(2));
        EXPECT_EQ(frame.file, "whitebox.png");
        EXPECT_EQ(frame.width, big ? 50 : 24);
        EXPECT_EQ(frame.height, big ? 50 : 24);
        EXPECT_EQ(frame.x, 0);
        EXPECT_EQ(frame.y, 0);
        EXPECT_TRUE(inHundredths(square.fill.color));
        EXPECT_TRUE(inHundredths(frame.fill.color));
        colours.push_back(square.fill.color);
        colours.push_back(frame.fill.color);
    }
    // Colours are drawn for each part: they are not one colour for all.
    int same = 0;
    for (const Color& c : colours) same += c.r == colours[0].r && c.g == colours[0].g && c.b == colours[0].b;
    EXPECT_LT(same, 3);

    // The entrance leaves every member at its scattered place and tilt, at
    // its size, 625 ms later.
    const auto scattered = poses(*l.logo);
    l.runTo(builtAt + 625 + kFrame);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE("member " + std::to_string(i + 1));
        const DisplayObject& m = *l.logo->child(i);
        EXPECT_EQ(m.x, scattered[static_cast<size_t>(i)].x);
        EXPECT_EQ(m.y, scattered[static_cast<size_t>(i)].y);
        EXPECT_FLOAT_EQ(m.xScale, 1);
        EXPECT_FLOAT_EQ(m.rotation, scattered[static_cast<size_t>(i)].rotation);
    }
    EXPECT_LT(l.shuffleAt, 0) << "the shuffle waits 1000 ms after the build";
    l.runUntilShuffle();
    EXPECT_NEAR(l.shuffleAt, builtAt + 1000, kFrame);
}

// Member k (as built) sets off (32 * 80 - k * 100) ms into the shuffle,
// members 26 to 32 at once; its first swing shows as a change of size.
TEST(SplashTest, ShuffleSetsOffMembers26To32AtOnceThen25DownTo1EveryHundredMs) {
    Launch l;
    l.splash->show();
    l.runUntilShuffle();
    std::vector<DisplayObject*> built;
    for (int i = 0; i < 32; ++i) built.push_back(l.logo->child(i));
    for (DisplayObject* m : built) ASSERT_FLOAT_EQ(m->xScale, 1) << "the entrance is over";

    std::vector<double> setOff(32, -1);
    double previous = l.rt.now();
    while (l.rt.now() < l.shuffleAt + 2700) {
        l.step();
        for (size_t k = 0; k < 32; ++k)
            if (setOff[k] < 0 && built[k]->xScale != 1) setOff[k] = previous;
        previous = l.rt.now();
    }
    for (int k = 1; k <= 32; ++k) {
        SCOPED_TRACE("member " + std::to_string(k));
        double at = setOff[static_cast<size_t>(k - 1)] - l.shuffleAt;
        ASSERT_GE(at, 0) << "never set off";
        double due = std::max(0, 32 * 80 - k * 100);
        EXPECT_GE(at, due - 1e-6);
        EXPECT_LT(at, due + kFrame - 1e-6);
    }
    EXPECT_NEAR(setOff[24] - l.shuffleAt, 60, kFrame);
    EXPECT_NEAR(setOff[23] - l.shuffleAt, 160, kFrame);
    EXPECT_NEAR(setOff[0] - l.shuffleAt, 2460, kFrame);
}

// A member first reaches home (origx, a whole 1 to 5 below origy, a tilt of
// at most 4 degrees) at the end of its fifth step; the shake of its last
// step must leave it exactly there.
TEST(SplashTest, EveryMemberComesToRestAtHomeSlightlyLowBeforeTheHandOver) {
    Launch l;
    l.splash->show();
    l.runUntilShuffle();
    std::vector<DisplayObject*> built;
    for (int i = 0; i < 32; ++i) built.push_back(l.logo->child(i));
    auto atHome = [&l](const DisplayObject& m) {
        const Logo::Member* home = l.held.find(m);
        double drop = m.y - home->homeY;
        return m.x == home->homeX && isWhole(drop) && drop >= 1 && drop <= 5 &&
               isWhole(m.rotation) && m.rotation >= -4 && m.rotation <= 4;
    };
    std::vector<std::optional<float>> firstHome(32);
    while (l.rt.now() < l.shuffleAt + 4800) {
        l.step();
        for (size_t k = 0; k < 32; ++k)
            if (!firstHome[k] && built[k]->xScale == 1 && l.rt.now() > l.shuffleAt + 500 && atHome(*built[k]))
                firstHome[k] = built[k]->y;
    }
    EXPECT_EQ(l.done, 0);
    EXPECT_EQ(l.rt.tweens().running(), 0u) << "every chain and shake is over";
    std::set<double> drops, tilts;
    for (size_t k = 0; k < 32; ++k) {
        const DisplayObject& m = *built[k];
        SCOPED_TRACE("member " + std::to_string(k + 1));
        EXPECT_TRUE(atHome(m)) << m.x << ", " << m.y << " turned " << m.rotation;
        EXPECT_FLOAT_EQ(m.xScale, 1);
        EXPECT_FLOAT_EQ(m.yScale, 1);
        ASSERT_TRUE(firstHome[k].has_value());
        EXPECT_EQ(m.y, *firstHome[k]) << "at rest where its fifth step put it";
        drops.insert(m.y - l.held.find(m)->homeY);
        tilts.insert(m.rotation);
    }
    // Drawn for each member.
    EXPECT_GT(drops.size(), 1u);
    EXPECT_GT(tilts.size(), 1u);
    const auto rest = poses(*l.logo);
    l.runTo(l.shuffleAt + 5000 - kFrame);
    EXPECT_EQ(l.done, 0);
    EXPECT_EQ(poses(*l.logo), rest);
}

TEST(SplashTest, HandOverPutsTheBalloonsLastSwaysThemAndEndsTheSplash) {
    Launch l;
    l.splash->show();
    auto text = l.textLayer();
    l.runUntilShuffle();
    // The blank subtitle tiles, as built.
    DisplayObject* blank6 = l.logo->child(23);
    DisplayObject* blank8 = l.logo->child(25);
    l.runTo(l.shuffleAt + 5000 - kFrame);
    ASSERT_EQ(l.done, 0);
    std::vector<DisplayObject*> balloons, others;
    for (const auto& m : l.logo->children()) (l.held.find(*m)->balloon ? balloons : others).push_back(m.get());
    ASSERT_EQ(balloons.size(), 6u);
    std::map<const DisplayObject*, Pose> rest;
    for (const auto& m : l.logo->children()) rest[m.get()] = pose(*m);
    size_t playsBefore = l.audio.plays.size();

    // At its last step the splash has cleaned up and started the music.
    bool readyAtDone = false;
    l.splash->onDone = [&] {
        ++l.done;
        l.doneAt = l.rt.now();
        const FakeAudio::Play* music = l.audio.last();
        readyAtDone = text->numChildren() == 0 && music && music->file == "ambience2.mp3" &&
                      music->options.channel == KeySound::kMusicChannel && music->options.loops == -1 &&
                      l.rt.tweens().running() == 0;
    };
    l.step();
    ASSERT_EQ(l.done, 1);
    EXPECT_GE(l.doneAt, l.shuffleAt + 5000 - 1e-6);
    EXPECT_TRUE(readyAtDone);
    EXPECT_EQ(l.audio.plays.size(), playsBefore + 1);

    for (int i = 0; i < 26; ++i) EXPECT_EQ(l.logo->child(i), others[static_cast<size_t>(i)]) << "position " << i + 1;
    for (int i = 26; i < 32; ++i)
        EXPECT_EQ(l.logo->child(i), balloons[static_cast<size_t>(i - 26)]) << "position " << i + 1;

    // The blanks keep their places, unseen.
    for (auto [blank, x] : {std::pair{blank6, 132.0f}, std::pair{blank8, 176.0f}}) {
        EXPECT_FLOAT_EQ(blank->alpha, 0.01f);
        EXPECT_FLOAT_EQ(blank->x, x);
        EXPECT_GE(blank->y, 221);
        EXPECT_LE(blank->y, 225);
    }

    // From now on only the balloons' sway moves anything.
    EXPECT_EQ(l.rt.tweens().running(), 0u);
    EXPECT_EQ(l.rt.timers().active(), 1u) << "the sway alone";
    auto unmovedButTheSway = [&] {
        for (int i = 0; i < 32; ++i) {
            SCOPED_TRACE("position " + std::to_string(i + 1));
            Pose now = pose(*l.logo->child(i));
            Pose was = rest.at(l.logo->child(i));
            if (i >= 26) {
                EXPECT_EQ(now.rotation, l.kit.danceAngle());
                now.rotation = was.rotation = 0;
            }
            EXPECT_EQ(now, was);
        }
    };
    l.runTo(l.rt.now() + 20 * kFrame);
    EXPECT_NE(l.kit.danceAngle(), 0);
    unmovedButTheSway();
    l.runTo(l.rt.now() + 6000);
    unmovedButTheSway();
    EXPECT_EQ(l.done, 1);
    EXPECT_EQ(l.audio.plays.size(), playsBefore + 1) << "no splash sound after the hand-over";
    EXPECT_EQ(text->numChildren(), 0);
}


// The player's switches from an earlier run are read only at the hand-over:
// the splash's own clatter plays whatever they say, and the music the
// hand-over starts comes after them, turned up to 0.2 either way.
TEST(SplashTest, StoredSwitchesTakeHoldOnlyAtTheHandOver) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        std::string sound, music;
        float master;
    } cases[] = {
        {"sound off", R"({"soundstate":"off","musicstate":"on","bannerstate":"on"})", "off", "on", 0},
        {"music off", R"({"soundstate":"on","musicstate":"off","bannerstate":"off"})", "on", "off", 1},
        {"first launch", std::nullopt, "on", "on", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch l(c.stored);
        l.splash->show();
        l.runUntilShuffle();
        l.runTo(l.shuffleAt + 5000 - kFrame);
        ASSERT_EQ(l.done, 0);
        const AppConfig& cfg = l.gameconfig.getAppConfig();
        EXPECT_EQ(cfg.soundstate.text(), "on");
        EXPECT_EQ(cfg.musicstate.text(), "on");
        EXPECT_EQ(l.audio.volume(0), 1);
        auto clatter = l.playsOf("scrabble.mp3");
        ASSERT_EQ(clatter.size(), 2u) << "the entrance's and the shuffle's";
        EXPECT_EQ(clatter[0]->options.duration, 1000);
        EXPECT_EQ(clatter[1]->options.duration, 0);
        EXPECT_TRUE(l.playsOf("ambience2.mp3").empty());
        EXPECT_EQ(l.files.exists(Folder::Documents, "settings.json"), c.stored.has_value()) << "nothing read yet";

        l.runTo(l.shuffleAt + 5000 + kFrame);
        ASSERT_EQ(l.done, 1);
        EXPECT_EQ(cfg.soundstate.text(), c.sound);
        EXPECT_EQ(cfg.musicstate.text(), c.music);
        EXPECT_EQ(l.audio.volume(0), c.master);
        EXPECT_FLOAT_EQ(l.audio.volume(KeySound::kMusicChannel), 0.2f);
        EXPECT_EQ(l.playsOf("ambience2.mp3").size(), 1u);
        EXPECT_TRUE(l.files.exists(Folder::Documents, "settings.json"));
    }
}

// Freed at any moment, the splash stops where it stands: nothing it
// started runs on, the hand-over never comes, its texts go, and the logo and
// the base layer keep what they hold.
TEST(SplashTest, FreeStopsItAnywhereAndLeavesTheLogoAndTheBaseLayer) {
    struct Case {
        const char* what;
        double at;  // ms after the start, or after the shuffle began when negative
    } cases[] = {
        {"credits", 500},
        {"cross-fade", 1500},
        {"entrance", 2300},
        {"shuffle", -1200},
        {"settled", -4900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch l(R"({"soundstate":"off","musicstate":"on","bannerstate":"on"})");
        l.splash->show();
        if (c.at > 0) {
            l.runTo(c.at);
        } else {
            l.runUntilShuffle();
            l.runTo(l.shuffleAt - c.at);
        }
        auto text = l.textLayer();
        ImageObject* bg = l.backdrop();
        ASSERT_TRUE(text && bg);
        const int members = l.logo->numChildren();
        const int baseCount = l.base->numChildren();
        const float bgAlpha = bg->alpha;
        const size_t plays = l.audio.plays.size();

        l.splash->free();
        EXPECT_EQ(text->numChildren(), 0);
        EXPECT_EQ(l.splash->root()->numChildren(), 0);
        EXPECT_EQ(l.rt.tweens().running(), 0u);
        EXPECT_EQ(l.rt.timers().active(), 0u);
        const auto held = poses(*l.logo);

        l.runTo(l.rt.now() + 10000);
        EXPECT_EQ(l.done, 0);
        EXPECT_EQ(l.logo->numChildren(), members);
        EXPECT_EQ(poses(*l.logo), held);
        EXPECT_EQ(l.base->numChildren(), baseCount);
        EXPECT_EQ(bg->alpha, bgAlpha);
        EXPECT_EQ(l.audio.plays.size(), plays);
        EXPECT_EQ(l.gameconfig.getAppConfig().soundstate.text(), "on") << "the switches are not loaded";
    }
}

}  // namespace
