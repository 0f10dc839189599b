// Every text of every screen is legible and in its place: the game played
// through the scenario driver from the splash to the end of levels, with and
// without a promotion feed on 127.0.0.1, stopping at every screen, panel,
// dialog, card and banner once it has come to rest. At each stop, for every
// text on view:
// - its lettering as drawn (the driver's `texts` box, and the box the
//   canvas draws at 1, 2 and 3 pixels a unit, whose glyphs differ a little in
//   width) lies inside the 320 by 480 content area;
// - it lies inside its plate, the rectangle it stands on: across, its whole
//   lettering box; up and down, its ink (a line box holds the font's ascent
//   and descent, room no glyph of a given text need use);
// - its ink overlaps no other text's (a list would name pairs a screen lays
//   over each other on purpose; none does), nor a picture of its own
//   control that does not frame it;
// - on a promotion's text card, it keeps a contrast of at least 4.5:1 (WCAG)
//   against what it stands on, whatever colour the card was drawn in.
// A text is on view when it is shown at an opacity of at least 0.1 and no
// rectangle drawn after it (a panel, a shade) covers it at 0.75 or more.
// Beside these, the HUD keeps clear of the board below it.
//
// FQ_TEXT_FIT_REPORT=1 prints every text of every stop; FQ_TEXT_FIT_SHOTS=DIR
// writes a screenshot of each stop there, at 2 pixels a unit.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/driver.h"
#include "engine/alpha_outline.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/backends/sdl/fonts.h"
#include "engine/null_audio.h"
#include "shell/utilities.h"
#include "sound/voice.h"
#include "support/http_server.h"
#include "support/loopback.h"
#include "support/promotion_record.h"

namespace fs = std::filesystem;

namespace {

using eng::Affine;
using eng::Bounds;
using eng::DisplayObject;
using eng::Group;
using eng::Kind;
using eng::RectObject;
using eng::TextObject;
using eng::Vec2;

constexpr float kWidth = 320, kHeight = 480;
// Rounding of a pixel at the smallest scale.
constexpr float kSlack = 0.5f;
constexpr float kShownAlpha = 0.1f;
constexpr float kCoveringAlpha = 0.75f;
constexpr double kLeastContrast = 4.5;
// The pixel scales a window or a page draws at: a desktop window, a phone,
// a tablet's.
constexpr float kScales[] = {1, 2, 3};

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Four corners, in order round the box.
using Quad = std::array<Vec2, 4>;

Quad corners(const Bounds& b, const Affine& m) {
    return {m.apply({b.xMin, b.yMin}), m.apply({b.xMax, b.yMin}), m.apply({b.xMax, b.yMax}), m.apply({b.xMin, b.yMax})};
}

Bounds upright(const Quad& q) {
    Bounds b;
    for (Vec2 p : q) b.add(p);
    return b;
}

// How far two convex polygons overlap along the axis where they overlap
// least (0 when some axis parts them).
float overlapDepth(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    float least = 1e9f;
    for (const std::vector<Vec2>* q : {&a, &b}) {
        for (size_t i = 0; i < q->size(); ++i) {
            Vec2 p = (*q)[i], n = (*q)[(i + 1) % q->size()];
            Vec2 axis{-(n.y - p.y), n.x - p.x};
            float len = std::hypot(axis.x, axis.y);
            if (len < 1e-6f) continue;
            axis = {axis.x / len, axis.y / len};
            auto span = [&](const std::vector<Vec2>& s) {
                float lo = 1e9f, hi = -1e9f;
                for (Vec2 v : s) {
                    float d = v.x * axis.x + v.y * axis.y;
                    lo = std::min(lo, d), hi = std::max(hi, d);
                }
                return std::make_pair(lo, hi);
            };
            auto [alo, ahi] = span(a);
            auto [blo, bhi] = span(b);
            least = std::min(least, std::min(ahi, bhi) - std::max(alo, blo));
            if (least <= 0) return 0;
        }
    }
    return least;
}
float overlapDepth(const Quad& a, const Quad& b) {
    return overlapDepth(std::vector<Vec2>(a.begin(), a.end()), std::vector<Vec2>(b.begin(), b.end()));
}

std::string describe(const Bounds& b) {
    std::ostringstream s;
    s.precision(4);
    s << "[" << b.xMin << ".." << b.xMax << " x " << b.yMin << ".." << b.yMax << "]";
    return s.str();
}

// ---- lettering as the canvas draws it ----

// The lettering of a text at one pixel scale, in the text's own units: the
// box the canvas draws its picture into, and the ink inside it.
struct Lettering {
    Bounds block, ink;
};

class Letterer {
public:
    // Both boxes, each the union over the window's pixel scales.
    Lettering of(const TextObject& t) {
        Lettering all;
        for (float s : kScales) {
            Lettering one = at(t, s);
            all.block.add(one.block);
            all.ink.add(one.ink);
        }
        return all;
    }

private:
    struct Picture {
        int w = 0, h = 0;
        Bounds ink;  // in pixels of the picture
    };
    Lettering at(const TextObject& t, float scale) {
        std::ostringstream key;
        key << t.style.font << '|' << t.style.size << '|' << t.style.boxWidth << '|' << t.style.boxHeight << '|'
            << static_cast<int>(t.style.align) << '|' << scale << '|' << t.text();
        auto it = pictures_.find(key.str());
        if (it == pictures_.end()) it = pictures_.emplace(key.str(), picture(t, scale)).first;
        const Picture& p = it->second;
        Lettering l;
        if (p.w == 0 || p.h == 0) return l;
        Vec2 size = fonts_.layoutPixels(t.text(), t.style, scale);
        l.block = t.letteringBox({size.x / scale, size.y / scale});
        if (!p.ink.empty) {
            // The picture is drawn stretched over the block.
            float sx = l.block.width() / static_cast<float>(p.w), sy = l.block.height() / static_cast<float>(p.h);
            l.ink.add(Vec2{l.block.xMin + p.ink.xMin * sx, l.block.yMin + p.ink.yMin * sy});
            l.ink.add(Vec2{l.block.xMin + p.ink.xMax * sx, l.block.yMin + p.ink.yMax * sy});
        }
        return l;
    }
    Picture picture(const TextObject& t, float scale) {
        Picture p;
        SDL_Surface* s = fonts_.render(t.text(), t.style, scale);
        if (!s) return p;
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        if (!argb) return p;
        p.w = argb->w, p.h = argb->h;
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x)
                // Ink that shows: a quarter opaque or more.
                if ((row[x] >> 24) >= 64) {
                    p.ink.add(Vec2{static_cast<float>(x), static_cast<float>(y)});
                    p.ink.add(Vec2{static_cast<float>(x + 1), static_cast<float>(y + 1)});
                }
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
        return p;
    }
    eng::sdl::FontLibrary fonts_;
    std::map<std::string, Picture> pictures_;
};

