// The promotion card in the game as main() builds it, against a promotion
// server on 127.0.0.1: where each screen places it, the main screen's play
// button stepping aside, the close button, the notice of a newer version,
// and the driver's view of the flags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "app/app.h"
#include "app/driver.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/null_audio.h"
#include "support/http_server.h"
#include "support/png_file.h"
#include "support/promotion_record.h"

namespace fs = std::filesystem;

namespace {

// The same key goes into the served feed and into the game's "promotions.key" setting, which is
// how the game finds its own record. The last test serves the record under another key to break
// that match.
const char* kKey = testsupport::kPromotionKey;

// A newer version announced and asked for, with a ribbon on the card.
nlohmann::json record() {
    // Starts from the shared record and overrides only what these tests depend on, so that one
    // feed brings both the card and the version notice.
    nlohmann::json r = testsupport::promotionRecord();
    r["appversion"] = "7.5";
    r["ribbon"] = "sale";
    r["nag_version_update"] = "T";
    r["update_txt"] = "";
    return r;
}

struct PromotionScreens : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("fq-promo-screens-" + std::to_string(::getpid()));
    std::mutex m;
    std::string feed = nlohmann::json{{kKey, record()}}.dump();
    std::string picture;  // what the server answers for any picture
    testsupport::HttpServer server{[this](httplib::Server& s) {
        s.Get("/promote/prfizzlumquirk_google.txt", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            res.set_content(feed, "text/plain");
        });
        s.Get(R"(/promote/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            res.set_content(picture, "image/png");
        });
        s.Get("/asp/logpr.asp", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    }};
    eng::Runtime rt{3};
    std::unique_ptr<eng::Files> files;
    eng::NullAudio audio;
    std::unique_ptr<eng::headless::HeadlessHost> host;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Driver> driver;

    void SetUp() override {
        // Clears what an earlier process with the same id may have left, so that no saved state
        // leaks into the test.
        fs::remove_all(dir);
        fs::create_directories(dir / "docs");
        files = std::make_unique<eng::Files>((dir / "docs").string(), FQ_TEST_RESOURCE_DIR);
        host = std::make_unique<eng::headless::HeadlessHost>(rt, FQ_TEST_RESOURCE_DIR, (dir / "docs").string());
        game = std::make_unique<app::App>(rt, *files, audio);
        driver = std::make_unique<app::Driver>(*host, *game);
        // Both consoles are replaced by functions that do nothing, before start() gives them
        // anything to print.
        game->gameconfig().console = [](const std::string&) {};
        game->promotions().console = [](const std::string&) {};
        // The server's address is known only once it runs, so the settings are made here, and
        // before start(), so that the first fetch already goes to it. applySettings returns the
        // names it didn't know; a misspelt one would otherwise leave the game on its default
        // address.
        auto unknown = game->gameconfig().applySettings({{"promotions.url", server.url("/promote/")},
                                                         {"promotions.key", kKey},
                                                         {"promotions.log_pr", server.url("/asp/logpr.asp?")},
                                                         {"probe.host", "127.0.0.1"},
                                                         {"probe.port", std::to_string(server.port())}});
        ASSERT_TRUE(unknown.empty());
        std::string error;
        ASSERT_TRUE(game->loadLevels(error)) << error;
        game->start();
    }
    void TearDown() override {
        // The driver was built from the game and the host, so it goes first. The directory is
        // removed last, when nothing that was given its path is left but files.
        driver.reset();
        game.reset();
        host.reset();
        std::error_code ec;
        // The error_code overload reports a failure instead of throwing, so a leftover directory
        // can't fail the test.
        fs::remove_all(dir, ec);
    }

    // Plays a script through the driver and returns its output, one JSON value for each line
    // printed. A line that isn't JSON makes parse throw, which fails the test. Game time passes
    // only as the script's advance commands say, so the tests don't sleep.
    std::vector<nlohmann::json> run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        EXPECT_EQ(driver->run(in, out, err), 0) << err.str();
        std::vector<nlohmann::json> v;
        std::istringstream lines(out.str());
        for (std::string l; std::getline(lines, l);) v.push_back(nlohmann::json::parse(l));
        return v;
    }
    // Where the card's title is drawn, if it is.
    std::optional<std::pair<double, double>> title() {
        // The driver answers "texts" with one line holding a list; the first entry with the
        // promoted app's name stands for the card.
        auto out = run("texts\n");
        for (auto& t : out.at(0)["texts"])
            if (t["text"] == "Balloon Blast") return std::make_pair(t["x"].get<double>(), t["y"].get<double>());
        return std::nullopt;
    }
    // The ASSERT leaves only this helper, which keeps the empty optional from being read below;
    // the calling test goes on.
    void expectCardAt(double x, double y) {
        auto at = title();
        ASSERT_TRUE(at) << "no card";
        // The title sits 30 above the card's centre.
        EXPECT_NEAR(at->first, x, 0.5);
        // For a card expected at 100, 315 the title has to be within half a unit of 100, 285.
        EXPECT_NEAR(at->second, y - 30, 0.5);
    }
    nlohmann::json state() { return run("state\n").at(0); }
    // Searches the main screen's tree depth first and gives the button's x in content coordinates,
    // so shifts of its parent groups count too. NAN means not found, since 0 is a possible
    // position; it also fails EXPECT_NEAR, so a missing button can't pass.
    double playButtonX() {
        auto* play = game->mainscreen().root().get();
        std::function<double(const eng::DisplayObject&)> find = [&](const eng::DisplayObject& o) -> double {
            if (o.kind() == eng::Kind::Image && static_cast<const eng::ImageObject&>(o).file == "playbtn.png")
                return o.localToContent(0, 0).x;
            // The first child that yields a number ends the search; NAN moves on to the next.
            if (o.isGroup())
                for (auto& c : static_cast<const eng::Group&>(o).children())
                    if (double x = find(*c); !std::isnan(x)) return x;
            return NAN;
        };
        return find(*play);
    }
};

