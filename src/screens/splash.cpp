// The splash: from launch to the main screen in about eight seconds. It
// preloads the board's images under the backdrop (both read from its second
// frame on), names the sounds, shows the credit line and the tagline,
// cross-fades them with the backdrop, builds the logo out of 32
// letter tiles and balloons in the main screen's logo group, throws it in,
// shuffles it, lets every member settle near its home, and at the hand-over
// loads the stored switches, starts the music and hands over to the app.
// Everything it starts runs on its own tween and timer lists.
#include "screens/splash.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "effects/trimmed.h"

namespace game {

using namespace eng;

namespace {

// The year in the credit line. It is the game's year, kept as a constant of
// the build: the game never reads the calendar while it runs.
constexpr int kCreditYear = 2026;

constexpr std::string_view kTagline = "Moonwright in his secret laboratory.";

// Where the credit line starts, and how wide it may run: to 4 units short of
// the screen's right edge.
constexpr float kCreditLeft = 20, kCreditTop = 185, kCreditWidth = 320 - kCreditLeft - 4;

// The board's images, placed as specks under the backdrop so that each is
// loaded before the first level.
constexpr const char* kBoardImages[] = {
    "bar2.png",    "bar3.png",
    "candya.png",  "candya1.png", "candya2.png", "candyb.png", "candyb1.png", "candyb2.png",
    "candyc.png",  "candyc1.png", "candyc2.png", "candyd.png", "candyd1.png", "candyd2.png",
    "candye.png",  "candye1.png", "candye2.png", "candyf.png", "candyf1.png", "candyf2.png",
    "candyam.png", "candybm.png", "candycm.png", "candydm.png", "candyem.png", "candyfm.png",
    "pop.png",     "popa.png",    "popb.png",    "popc.png",   "popd.png",    "pope.png",    "popf.png",
    "jelly.png",   "twirl1.png",  "twirl2.png",  "twirl3.png", "twirl4.png",
    "colored_stars.png", "snow.png", "icing1.png", "icing2.png", "icing3.png",
    "candyz.png",  "net.png",     "spark.png",   "smoke.png",  "snow.png"};

// The logo: two title rows, six balloons, the subtitle.
constexpr std::string_view kTitleRow1 = "FIZZLUM";
constexpr std::string_view kTitleRow2 = "QUIRK";
constexpr const char* kBalloons[] = {"candyf.png", "candye.png", "candya.png", "candyc.png", "candyb.png", "candyd.png"};
constexpr std::string_view kSubtitle = "MATCH 3 PUZZLE";
constexpr int kMembers = 32;

// The parts of a letter tile, back to front: a see-through square, a raised
// letter (placed by its top-left corner) and a tinted frame.
struct TileLook {
    float square;
    float letterSize;
    float letterX, letterY;
    float frame;
};
constexpr TileLook kTitleTile{43, 40, -15, -26, 50};
constexpr TileLook kSubtitleTile{20, 18, -7, -12, 24};
// The square stands this far up and left of the tile's centre.
constexpr float kSquareCentre = -2;

// Each channel a whole 1..100, in hundredths; drawn red, green, blue.
Color randomColour(Random& r) {
    Color c;
    c.r = static_cast<float>(r.random(100)) / 100.0f;
    c.g = static_cast<float>(r.random(100)) / 100.0f;
    c.b = static_cast<float>(r.random(100)) / 100.0f;
    return c;
}

// A whole a..n minus another, the first drawn first.
int spread(Random& r, int n) {
    int a = r.random(n);
    int b = r.random(n);
    return a - b;
}

std::string roman(int n) {
    static constexpr struct {
        int value;
        const char* letters;
    } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                     {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string out;
    for (const auto& numeral : kNumerals)
        for (; n >= numeral.value; n -= numeral.value) out += numeral.letters;
    return out;
}

// The host of a web address, without its scheme, account, port and path,
// and without a leading "www.": the maker's name, not the web's prefix.
std::string webDomain(std::string_view url) {
    if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (auto account = url.rfind('@'); account != std::string_view::npos) url.remove_prefix(account + 1);
    url = url.substr(0, url.find(':'));
    if (url.size() > 4) {
        std::string head(url.substr(0, 4));
        for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (head == "www.") url.remove_prefix(4);
    }
    return std::string(url);
}

// "QUILLORY.EXAMPLE MMXXVI" for "https://www.quillory.example/".
std::string creditLine(const std::string& url) {
    std::string domain = webDomain(url);
    for (char& ch : domain) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string year = roman(kCreditYear);
    return domain.empty() ? year : domain + " " + year;
}

}  // namespace

Splash::Splash(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Effects& effects, Ref<Group> base,
               Logo& logo)
    : Screen(rt, "splash"),
      gameconfig_(gameconfig),
      kit_(kit),
      keysound_(keysound),
      effects_(effects),
      base_(std::move(base)),
      logo_(logo) {}

void Splash::show() {
    free();
    // The app has made the base layer on the stage's bottom, and the
    // engine's hosts have no status bar to hide.
    // The app has initialised the ad front before the splash.
    textLayer_ = root()->newGroup();
    preloadBoardImages();
    auto backdrop = base_->newImage("bg2.jpg", 500, 710, 160, 240);
    backdrop->alpha = 0.01f;
    // The background of every screen, on any shape of window out to its edges.
    backdrop->isBackdrop = true;
    // The largest picture, nearly transparent as yet: read for the second
    // frame, ahead of the specks.
    backdrop->isVisible = false;
    backdrop_ = backdrop;
    timers_.add(rt_.timers().after(1.5 * Runtime::kFrameMs, [this] {
        if (auto b = backdrop_.lock()) b->isVisible = true;
    }));
    keysound_.preloadDefaults();
    showCredits();
    timers_.add(rt_.timers().after(1000, [this] { crossFade(); }));
}

// An image is read when it is first drawn. The specks stay hidden in the
// first frame, which then shows as soon as the window can draw, and come out
// a few a frame from the third, each read long before the first level needs
// it.
void Splash::preloadBoardImages() {
    constexpr size_t kPerFrame = 6;
    std::vector<std::weak_ptr<DisplayObject>> batch;
    int frame = 0;
    auto reveal = [&] {
        // Shown at 0, the splash has its first frame at 1/60 s at the latest;
        // the half frame keeps each batch clear of a frame's rounding.
        timers_.add(rt_.timers().after((++frame + 1.5) * Runtime::kFrameMs, [specks = std::move(batch)] {
            for (const auto& weak : specks)
                if (auto speck = weak.lock()) speck->isVisible = true;
        }));
        batch.clear();
    };
    for (const char* file : kBoardImages) {
        auto speck = newWholeImage(*base_, file, 1, 1, 0, 0);
        speck->isVisible = false;
        batch.push_back(speck);
        if (batch.size() == kPerFrame) reveal();
    }
    if (!batch.empty()) reveal();
}

void Splash::showCredits() {
    const std::vector<std::string> fonts = gameconfig_.getfont();
    // The credit stands on one line where the first line of its box, 340 by
    // 100 about (190, 235), would start: top left at (20, 185). A domain too
    // long for that line at size 25 takes a smaller size, so that the line
    // ends inside the screen.
    auto credit = textLayer_->newText(creditLine(gameconfig_.getAppConfig().url), kCreditLeft, kCreditTop, fonts[0], 25);
    credit->anchorX = credit->anchorY = 0;
    credit->shrinkToWidth(kCreditWidth);
    // Then boxed as wide as the line may run, from its left: its box stays
    // where it is whatever the width of its lettering, which a browser's
    // glyphs make a pixel or two wider or narrower.
    credit->style.boxWidth = kCreditWidth;
    auto tagline = textLayer_->newBoxText("\"" + std::string(kTagline) + "\"", 215, 265, 400, 100, fonts[1], 12);
    tagline->fill = Paint::solid({0.8f, 0.8f, 0.8f, 1});
}

// At 1000 ms the texts fade out while the backdrop fades in; the logo is
// built when the backdrop is in.
void Splash::crossFade() {
    tweens_.add(rt_.tweens().to(textLayer_, TweenTo{.alpha = 0.01f}, 1000));
    if (auto backdrop = backdrop_.lock())
        tweens_.add(rt_.tweens().to(backdrop, TweenTo{.alpha = 1.0f}, 1000, [this] { buildLogo(); }));
    else
        buildLogo();
}

void Splash::buildLogo() {
    Random& r = rt_.random();
    const std::vector<std::string> fonts = gameconfig_.getfont();

    auto tile = [&](char letter, float x, float y, const TileLook& look) {
        auto m = logo_.addMember(x, y);
        auto square = m->newRect(kSquareCentre, kSquareCentre, look.square, look.square);
        square->alpha = 0.5f;
        square->fill = Paint::solid(randomColour(r));
        auto text = m->newEmbossedText(std::string(1, letter), look.letterX, look.letterY, fonts[0], look.letterSize);
        text->anchorX = text->anchorY = 0;
        text->fill = Paint::solid({1, 1, 1, 1});
        // A letter too wide to end inside the square from there (the slab
        // face's M) is drawn further left, to end at the square's right edge.
        const float right = kSquareCentre + look.square / 2;
        if (float w = text->drawnWidth(); look.letterX + w > right)
            text->x = std::max(right - w, kSquareCentre - look.square / 2);
        auto frame = m->newImage("whitebox.png", look.frame, look.frame);
        frame->fill = Paint::solid(randomColour(r));
        return m;
    };

    for (size_t i = 0; i < kTitleRow1.size(); ++i)
        tile(kTitleRow1[i], static_cast<float>((i + 1) * 45) - 18, 100, kTitleTile);
    for (size_t i = 0; i < kTitleRow2.size(); ++i)
        tile(kTitleRow2[i], static_cast<float>((i + 1) * 45) + 25, 150, kTitleTile);
    for (size_t i = 0; i < std::size(kBalloons); ++i) {
        auto m = logo_.addMember(static_cast<float>(38 + i * 50), 185);
        m->newImage(kBalloons[i], 50, 50);
        logo_.find(*m)->balloon = true;
    }
    for (size_t i = 0; i < kSubtitle.size(); ++i) {
        auto m = tile(kSubtitle[i], static_cast<float>((i + 1) * 22), 220, kSubtitleTile);
        // A blank keeps its place in the row but is not to be seen.
        if (kSubtitle[i] == ' ') m->alpha = 0.01f;
    }

    // Scattered over the screen, each at a tilt it will come back to.
    for (const auto& m : logo_.group()->children()) {
        m->x = static_cast<float>(40 + r.random(250));
        m->y = static_cast<float>(40 + r.random(400));
        int turn = r.random(360);
        m->rotation = static_cast<float>(turn);
        if (Logo::Member* record = logo_.find(*m)) record->thrownTurn = static_cast<float>(turn);
    }

    effects_.droppov(logo_.group(), tweens_);
    keysound_.laglag();
    timers_.add(rt_.timers().after(1000, [this] { shuffle(); }));
    logo_.scattered = false;
}

// Position i starts its chain (32 * 80 - i * 100) ms into the shuffle:
// positions 26 to 32 at once, then 25, 24 ... down to 1. Chains bring their
// members to the front, which only moves members already running, so each
// position not yet reached still holds the member built there.
void Splash::shuffle() {
    keysound_.scrabble();
    for (int i = 1; i <= kMembers; ++i) {
        auto at = [this, i] {
            const auto& group = logo_.group();
            if (i <= group->numChildren()) settle(group->childRef(i - 1), 1);
        };
        double delay = kMembers * 80 - i * 100;
        if (delay <= 0)
            at();
        else
            timers_.add(rt_.timers().after(delay, at));
    }
    timers_.add(rt_.timers().after(5000, [this] { handOver(); }));
}

// One member's way home, a step at a time, each on the end of the one
// before: two wild swings, a jump, back to size, home with a small drop and
// tilt, a spin, and home again with a shake that leaves it where step 5 put
// it. The whole chain takes 1400 ms plus the 550 ms shake.
void Splash::settle(const Ref<DisplayObject>& member, int step) {
    if (!member || step > 7) return;
    Random& r = rt_.random();
    const Logo::Member* record = logo_.find(*member);
    const double origx = record ? record->homeX : 0;
    const double origy = record ? record->homeY : 0;
    const double thrownTurn = record ? record->thrownTurn : 0;
    std::weak_ptr<DisplayObject> weak = member;
    auto next = [this, weak, step] {
        if (auto m = weak.lock()) settle(m, step + 1);
    };
    auto wander = [&](TweenTo& to) {
        to.x = member->x + static_cast<float>(spread(r, 100));
        to.y = member->y + static_cast<float>(spread(r, 100));
    };
    auto home = [&](TweenTo& to) {
        to.rotation = static_cast<float>(spread(r, 5));
        to.x = static_cast<float>(origx);
        to.y = static_cast<float>(origy + r.random(5));
    };

    if (step > 1) member->toFront();
    TweenTo to;
    double ms = 0;
    switch (step) {
        case 1:
            wander(to);
            to.xScale = to.yScale = 1.5f;
            to.rotation = static_cast<float>(r.random(360));
            ms = 300;
            break;
        case 2:
            to.xScale = to.yScale = 0.8f;
            wander(to);
            ms = 300;
            break;
        case 3:
            to.xScale = to.yScale = 1.5f;
            wander(to);
            to.rotation = static_cast<float>(thrownTurn + r.random(20));
            ms = 200;
            break;
        case 4:
            to.xScale = to.yScale = 1.0f;
            ms = 100;
            break;
        case 5:
            home(to);
            ms = 300;
            break;
        case 6:
            to.rotation = static_cast<float>(r.random(360));
            ms = 200;
            break;
        case 7:
            home(to);
            ms = 200;
            break;
    }
    tweens_.add(rt_.tweens().to(member, to, ms, step < 7 ? std::function<void()>(next) : nullptr));
    // Started after the step's tween, the shake's moves win over its move,
    // and its last one puts the member back where this step began.
    if (step == 7) kit_.shakeit(tweens_, member, 10, 50);
}

void Splash::handOver() {
    tweens_.cancelAll();
    // The balloons to the front, in the order they stand: members 27 to 32.
    for (int k = 0; k < 6; ++k) {
        for (const auto& m : logo_.group()->children())
            if (const Logo::Member* record = logo_.find(*m); record && record->balloon) {
                Ref<DisplayObject> balloon = m;
                balloon->toFront();
                break;
            }
    }
    kit_.initdancefruit(logo_.group());
    timers_.cancelAll();
    gameconfig_.groupClean(textLayer_);
    gameconfig_.openSettings();
    keysound_.ambience();
    if (auto done = onDone) done();
}

}  // namespace game