// ---- what a stop of the tour shows ----

struct Leaf {
    const DisplayObject* obj = nullptr;
    int order = 0;     // drawing order, back to front
    float alpha = 0;   // through every group
};

struct Seen {
    const TextObject* obj = nullptr;
    std::string text;
    int order = 0;
    float alpha = 0;
    Quad block, ink;  // content units
    Bounds blockUpright, inkUpright;
    nlohmann::json driver;  // the driver's entry for it
    const RectObject* plate = nullptr;
    bool covered = false;
};

// Every leaf the scene walk draws, in drawing order, and every group's
// drawing order (a group comes before its members).
void walk(const DisplayObject& o, float parentAlpha, int& order, std::vector<Leaf>& out,
          std::map<const DisplayObject*, int>& orders) {
    if (!o.isVisible) return;
    float alpha = parentAlpha * std::clamp(o.alpha, 0.0f, 1.0f);
    if (alpha <= 0) return;
    orders[&o] = order++;
    if (o.isGroup()) {
        for (const auto& c : static_cast<const Group&>(o).children()) walk(*c, alpha, order, out, orders);
        return;
    }
    out.push_back({&o, orders[&o], alpha});
}

bool inside(const Bounds& box, const Quad& q, float slack) {
    for (Vec2 p : q)
        if (p.x < box.xMin - slack || p.x > box.xMax + slack || p.y < box.yMin - slack || p.y > box.yMax + slack)
            return false;
    return true;
}

// The quad `q` (content units) in the local units of `o`.
Quad inLocal(const DisplayObject& o, const Quad& q) {
    Affine m = o.contentTransform().inverse();
    return {m.apply(q[0]), m.apply(q[1]), m.apply(q[2]), m.apply(q[3])};
}

// The rectangle a text stands on: among the rectangles drawn before it in
// the nearest of its groups that holds one, the smallest that holds the
// middle of its ink and is at least as high as its line (a band under a
// caption is not its plate, the box round both is). Shades wider and higher
// than the content area are backdrops, not plates.
const RectObject* plateOf(const Seen& s, const std::vector<Leaf>& leaves) {
    Vec2 mid = upright(s.ink).centre();
    const DisplayObject* branch = s.obj;
    for (const Group* g = s.obj->parent(); g; branch = g, g = g->parent()) {
        const RectObject* best = nullptr;
        float bestArea = 0;
        for (const auto& c : g->children()) {
            if (c.get() == branch) break;
            if (c->kind() != Kind::Rect) continue;
            const auto& r = static_cast<const RectObject&>(*c);
            bool shown = std::any_of(leaves.begin(), leaves.end(),
                                     [&](const Leaf& l) { return l.obj == &r && l.alpha * r.fill.color.a >= kShownAlpha; });
            if (!shown || (r.width > kWidth && r.height > kHeight)) continue;
            Bounds box = r.localBox();
            Quad block = inLocal(r, s.block);
            Vec2 m = r.contentTransform().inverse().apply(mid);
            if (!box.contains(m) || box.height() + kSlack < upright(block).height()) continue;
            float area = r.width * r.height;
            if (!best || area < bestArea) best = &r, bestArea = area;
        }
        if (best) return best;
    }
    return nullptr;
}