TEST_F(PromotionScreens, TheMainScreenShowsTheCardAfterFiveSecondsAndTheNoticeAfterIt) {
    run("advance 8500\n");  // the splash, and the main screen
    auto s = state();
    ASSERT_EQ(s["screen"], "mainscreen");
    EXPECT_EQ(s["promotion"].dump(), R"({"gotpromotion":"T","initiating":"F","promotionerror":"F"})");
    EXPECT_FALSE(title()) << "not before 5 s";
    EXPECT_NEAR(playButtonX(), 160, 0.5);
    run("advance 5200\n");
    expectCardAt(100, 315);
    EXPECT_NEAR(playButtonX(), 260, 0.5) << "the play button steps aside";
    s = state();
    ASSERT_TRUE(s.contains("alert"));
    EXPECT_EQ(s["alert"]["title"], "Fizzlum Quirk - New Version Available");
    run("alert Update later\n");

    // The close button, at (83, -41) from the card's centre: a press that
    // slides off it before lifting leaves the card where it is.
    run("drag 183 274 183 420\nadvance 600\n");
    expectCardAt(100, 315);
    EXPECT_NEAR(playButtonX(), 260, 0.5);
    run("tap 183 274\nadvance 600\n");
    EXPECT_FALSE(title());
    EXPECT_NEAR(playButtonX(), 160, 0.5) << "and comes back";
    EXPECT_EQ(server.requests().size(), 1u) << "only the feed: closing logs nothing";
}

TEST_F(PromotionScreens, LeavingTheMainScreenEarlyShowsNeitherCardNorNotice) {
    // The play button is pressed before the card is due, and the 6000 ms that follow run past the
    // moment it would have come, so a timer left over from the main screen would show itself here.
    run("advance 8500\npress image:playbtn.png\nadvance 6000\n");
    auto s = state();
    EXPECT_EQ(s["screen"], "choosemain");
    EXPECT_FALSE(s.contains("alert"));
    // The mode selection has its own card, at full size among the buttons.
    expectCardAt(160, 433);
}