struct Stop {
    std::string name;
    std::vector<Seen> texts;
    std::vector<Leaf> leaves;
};

// Two texts a screen lays over each other on purpose, by the texts they show.
struct Allowed {
    std::regex a, b;
    const char* why;
};

// None so far: a panel, a dialog or an alert covers what it lies over (see
// `covered` and `hiddenBetween`), a banner is looked at once it has landed,
// and no screen stacks two texts.
const std::vector<Allowed>& allowedOverlaps() {
    static const std::vector<Allowed> list = {};
    return list;
}

bool allowed(const std::string& a, const std::string& b) {
    for (const auto& x : allowedOverlaps())
        if ((std::regex_match(a, x.a) && std::regex_match(b, x.b)) || (std::regex_match(a, x.b) && std::regex_match(b, x.a)))
            return true;
    return false;
}

// ---- contrast ----

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(eng::Color c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }
double contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }
eng::Color over(eng::Color top, float alpha, eng::Color under) {
    return {top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha), top.b * alpha + under.b * (1 - alpha), 1};
}

// ---- the game ----

const char* kKey = testsupport::kPromotionKey;

// A text card (no picture) with a ribbon, shown everywhere, and a newer
// version that asks to be installed.
nlohmann::json cardRecord() {
    nlohmann::json r = testsupport::promotionRecord();
    r["show_image"] = "F";
    r["ribbon"] = "hot";
    r["appversion"] = "7.5";
    r["nag_version_update"] = "T";
    return r;
}

struct TextFit : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("fq-text-fit-" + std::to_string(::getpid()));
    std::mutex m;
    std::string feed = nlohmann::json{{kKey, cardRecord()}}.dump();
    testsupport::HttpServer server{[this](httplib::Server& s) {
        s.Get("/promote/prfizzlumquirk_google.txt", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            res.set_content(feed, "text/plain");
        });
    }};
    std::unique_ptr<eng::Runtime> rt;
    std::unique_ptr<eng::Files> files;
    eng::NullAudio audio;
    std::unique_ptr<eng::headless::HeadlessHost> host;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Driver> driver;
    Letterer letterer;
    std::vector<std::string> faults;
    bool report = std::getenv("FQ_TEXT_FIT_REPORT") != nullptr;

    void TearDown() override {
        stopGame();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void stopGame() {
        driver.reset();
        game.reset();
        host.reset();
        files.reset();
        rt.reset();
    }
    // A fresh game on a fresh documents folder; with `online` its promotion
    // feed and probe go to the test's server, else the probe finds nothing.
    void startGame(uint32_t seed, bool online, const std::map<std::string, std::string>& extra = {}) {
        stopGame();
        fs::remove_all(dir);
        fs::create_directories(dir / "docs");
        rt = std::make_unique<eng::Runtime>(seed);
        files = std::make_unique<eng::Files>((dir / "docs").string(), FQ_TEST_RESOURCE_DIR);
        host = std::make_unique<eng::headless::HeadlessHost>(*rt, FQ_TEST_RESOURCE_DIR, (dir / "docs").string());
        game = std::make_unique<app::App>(*rt, *files, audio);
        driver = std::make_unique<app::Driver>(*host, *game);
        game->gameconfig().console = [](const std::string&) {};
        game->promotions().console = [](const std::string&) {};
        std::map<std::string, std::string> settings = {{"probe.host", "127.0.0.1"}};
        if (online) {
            settings["promotions.url"] = server.url("/promote/");
            settings["promotions.key"] = kKey;
            settings["probe.port"] = std::to_string(server.port());
        } else {
            settings["probe.port"] = std::to_string(testsupport::Loopback::closedPort());
        }
        settings.insert(extra.begin(), extra.end());
        ASSERT_TRUE(game->gameconfig().applySettings(settings).empty());
        std::string error;
        ASSERT_TRUE(game->loadLevels(error)) << error;
        game->start();
    }

    std::vector<nlohmann::json> run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        EXPECT_EQ(driver->run(in, out, err), 0) << err.str() << "\nin:\n" << script;
        std::vector<nlohmann::json> v;
        std::istringstream lines(out.str());
        for (std::string l; std::getline(lines, l);) v.push_back(nlohmann::json::parse(l));
        return v;
    }
    nlohmann::json state() { return run("state\n").at(0); }

    void fault(const Stop& stop, const std::string& what) { faults.push_back(stop.name + ": " + what); }

    // Looks at what the screen shows now.
    Stop look(const std::string& name) {
        Stop stop;
        stop.name = name;
        std::map<const DisplayObject*, int> orders;
        int order = 0;
        walk(rt->stage(), 1, order, stop.leaves, orders);
        // The driver's view of the same texts, in the same order.
        auto listed = run("texts\n").at(0)["texts"];
        size_t k = 0;
        for (const Leaf& l : stop.leaves) {
            if (l.obj->kind() != Kind::Text) continue;
            const auto& t = static_cast<const TextObject&>(*l.obj);
            nlohmann::json entry = k < listed.size() ? listed[k] : nlohmann::json();
            ++k;
            if (l.alpha < kShownAlpha || blank(t.text())) continue;
            EXPECT_EQ(entry.value("text", ""), t.text()) << name;
            Lettering lettering = letterer.of(t);
            if (lettering.ink.empty) continue;
            Seen s;
            s.obj = &t;
            s.text = t.text();
            s.order = l.order;
            s.alpha = l.alpha;
            Affine toContent = t.contentTransform();
            s.block = corners(lettering.block, toContent);
            s.ink = corners(lettering.ink, toContent);
            s.blockUpright = upright(s.block);
            s.inkUpright = upright(s.ink);
            s.driver = entry;
            stop.texts.push_back(s);
        }
        EXPECT_EQ(k, listed.size()) << name << ": the driver lists the texts the scene shows";
        for (Seen& s : stop.texts) {
            s.plate = plateOf(s, stop.leaves);
            // Under a panel or a shade drawn after it?
            for (const Leaf& l : stop.leaves) {
                if (l.order <= s.order || l.obj->kind() != Kind::Rect) continue;
                const auto& r = static_cast<const RectObject&>(*l.obj);
                if (l.alpha * r.fill.color.a < kCoveringAlpha) continue;
                if (inside(r.localBox(), inLocal(r, s.ink), 0)) {
                    s.covered = true;
                    break;
                }
            }
        }
        return stop;
    }

    // Every check on one stop; the stop, for a test to see what it showed.
    Stop check(const std::string& name) {
        Stop stop = look(name);
        if (report) print(stop);
        if (const char* shots = std::getenv("FQ_TEXT_FIT_SHOTS")) {
            std::string file;
            for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            std::string error;
            EXPECT_TRUE(host->screenshot((fs::path(shots) / (file + ".png")).string(), 2, error)) << error;
        }
        const Bounds area{0, 0, kWidth, kHeight, false};
        for (const Seen& s : stop.texts) {
            if (s.covered) continue;
            const std::string who = "\"" + s.text + "\"";
            // The driver's box: the text's centre and its lettering's size.
            double x = s.driver.value("x", 0.0), y = s.driver.value("y", 0.0);
            double w = s.driver.value("w", 0.0), h = s.driver.value("h", 0.0);
            Bounds listed{static_cast<float>(x - w / 2), static_cast<float>(y - h / 2), static_cast<float>(x + w / 2),
                          static_cast<float>(y + h / 2), false};
            if (!inside(area, corners(listed, Affine{}), kSlack))
                fault(stop, who + " runs past the screen as the driver lists it: " + describe(listed));
            if (!inside(area, s.block, kSlack)) fault(stop, who + " runs past the screen: " + describe(s.blockUpright));
            if (s.plate) {
                // Across, the whole lettering; up and down, its ink.
                Bounds box = s.plate->localBox();
                Bounds b = upright(inLocal(*s.plate, s.block)), i = upright(inLocal(*s.plate, s.ink));
                if (b.xMin < box.xMin - kSlack || b.xMax > box.xMax + kSlack || i.yMin < box.yMin - kSlack ||
                    i.yMax > box.yMax + kSlack)
                    fault(stop, who + " runs past its plate " + describe(box) + ": lettering " + describe(b) +
                                    ", ink " + describe(i) + " in the plate's units");
            }
        }
        for (size_t i = 0; i < stop.texts.size(); ++i)
            for (size_t j = i + 1; j < stop.texts.size(); ++j) {
                const Seen &a = stop.texts[i], &b = stop.texts[j];
                if (a.covered || b.covered) continue;
                float depth = overlapDepth(a.ink, b.ink);
                if (depth > kSlack && !allowed(a.text, b.text) && !hiddenBetween(stop, a, b))
                    fault(stop, "\"" + a.text + "\" " + describe(a.inkUpright) + " and \"" + b.text + "\" " +
                                    describe(b.inkUpright) + " overlap by " + std::to_string(depth));
            }
        checkCards(stop);
        checkPictures(stop);
        return stop;
    }
    // A level in play: the stop's checks and the HUD's gap above the board.
    Stop checkPlay(const std::string& name) {
        Stop stop = check(name);
        checkHudGap(stop);
        return stop;
    }
    // The stop shows `text` on view: the tour stands where it means to.
    static void expectShown(const Stop& stop, const std::string& text) {
        bool shown = std::any_of(stop.texts.begin(), stop.texts.end(),
                                 [&](const Seen& s) { return s.text == text && !s.covered; });
        EXPECT_TRUE(shown) << stop.name << " shows \"" << text << "\"";
    }

    // Whether the part two texts share lies under a panel drawn between
    // them (the lower text shows only round the panel).
    bool hiddenBetween(const Stop& stop, const Seen& a, const Seen& b) const {
        const Seen& lower = a.order < b.order ? a : b;
        const Seen& upper = a.order < b.order ? b : a;
        Bounds shared;
        shared.add(Vec2{std::max(a.inkUpright.xMin, b.inkUpright.xMin), std::max(a.inkUpright.yMin, b.inkUpright.yMin)});
        shared.add(Vec2{std::min(a.inkUpright.xMax, b.inkUpright.xMax), std::min(a.inkUpright.yMax, b.inkUpright.yMax)});
        for (const Leaf& l : stop.leaves) {
            if (l.order <= lower.order || l.order >= upper.order || l.obj->kind() != Kind::Rect) continue;
            const auto& r = static_cast<const RectObject&>(*l.obj);
            if (l.alpha * r.fill.color.a >= kCoveringAlpha && inside(r.localBox(), inLocal(r, corners(shared, Affine{})), 0))
                return true;
        }
        return false;
    }

    // A text on a promotion's text card against the colour under its ink:
    // the card's colour drawn over black and over white (the worst of
    // whatever lies behind the card), and a gradient plate taken row by row
    // over the ink's height, its luminance averaged.
    void checkCards(const Stop& stop) {
        for (const Seen& s : stop.texts) {
            if (s.covered || !s.plate || !onCard(*s.obj)) continue;
            const Group* body = s.obj->parent();
            const RectObject* card = nullptr;
            for (const auto& c : body->children())
                if (c->kind() == Kind::Rect) {
                    card = static_cast<const RectObject*>(c.get());
                    break;
                }
            if (!card) continue;
            Bounds ink = upright(inLocal(*s.plate, s.ink));
            Bounds box = s.plate->localBox();
            double worst = 1e9;
            for (eng::Color behind : {eng::Color{0, 0, 0, 1}, eng::Color{1, 1, 1, 1}}) {
                eng::Color cardColour = over(card->fill.color, card->alpha, behind);
                double sum = 0;
                const int rows = 16;
                for (int k = 0; k < rows; ++k) {
                    float y = ink.yMin + (ink.yMax - ink.yMin) * (static_cast<float>(k) + 0.5f) / rows;
                    eng::Color c = s.plate->fill.color;
                    if (s.plate->fill.gradient) {
                        float t = std::clamp((y - box.yMin) / std::max(box.height(), 1e-3f), 0.0f, 1.0f);
                        const eng::Color &a = s.plate->fill.color, &b = s.plate->fill.color2;
                        c = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
                    }
                    eng::Color under = s.plate == card ? cardColour : over(c, s.plate->alpha, cardColour);
                    sum += luminance(under);
                }
                worst = std::min(worst, contrast(luminance(s.obj->fill.color), sum / rows));
            }
            if (worst < kLeastContrast)
                fault(stop, "\"" + s.text + "\" on the promotion card has a contrast of only " + std::to_string(worst));
        }
    }
    static bool onCard(const DisplayObject& o) {
        for (const Group* g = o.parent(); g; g = g->parent())
            if (g->props.str("id") == "promote") return true;
        return false;
    }

    // Where a picture of the resource folder shows, in fractions of the
    // picture: the box of its texels a quarter opaque or more, and the
    // convex outline round every texel that is not clear.
    struct PictureInk {
        Bounds box;
        std::vector<Vec2> hull;
    };
    const PictureInk& pictureInk(const eng::ImageObject& img) {
        auto it = pictureInk_.find(img.file);
        if (it == pictureInk_.end()) {
            Bounds texels;
            std::vector<Vec2> hull;
            int w = 0, h = 0;
            if (SDL_Surface* s = img.folder == eng::Folder::Resources
                                     ? IMG_Load((fs::path(FQ_TEST_RESOURCE_DIR) / img.file).string().c_str())
                                     : nullptr) {
                SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(s);
                if (argb) {
                    w = argb->w, h = argb->h;
                    SDL_LockSurface(argb);
                    for (int y = 0; y < h; ++y) {
                        const auto* row =
                            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
                        for (int x = 0; x < w; ++x)
                            if ((row[x] >> 24) >= 64) {
                                texels.add(Vec2{static_cast<float>(x) / w, static_cast<float>(y) / h});
                                texels.add(Vec2{static_cast<float>(x + 1) / w, static_cast<float>(y + 1) / h});
                            }
                    }
                    eng::AlphaView view{static_cast<const uint8_t*>(argb->pixels) + 3, w, h, 4,
                                        static_cast<size_t>(argb->pitch)};
                    for (Vec2 c : eng::alphaOutline(view, 8, 0).corners)
                        hull.push_back({c.x / static_cast<float>(w), c.y / static_cast<float>(h)});
                    SDL_UnlockSurface(argb);
                    SDL_FreeSurface(argb);
                }
            }
            it = pictureInk_.emplace(img.file, PictureInk{texels, hull}).first;
        }
        return it->second;
    }
    std::map<std::string, PictureInk> pictureInk_;
    // A point given in fractions of an image's picture, in content units.
    static Vec2 onPicture(const eng::ImageObject& img, Vec2 f) {
        return img.contentTransform().apply(
            {(f.x - img.anchorX) * img.width, (f.y - img.anchorY) * img.height});
    }

    // A text and a picture of the same control (the same group) keep apart,
    // but for a picture that holds the text's ink whole (a frame round it).
    void checkPictures(const Stop& stop) {
        for (const Seen& s : stop.texts) {
            if (s.covered) continue;
            for (const Leaf& l : stop.leaves) {
                if (l.obj->kind() != Kind::Image || l.obj->parent() != s.obj->parent() || l.alpha < kShownAlpha) continue;
                const auto& img = static_cast<const eng::ImageObject&>(*l.obj);
                const PictureInk& ink = pictureInk(img);
                if (ink.box.empty || ink.hull.empty()) continue;
                Quad box = {onPicture(img, {ink.box.xMin, ink.box.yMin}), onPicture(img, {ink.box.xMax, ink.box.yMin}),
                            onPicture(img, {ink.box.xMax, ink.box.yMax}), onPicture(img, {ink.box.xMin, ink.box.yMax})};
                if (inside(upright(inLocal(img, box)), inLocal(img, s.ink), 0)) continue;
                std::vector<Vec2> hull;
                for (Vec2 f : ink.hull) hull.push_back(onPicture(img, f));
                float depth = overlapDepth(hull, std::vector<Vec2>(s.ink.begin(), s.ink.end()));
                if (depth > kSlack)
                    fault(stop, "\"" + s.text + "\" " + describe(s.inkUpright) + " and the picture " + img.file + " " +
                                    describe(upright(box)) + " overlap by " + std::to_string(depth));
            }
        }
    }

    // The HUD's lowest ink or box keeps at least two units above the board.
    void checkHudGap(const Stop& stop) {
        game::Level& level = game->level();
        Bounds board;
        for (const Leaf& l : stop.leaves) {
            for (const Group* g = l.obj->parent(); g; g = g->parent())
                if (g == level.layer(game::Level::Tiles).get()) {
                    board.add(l.obj->contentBounds());
                    break;
                }
        }
        Bounds hud;
        const Group* hudLayer = level.layer(game::Level::HudContainer).get();
        for (const Leaf& l : stop.leaves) {
            bool inHud = false;
            for (const Group* g = l.obj->parent(); g && !inHud; g = g->parent()) inHud = g == hudLayer;
            if (!inHud || l.alpha < kShownAlpha) continue;
            if (l.obj->kind() == Kind::Text) {
                for (const Seen& s : stop.texts)
                    if (s.obj == l.obj) hud.add(s.inkUpright);
            } else {
                hud.add(l.obj->contentBounds());
            }
        }
        ASSERT_FALSE(board.empty) << stop.name;
        ASSERT_FALSE(hud.empty) << stop.name;
        if (hud.yMax + 2 > board.yMin)
            fault(stop, "the HUD reaches down to " + std::to_string(hud.yMax) + ", the board's top edge is at " +
                            std::to_string(board.yMin));
    }

    void print(const Stop& stop) {
        std::printf("== %s\n", stop.name.c_str());
        for (const Seen& s : stop.texts) {
            std::string plate = s.plate ? describe(upright(corners(s.plate->localBox(), s.plate->contentTransform()))) : "-";
            std::printf("  %-58.58s block %-34s ink %-34s plate %s%s\n", s.text.c_str(), describe(s.blockUpright).c_str(),
                        describe(s.inkUpright).c_str(), plate.c_str(), s.covered ? " (covered)" : "");
        }
    }

    void expectNoFaults() {
        std::string all;
        for (const auto& f : faults) all += "  " + f + "\n";
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
    }
};