TEST_F(PromotionScreens, EverySideScreenAndPanelPlacesTheCard) {
    run("advance 8500\npress About\nadvance 1500\n");
    ASSERT_EQ(state()["panel"], "about");
    expectCardAt(160, 320);
    run("tap 300 50\nadvance 800\n");
    ASSERT_EQ(state()["panel"], "");

    run("press image:playbtn.png\nadvance 1500\npress Medium\nadvance 1500\n");
    ASSERT_EQ(state()["screen"], "levelchoose");
    expectCardAt(165, 430);  // the page rests 5 to the left

    // The objectives panel: a level started as a player would, stopped
    // before the panel closes.
    run("tap 35 48\nadvance 2000\n");
    ASSERT_EQ(state()["panel"], "objectives");
    expectCardAt(160, 340);
    run("press image:resume.png\nadvance 2500\n");
    auto s = state();
    ASSERT_EQ(s["panel"], "");
    EXPECT_EQ(s["promotion"]["gotpromotion"], "T") << "play began with a fresh fetch";
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/promote/prfizzlumquirk_google.txt",
                                                        "/promote/prfizzlumquirk_google.txt"}));

    run("press Options\nadvance 1500\n");
    ASSERT_EQ(state()["panel"], "leveloptions");
    expectCardAt(160, 390);
    // A press on the card that slides off opens nothing and logs nothing; a
    // tap on it logs it and opens the promoted app.
    size_t asked = server.paths().size();
    run("drag 160 400 160 200\nnetwait\nadvance 100\n");
    EXPECT_EQ(run("links\n").at(0)["opened"], nlohmann::json::array());
    EXPECT_EQ(server.paths().size(), asked);
    run("tap 160 400\nnetwait\nadvance 100\n");
    auto links = run("links\n").at(0);
    EXPECT_EQ(links["opened"], nlohmann::json::array({"https://store.example/app/balloonblast"}));
    EXPECT_EQ(server.paths().back(), "/asp/logpr.asp");
}

// Words of plain letters for `bytes` bytes, with a dash of three bytes
// across each byte the card and the notice cut at (64, 256, 1024), so that
// a cut at the byte would split a character.
std::string longText(const std::string& first, size_t bytes) {
    std::string s = first + " ";
    for (unsigned i = 0; s.size() < bytes; ++i) s += i % 5 == 0 ? "balloons " : i % 3 == 0 ? "pop " : "sweet ";
    s.resize(bytes);
    for (size_t cut : {64, 256, 1024}) s.replace(cut - 1, 3, "\u2014");
    return s;
}

// The first text object under `o` whose text starts with `beginning`.
const eng::TextObject* textOn(const eng::DisplayObject& o, const std::string& beginning) {
    if (o.kind() == eng::Kind::Text) {
        const auto& t = static_cast<const eng::TextObject&>(o);
        return t.text().starts_with(beginning) ? &t : nullptr;
    }
    if (o.isGroup())
        for (const auto& c : static_cast<const eng::Group&>(o).children())
            if (const auto* t = textOn(*c, beginning)) return t;
    return nullptr;
}

// A shown text of the feed: the original cut at a whole character within
// `cap` bytes (at most one character short of it), with "...".
void expectCut(const std::string& shown, const std::string& original, size_t cap) {
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_LE(kept.size(), cap);
    EXPECT_GE(kept.size() + 4, cap);
    EXPECT_EQ(original.compare(0, kept.size(), kept), 0) << "a beginning of the original";
    EXPECT_NE(static_cast<unsigned char>(original[kept.size()]) & 0xC0, 0x80) << "cut between two characters";
    EXPECT_NO_THROW((void)nlohmann::json(shown).dump()) << "whole characters of UTF-8";
}