// ---- the tour ----

TEST_F(TextFit, EveryScreenOfflineShowsEveryTextInItsPlace) {
    startGame(3, false);
    run("advance 300\n");
    expectShown(check("splash"), "QUILLORY.EXAMPLE MMXXVI");
    run("advance 9500\n");
    expectShown(check("main screen"), "More Apps by this developer");
    run("press About\nadvance 1500\n");
    expectShown(check("about"), "[Check out other challenging Puzzles Apps by Quillory]");
    run("tap 300 50\nadvance 800\npress How to Play\nadvance 1500\n");
    for (int page = 1; page <= 14; ++page) {
        const std::string header = "How to Play - Page " + std::to_string(page) + " of 14";
        expectShown(check("how to play, page " + std::to_string(page)), header);
        if (page < 14) run("press Next\nadvance 100\n");
    }
    run("tap 300 25\nadvance 800\n");
    // The message is one of two, drawn at each opening.
    for (int i = 0; i < 4; ++i) {
        run("press image:exit.png\nadvance 800\n");
        expectShown(check("exit dialog " + std::to_string(i + 1)), "[ Quit Please ]");
        run("press [ No ]\nadvance 300\n");
    }
    run("press image:playbtn.png\nadvance 1500\n");
    expectShown(check("mode selection"), "Perception Pattern Incarnate");
    for (const char* mode : {"Relaxed Mode", "Easy", "Medium", "Hard", "Expert"}) {
        run(std::string("press ") + mode + "\nadvance 800\n");
        const std::string title = std::string(mode).substr(0, std::string(mode).find(' ')) + " Mode : Choose level box.";
        for (int page = 1; page <= 3; ++page) {
            expectShown(check(std::string(mode) + ", level selection page " + std::to_string(page)), title);
            if (page < 3) run("press image:rightarrow.png\nadvance 800\n");
        }
        run("press image:homebtn.png\nadvance 800\npress image:playbtn.png\nadvance 1500\n");
    }
    expectNoFaults();
}

// Dragging cell 8 (column 2, row 3: "b") right makes a run of three "b".
const char* kEasyWin =
    "board target=0\n"
    "a c d e a\n"
    "c d e a c\n"
    "a b d b b\n"
    "d e a c d\n"
    "e a c d e\n"
    "end\n"
    "swap 8 right\n";

// A won level that earns every award: the run the swap makes in the bottom
// row lifts three units of dark pulp and lets the popcorn above it down.
const char* kFullWin =
    "board moves=10 time=100 target=0 level=1\n"
    "a c d e a\n"
    "c d e a c\n"
    "d e a c d\n"
    "c d e * c\n"
    "a b d^1 b^1 b^1\n"
    "end\n"
    "swap 6 right\n";

TEST_F(TextFit, EveryLevelKindOfEveryModeShowsItsPanelItsHudAndItsMenuInPlace) {
    startGame(5, false);
    run("advance 9500\n");
    // Target only; target, swaps and nets; popcorn; time and pulp; all of
    // them, without and with a time limit (Relax has none).
    const int levels[] = {1, 12, 21, 26, 58, 60};
    for (const char* mode : {"1", "2", "3", "4", "5"}) {
        for (int n : levels) {
            const std::string name = std::string("mode ") + mode + " level " + std::to_string(n);
            game->startLevel(mode, n);
            run("advance 1500\n");
            ASSERT_EQ(state()["panel"], "objectives") << name;
            expectShown(check(name + ", objectives"), "Objective(s)");
            run("press image:resume.png\nadvance 1300\n");
            Stop intro = check(name + ", intro banner");
            EXPECT_TRUE(std::any_of(game::introPhrases().begin(), game::introPhrases().end(), [&](const game::Phrase& p) {
                return std::any_of(intro.texts.begin(), intro.texts.end(), [&](const Seen& t) { return t.text == p.caption; });
            })) << name << " shows its greeting";
            run("advance 1500\n");
            expectShown(checkPlay(name + ", HUD"), "Score");
        }
        run("press Options\nadvance 1500\n");
        ASSERT_EQ(state()["panel"], "leveloptions");
        expectShown(check(std::string("mode ") + mode + ", options menu"), "Voice over banners on/off");
        run("press image:exit.png\nadvance 800\n");
    }
    expectNoFaults();
}