// Texts of any size from the feed: the card and the notice show what they can
// hold of them, and the main screen plays on as with a short feed (laying out
// the whole texts took seconds, and a minute for the notice's 250 KB).
TEST_F(PromotionScreens, LongTextsOfTheFeedAreCutToWhatTheCardAndTheNoticeCanShow) {
    const std::string update = longText("Update", 250 * 1024), pitch = longText("Pitch", 100 * 1024),
                      title = longText("Title", 100 * 1024);
    auto serve = [this](nlohmann::json r) {
        std::lock_guard<std::mutex> lock(m);
        feed = nlohmann::json{{kKey, std::move(r)}}.dump();
        ASSERT_LT(feed.size(), game::Promotions::kFeedBytes) << "the feed is sent whole";
    };
    auto shownText = [this](const std::string& beginning) -> nlohmann::json {
        auto out = run("texts\n");
        for (auto& t : out.at(0)["texts"])
            if (t["text"].get<std::string>().starts_with(beginning)) return t;
        return nullptr;
    };
    // The notice's 250 KB (the feed holds no more than 256 KB).
    nlohmann::json r = record();
    r["update_txt"] = update;
    serve(r);
    run("advance 8500\nadvance 5200\n");
    auto s = state();
    ASSERT_EQ(s["screen"], "mainscreen");
    ASSERT_TRUE(s.contains("alert"));
    const std::string message = s["alert"]["message"];
    const std::string own = "it's advisable to update your version.";
    size_t tail = message.find(own);
    ASSERT_NE(tail, std::string::npos);
    expectCut(message.substr(tail + own.size()), update, 1024);
    auto drawn = shownText("There is a new version");
    ASSERT_TRUE(drawn.is_object());
    EXPECT_EQ(drawn["text"], message);
    // Its buttons are on the screen, where a finger reaches them.
    for (const char* button : {"Update now", "Update later"}) {
        auto at = game->alerts().buttonCentre(button);
        ASSERT_TRUE(at);
        EXPECT_GT(at->y, 0);
        EXPECT_LT(at->y, 480);
    }
    // The screen goes on under the notice: time passes, the snow falls.
    run("advance 1000\n");
    EXPECT_NEAR(state()["time"].get<double>(), s["time"].get<double>() + 1000, 20);
    run("alert Update later\n");

    // The card's 100 KB pitch and title, at the next visit of the main screen.
    r = record();
    r["pitch"] = pitch;
    r["title"] = title;
    serve(r);
    run("press image:playbtn.png\nadvance 1500\nkey back\nadvance 8000\n");
    s = state();
    ASSERT_EQ(s["screen"], "mainscreen");
    EXPECT_EQ(s["promotion"]["gotpromotion"], "T");
    auto shownPitch = shownText("Pitch "), shownTitle = shownText("Title ");
    ASSERT_TRUE(shownPitch.is_object()) << "the card shows";
    ASSERT_TRUE(shownTitle.is_object());
    expectCut(shownPitch["text"], pitch, 256);
    expectCut(shownTitle["text"], title, 64);
    // The pitch's lines hang no further below the card than its cap allows.
    const eng::TextObject* drawnPitch = textOn(rt.stage(), "Pitch ");
    ASSERT_TRUE(drawnPitch);
    EXPECT_LT(drawnPitch->size().y, 200);
    ASSERT_TRUE(state().contains("alert"));
    EXPECT_TRUE(state()["alert"]["message"].get<std::string>().ends_with("your version."));
}

TEST_F(PromotionScreens, WithoutAPromotionForThisAppNoScreenShowsACard) {
    {
        // The lock has its own block so that it is released before time advances; held longer, it
        // would keep the handler waiting and the fetch unanswered.
        std::lock_guard<std::mutex> lock(m);
        feed = nlohmann::json{{"com.other.app_google", record()}}.dump();
    }
    // Past the 13700 ms at which the first test sees both card and notice, so their absence means
    // something.
    run("advance 14000\n");
    auto s = state();
    // A feed that arrives intact but has no entry under the game's key counts as an error, not as
    // an empty success.
    EXPECT_EQ(s["promotion"].dump(), R"({"gotpromotion":"F","initiating":"F","promotionerror":"T"})");
    EXPECT_FALSE(title());
    EXPECT_FALSE(s.contains("alert"));
    run("press image:playbtn.png\nadvance 1500\n");
    EXPECT_FALSE(title());
}

// The picture card with a feed whose picture is named after the player's own
// files, over two visits of the main screen (each fetches it): the picture
// lands in the downloads folder and shows, and every file of the player's
// is left byte for byte.
TEST_F(PromotionScreens, APictureNamedAfterThePlayersFilesLeavesThemWhole) {
    auto snapshot = [this] {
        std::map<std::string, std::string> kept;
        for (auto& e : fs::directory_iterator(dir / "docs"))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                kept[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return kept;
    };
    // The player's own files, as a game played before leaves them: the
    // sound off, the progress and its backup.
    std::ofstream(dir / "docs" / "settings.json") << R"({"soundstate":"off","musicstate":"on","bannerstate":"on"})";
    fs::copy_file(fs::path(FQ_TEST_RESOURCE_DIR) / "levels.json", dir / "docs" / "levels.json");
    fs::copy_file(fs::path(FQ_TEST_RESOURCE_DIR) / "levels.json", dir / "docs" / "levels.json.bak");
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 328, 158, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(red, (dir / "red.png").c_str()), 0);
    SDL_FreeSurface(red);
    bool first = true;
    for (const char* name : {"levels.json", "settings.json"}) {
        SCOPED_TRACE(name);
        {
            std::lock_guard<std::mutex> lock(m);
            nlohmann::json r = record();
            r["show_image"] = "T";
            r["nag_version_update"] = "F";
            r["image"] = name;
            feed = nlohmann::json{{kKey, r}}.dump();
            std::ifstream in(dir / "red.png", std::ios::binary);
            picture = std::string(std::istreambuf_iterator<char>(in), {});
        }
        const auto before = snapshot();
        run(std::string(first ? "advance 8500\n" : "key back\nadvance 1500\n") +
            "netwait\nadvance 100\npress image:playbtn.png\nadvance 1500\nkey back\nadvance 1500\nnetwait\nadvance 5500\n");
        first = false;
        auto s = state();
        ASSERT_EQ(s["screen"], "mainscreen");
        EXPECT_EQ(s["config"]["soundstate"], "off") << "the player's settings were read";
        EXPECT_EQ(s["promotion"].dump(), R"({"gotpromotion":"T","initiating":"F","promotionerror":"F"})");
        int fetched = 0;
        for (const auto& p : server.paths()) fetched += p == std::string("/promote/") + name;
        EXPECT_GE(fetched, 2) << "each visit fetches the picture";
        EXPECT_TRUE(snapshot() == before) << "a file of the player's was changed";
        EXPECT_TRUE(fs::is_regular_file(dir / "docs" / "downloads" / name));
        // The card shows the picture, from the downloads folder.
        fs::path shot = dir / "card.png";
        run("screenshot " + shot.string() + " 1\n");
        SDL_Surface* got = IMG_Load(shot.c_str());
        ASSERT_NE(got, nullptr) << IMG_GetError();
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(got, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(got);
        // Red inside the card's frame, but where snow drifts over it.
        int redPixels = 0, all = 0;
        for (int y = 285; y < 345; ++y)
            for (int x = 30; x < 170; ++x, ++all) {
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(static_cast<Uint32*>(rgb->pixels)[y * (rgb->pitch / 4) + x], rgb->format, &r, &g, &b);
                redPixels += r > 200 && g < 80 && b < 80;
            }
        SDL_FreeSurface(rgb);
        EXPECT_GT(redPixels, all / 3) << redPixels << " of " << all << " pixels are red";
        run("press image:playbtn.png\nadvance 1500\n");  // off the main screen for the next name
    }
}

// A picture whose header says it is larger than any the game shows fails the
// promotion as a bad picture without being decoded (a whole one 8192 pixels
// square, and one that says 40,000 in a few bytes, which would take 6 GB),
// and the main screen's screenshot is whole.
TEST_F(PromotionScreens, AHugePictureFailsThePromotionAndTheScreenIsWhole) {
    std::vector<std::string> console;
    game->promotions().console = [&console](const std::string& l) { console.push_back(l); };
    const struct {
        const char* what;
        std::string bytes;
        const char* size;
    } cases[] = {
        {"8192 square", testsupport::greyPng(8192, 8192, 8192), "8192 by 8192"},
        {"40000 square in a few bytes", testsupport::greyPng(40000, 40000, 0), "40000 by 40000"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(m);
            nlohmann::json r = record();
            r["show_image"] = "T";
            r["nag_version_update"] = "F";
            feed = nlohmann::json{{kKey, r}}.dump();
            picture = c.bytes;
        }
        console.clear();
        run(first ? "advance 8500\nnetwait\nadvance 6000\n"
                  : "press image:playbtn.png\nadvance 1500\nkey back\nadvance 1500\nnetwait\nadvance 6000\n");
        first = false;
        auto s = state();
        ASSERT_EQ(s["screen"], "mainscreen");
        EXPECT_EQ(s["promotion"].dump(), R"({"gotpromotion":"F","initiating":"F","promotionerror":"T"})");
        EXPECT_EQ(console, std::vector<std::string>{std::string("promotion picture \"promo1.png\" refused: it is ") +
                                                    c.size + " pixels, more than 4096 by 4096"});
        EXPECT_FALSE(fs::exists(dir / "docs" / "downloads" / "promo1.png"));
        fs::path shot = dir / "huge.png";
        run("screenshot " + shot.string() + " 2\n");
        SDL_Surface* got = IMG_Load(shot.c_str());
        ASSERT_NE(got, nullptr) << IMG_GetError();
        EXPECT_EQ(got->w, 640);
        EXPECT_EQ(got->h, 960);
        SDL_FreeSurface(got);
    }
}

}  // namespace