TEST_F(TextFit, BothEndsOfALevelShowTheirDialogsInPlace) {
    startGame(7, false);
    run("board moves=1 target=1000000\n"
        "a c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\nend\n"
        "swap 8 right\nsettle\nadvance 1500\n");
    ASSERT_EQ(state()["panel"], "gameover");
    expectShown(check("lost, out of swaps"), "You ran out of swaps.");
    run("board time=2 target=1000000\n"
        "a c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\nend\n"
        "advance 4500\n");
    ASSERT_EQ(state()["panel"], "gameover");
    expectShown(check("lost, out of time"), "You ran out of time.");
    // The third win of the run brings the rating row.
    for (int i = 0; i < 2; ++i) {
        run(std::string(kEasyWin) + "settle\nadvance 6000\n");
        ASSERT_EQ(state()["panel"], "completed");
    }
    expectShown(check("won, one award"), "Reached 0 points");
    run(std::string(kFullWin) + "settle\nadvance 6000\n");
    ASSERT_EQ(state()["panel"], "completed");
    Stop won = check("won, every award and the rating row");
    for (const char* row : {"Dark pulp(s) X  3", "Popcorn(s) X  1", "* Review and Rate Fizzlum Quirk! *"})
        expectShown(won, row);
    checkPlay("won, the HUD above the board");
    // The level selection with the best score of the level just won.
    const double best = game::GameConfig::standing(game->gameconfig().openLevelMenuStats(), "3", 1).score;
    ASSERT_GT(best, 0);
    run("press image:btnlevel.png\nadvance 1500\npress Medium\nadvance 800\n");
    ASSERT_EQ(state()["screen"], "levelchoose");
    expectShown(check("level selection with a best score"), game::comma_value(best));
    expectNoFaults();
}

// Every caption of every set, on the praise banner and on the intro's, at
// two moments of its hold as it tilts.
TEST_F(TextFit, EveryCaptionStandsOnItsBanner) {
    startGame(11, false);
    run(std::string(kEasyWin).substr(0, std::string(kEasyWin).find("swap")) + "advance 3000\n");
    std::vector<game::Phrase> all;
    for (const auto* set : {&game::introPhrases(), &game::completionPhrases(), &game::threeCascadePhrases(),
                            &game::fourCascadePhrases(), &game::fiveCascadePhrases()})
        all.insert(all.end(), set->begin(), set->end());
    all.push_back(game::reshufflePhrase());
    for (const game::BannerStyle& style : {game::kPraiseBanner, game::kIntroBanner}) {
        for (const game::Phrase& p : all) {
            eng::TweenList tweens(rt->tweens());
            auto group = rt->stage().newGroup();
            bool done = false;
            game::runCaptionBanner(*rt, game->gameconfig(), group, p.caption, style, tweens, [&] { done = true; });
            run("advance 350\n");
            expectShown(check("banner \"" + p.caption + "\", landed"), p.caption);
            run("advance " + std::to_string(static_cast<int>(style.holdMs) - 100) + "\n");
            check("banner \"" + p.caption + "\", late in its hold");
            run("advance 600\n");
            EXPECT_TRUE(done);
            group->removeSelf();
        }
    }
    expectNoFaults();
}

// With a feed on 127.0.0.1: the text card on every screen that shows one,
// and the notice of the newer version.
TEST_F(TextFit, ThePromotionCardAndTheUpdateNoticeStandInPlace) {
    startGame(13, true);
    run("advance 9500\nnetwait\nadvance 5500\n");
    ASSERT_TRUE(state().contains("alert"));
    expectShown(check("main screen, update notice"), "Fizzlum Quirk - New Version Available");
    run("alert Update later\nadvance 300\n");
    expectShown(check("main screen with the card"), "Balloon Blast");
    run("press About\nadvance 1500\n");
    expectShown(check("about with the card"), "Balloon Blast");
    run("tap 300 50\nadvance 800\npress image:playbtn.png\nadvance 1500\n");
    expectShown(check("mode selection with the card"), "Balloon Blast");
    run("press Hard\nadvance 1200\n");
    expectShown(check("level selection with the card"), "Balloon Blast");
    // The panel with every objective and challenge, over its card.
    game->startLevel("4", 60);
    run("advance 1500\n");
    expectShown(check("objectives of every kind with the card"), "Balloon Blast");
    game->startLevel("4", 21);
    run("advance 1500\n");
    expectShown(check("objectives with the card"), "Balloon Blast");
    run("press image:resume.png\nnetwait\nadvance 2500\npress Options\nadvance 1500\n");
    ASSERT_EQ(state()["panel"], "leveloptions");
    expectShown(check("options menu with the card"), "Balloon Blast");
    run("press image:exit.png\nadvance 800\n");
    run(std::string(kEasyWin) + "settle\nnetwait\nadvance 6000\n");
    ASSERT_EQ(state()["panel"], "completed");
    expectShown(check("won, with the card"), "Pop your way through a hundred skies.");

    // Card after card, each in colours of its own draw, and then the two
    // ends of the range the draw picks from (151/255 and 250/255 in every
    // channel).
    auto shelf = rt->stage().newGroup();
    for (int i = 0; i < 202; ++i) {
        auto card = game->promotions().parseObj(shelf, 160, 240, nullptr);
        ASSERT_TRUE(card);
        card->xScale = card->yScale = 1;
        if (i >= 200) {
            auto* back = static_cast<eng::RectObject*>(static_cast<Group*>(card->child(0))->child(0));
            float v = (i == 200 ? 151 : 250) / 255.0f;
            back->fill = eng::Paint::solid({v, v, v, 1});
        }
        expectShown(check("card " + std::to_string(i + 1)), "Pop your way through a hundred skies.");
        card->removeSelf();
    }
    expectNoFaults();
}

// A publisher's names and addresses, longer than ours: the credit and the
// about panel's lines still stand inside the screen and the panel.
TEST_F(TextFit, APublishersLongNamesAndAddressesStillFit) {
    startGame(17, false, {{"url", "https://www.quillory-games-studio.example/"},
                          {"email", "customer.support@quillory-games-studio.example"},
                          {"company", "2026 Quillory Games Studio International Limited"}});
    run("advance 300\n");
    expectShown(check("splash"), "QUILLORY-GAMES-STUDIO.EXAMPLE MMXXVI");
    run("advance 9500\npress About\nadvance 1500\n");
    expectShown(check("about"), "Dev Page : https://www.quillory-games-studio.example/");
    expectNoFaults();
}

}  // namespace
