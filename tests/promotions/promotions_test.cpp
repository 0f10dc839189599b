// The promotion feed against a real HTTP server on 127.0.0.1: the checks of
// the feed and its picture, the flags after each fetch, the error log, the
// card, both taps and the tap log, and the notice of a newer version.
#include "promotions/promotions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "engine/alert.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "support/http_server.h"
#include "support/loopback.h"
#include "support/png_file.h"
#include "support/promotion_record.h"

namespace fs = std::filesystem;
using namespace game;
using eng::Ref;

namespace {

// SetUp gives this to the game as promotions.key and feed() files the record under it. The two
// must agree, or a fetch finds no member for this app and ends as no_promo.
const char* kKey = testsupport::kPromotionKey;
// The header test checks its pictures against this cap, so that a refusal there comes from the
// measured size and not from the length of the download.
constexpr size_t kPictureBytesForTests = Promotions::kPictureBytes;

// Each call gives a fresh object, so a test may change or erase fields without touching the next
// test's record. Its show_image is not "T", so a fetch of it asks for no picture.
nlohmann::json goodRecord() { return testsupport::promotionRecord(); }

// A file that cannot be opened gives an empty string and no error, so a comparison proves
// something only when the expected bytes are not empty.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the server answers, changed by each test as it goes.
struct Answers {
    // The handlers run on the server's threads while the test changes the answers, so they read
    // under this lock and a change between fetches is made under it. SetUp fills pictureBody
    // without it, before any fetch has begun.
    std::mutex m;
    int feedStatus = 200;
    std::string feedBody;
    int pictureStatus = 200;
    std::string pictureBody;
    // Milliseconds the picture handler waits before it answers; 0 answers at once. To make a
    // download time out it must exceed the client's http.timeout_ms, set to 1500 in SetUp.
    int pictureStallMs = 0;
};

// A test changes the answers, starts a fetch, runs frames until the work has ended, and then
// compares the flags, the requests the server recorded and the files on disk. Members are
// destroyed in reverse order of declaration, so whatever holds a pointer to another member is
// declared after it.
struct PromotionsTest : ::testing::Test {
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the path, which is why SetUp empties it first.
    fs::path root = fs::temp_directory_path() / ("fq-promotions-" + std::to_string(::getpid()));
    // Where the game keeps downloaded pictures: made by the game when missing.
    fs::path downloads = root / "docs" / "downloads";
    // Declared before the server, so that it outlives the handlers that read it.
    Answers answers;
    // Before the runtime, so that the client's connections close first and
    // the server goes at once.
    testsupport::HttpServer server{[this](httplib::Server& s) { routes(s); }};
    // Built in SetUp, once the folders exist. GameConfig and Promotions keep working with this
    // object, and both are declared later, so they are gone before it is.
    std::unique_ptr<eng::Files> files;
    eng::Runtime rt{5};
    std::unique_ptr<eng::sdl::ImageFiles> images;
    std::unique_ptr<GameConfig> gc;
    std::unique_ptr<eng::Alerts> alerts;
    std::unique_ptr<Promotions> promotions;
    // Lines from both the configuration and the promotions land here in order, so a test that
    // compares the whole list clears it first.
    std::vector<std::string> console;
    // The game's clock in milliseconds. Only step() moves it, so frames do not depend on how fast
    // the machine is.
    double now = 0;

    // The server tries its handlers in the order they were added. The feed's exact path must come
    // before the pattern for pictures, which would match the feed's name too.
    void routes(httplib::Server& s) {
        s.Get("/promote/prfizzlumquirk_google.txt", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(answers.m);
            res.status = answers.feedStatus;
            // The target falls under the picture pattern below, so a client that followed the
            // redirect would get an answer and leave a request for elsewhere.txt in the server's
            // list, where a test looks for it.
            if (answers.feedStatus == 302) res.set_header("Location", "/promote/elsewhere.txt");
            res.set_content(answers.feedBody, "text/plain");
        });
        // Matches one path segment of any name, so a request for an unexpected picture is answered
        // and recorded as well.
        s.Get(R"(/promote/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            int stall = 0;
            {
                // The stall is copied out and the lock released before the wait; otherwise the
                // test could not change an answer, nor another handler read one, until the stall
                // was over.
                std::lock_guard<std::mutex> lock(answers.m);
                stall = answers.pictureStallMs;
            }
            if (stall > 0 && !server.hold(stall)) return;
            std::lock_guard<std::mutex> lock(answers.m);
            res.status = answers.pictureStatus;
            res.set_content(answers.pictureBody, "image/png");
        });
        // The answer is the same for both logs. What the tests check is the query of each request,
        // which the server records.
        for (const char* log : {"/asp/logpr.asp", "/asp/logerr.asp"})
            s.Get(log, [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    }

    // The order matters: the folders come before the objects that use them, and the configuration
    // before online(), which writes its settings through it. Each test then starts online, with a
    // good record and a picture that decodes.
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        files = std::make_unique<eng::Files>((root / "docs").string(), FQ_TEST_RESOURCE_DIR);
        // This constructor takes the resource folder first and the documents folder second, the
        // reverse of eng::Files above.
        images = std::make_unique<eng::sdl::ImageFiles>(FQ_TEST_RESOURCE_DIR, (root / "docs").string());
        // The stage gets a plain pointer and the fixture keeps the ownership, so TearDown must
        // clear it before the images go.
        rt.stage().assetChecker = images.get();
        gc = std::make_unique<GameConfig>(files.get(), &rt);
        gc->console = [this](const std::string& l) { console.push_back(l); };
        online(true);
        // The timeouts are short so that failing cases end quickly: a picture stalled for 5000 ms
        // runs into the 1500 ms limit. The error log is switched on here, and rateurl is the
        // address the version notice opens.
        gc->applySettings({{"promotions.url", server.url("/promote/")},
                           {"promotions.key", kKey},
                           {"promotions.log_pr", server.url("/asp/logpr.asp?")},
                           {"promotions.log_error", server.url("/asp/logerr.asp?")},
                           {"promotions.logerror", "T"},
                           {"rateurl", "market://details?id=com.quillory.fizzlumquirk"},
                           {"http.connect_timeout_ms", "1000"},
                           {"http.timeout_ms", "1500"}});
        alerts = std::make_unique<eng::Alerts>(rt);
        gc->setAlerts(alerts.get());
        promotions = std::make_unique<Promotions>(rt, *gc, files.get());
        promotions->console = [this](const std::string& l) { console.push_back(l); };
        // Any picture that decodes would do. This one comes from the resources, so the tests need
        // no extra file.
        answers.pictureBody = readBytes(fs::path(FQ_TEST_RESOURCE_DIR) / "promoteframe.png");
        feed(goodRecord());
    }
    // The promotions go first, while the runtime, the configuration and the alerts they were given
    // still exist. The checker is cleared because the images are destroyed before the runtime that
    // points to them. The error code keeps a failed clean-up from throwing.
    void TearDown() override {
        promotions.reset();
        rt.stage().assetChecker = nullptr;
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The probe goes to the test server (online) or to a closed port.
    void online(bool on) {
        // Offline changes only where the probe goes. The server keeps running, so a request sent
        // in spite of a failed probe would still arrive and be counted.
        int port = on ? server.port() : testsupport::Loopback::closedPort();
        gc->applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(port)}});
    }
    // The record stands beside another app's, so a fetch succeeds only by picking the member under
    // this app's key.
    void feed(const nlohmann::json& record, int status = 200) {
        std::lock_guard<std::mutex> lock(answers.m);
        answers.feedStatus = status;
        answers.feedBody = nlohmann::json{{kKey, record}, {"com.other.app_google", goodRecord()}}.dump();
    }
    // Sends the body as it is, for answers that are no JSON, have no member for this app or come
    // with another status.
    void feedText(const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> lock(answers.m);
        answers.feedStatus = status;
        answers.feedBody = body;
    }
    // A reference to the live settings, not a copy: tests set flags through it to put the game
    // into a given state.
    PromotionSettings& flags() { return gc->getAppConfig().promotions; }
    // Three letters in the order got, initiating, error. "TFF" is a promotion held, "FFT" a failed
    // fetch, "FTT" a fetch under way after a failure, and "FFF" nothing held and nothing wrong.
    // The game:: is needed because this method hides the free function of the same name.
    std::string flagText() {
        return std::string(game::flagText(flags().gotpromotion)) + game::flagText(flags().initiating) +
               game::flagText(flags().promotionerror);
    }

    void step() {
        now += eng::Runtime::kFrameMs;
        rt.frame(now);
    }
    // Frames, each after the work of the one before has ended, until no
    // work is left.
    void settle() {
        // The count bounds a chain of work that keeps starting more, so the test fails instead of
        // running for ever.
        for (int i = 0; i < 200; ++i) {
            rt.waitForWork(20000);
            step();
            if (!rt.workPending()) {
                // A frame may itself start new work, so being idle counts only if it still holds
                // after one more frame.
                step();
                if (!rt.workPending()) return;
            }
        }
        FAIL() << "the work never ended";
    }
    // When this returns, the feed, any picture and any log request it caused have ended, so the
    // flags, the server's list and the files can be compared at once.
    void fetch() {
        promotions->initiate();
        settle();
    }
    // The path is compared without its query, which the request keeps apart. The list grows over
    // the whole test, so callers compare sizes before and after, or use a name asked for nowhere
    // else.
    std::vector<testsupport::HttpServer::Request> asked(const std::string& path) {
        std::vector<testsupport::HttpServer::Request> out;
        for (auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // The queries in the order they were received, so back() is the latest failure.
    std::vector<std::string> errorLogs() {
        std::vector<std::string> out;
        for (auto& r : asked("/asp/logerr.asp")) out.push_back(r.query);
        return out;
    }
    // A touch that begins and ends on the centre of an object.
    void tapAt(eng::Vec2 c) {
        // Each phase gets its own frame, so that the object has handled the beginning of the touch
        // before the end is queued.
        rt.input().queueTouch(eng::TouchPhase::Began, 1, c.x, c.y);
        step();
        rt.input().queueTouch(eng::TouchPhase::Ended, 1, c.x, c.y);
        step();
    }
    // Aims at the object's own origin, carried through the positions and scales of its parents. A
    // new card is scaled to 0.01, so card tests set it to full size before they tap.
    void tap(const Ref<eng::DisplayObject>& obj) { tapAt(obj->localToContent(0, 0)); }
    // Presses a button of the open alert as a player would.
    void answer(const std::string& label) {
        auto at = alerts->buttonCentre(label);
        ASSERT_TRUE(at) << "no button " << label;
        tapAt(*at);
    }
};

// ---- the feed ----

TEST_F(PromotionsTest, FeedOutcomesSetTheFlagsAndLogTheirCode) {
    auto without = [](const char* field) {
        nlohmann::json r = goodRecord();
        r.erase(field);
        return r;
    };
    // Replaces the field when the record has it and adds it otherwise. A null is stored as a null,
    // which differs from the erased field that the helper above makes.
    auto with = [](const char* field, nlohmann::json v) {
        nlohmann::json r = goodRecord();
        r[field] = std::move(v);
        return r;
    };
    const nlohmann::json good = nlohmann::json{{kKey, goodRecord()}};
    // The oversized body is 300 * 1024 = 307,200 spaces and then a good feed. Leading spaces are
    // valid JSON, so it would parse if it were read whole; only the cap of 262,144 bytes makes it
    // fail.
    struct Case {
        const char* what;
        int status;
        std::string body;
        const char* code;  // "" for a success
    } cases[] = {
        {"a complete record", 200, good.dump(), ""},
        {"an answer with status 500", 500, good.dump(), ""},
        {"a 302, not followed", 302, good.dump(), ""},
        {"a ribbon word of no ribbon", 200, nlohmann::json{{kKey, with("ribbon", "glitter")}}.dump(), ""},
        {"an empty body", 200, "", "cant_decode"},
        {"a body that is not JSON", 200, "<html>maintenance</html>", "cant_decode"},
        {"status 404", 404, good.dump(), "json_no_get"},
        {"status 503", 503, good.dump(), "json_no_get"},
        {"a body over 256 KB", 200, std::string(300 * 1024, ' ') + good.dump(), "json_no_get"},
        {"no member for this app", 200, nlohmann::json{{"com.other.app_google", goodRecord()}}.dump(), "no_promo"},
        {"a list, not a feed", 200, "[1, 2, 3]", "no_promo"},
        {"no update_txt", 200, nlohmann::json{{kKey, without("update_txt")}}.dump(), "not_tbled"},
        {"a null field", 200, nlohmann::json{{kKey, with("pitch", nullptr)}}.dump(), "not_tbled"},
        {"a title that is a number", 200, nlohmann::json{{kKey, with("title", 12)}}.dump(), "not_tbled"},
        {"a record that is a text", 200, nlohmann::json{{kKey, "soon"}}.dump(), "not_tbled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fetch that did not fail, so that its own
        // failure is logged.
        flags().promotionerror = false;
        // The server's list is never emptied between cases, so each case counts from where the one
        // before stopped.
        size_t logsBefore = errorLogs().size();
        feedText(c.body, c.status);
        fetch();
        if (std::string(c.code).empty()) {
            EXPECT_EQ(flagText(), "TFF");
            ASSERT_NE(promotions->record(), nullptr);
            EXPECT_EQ(errorLogs().size(), logsBefore);
        } else {
            EXPECT_EQ(flagText(), "FFT");
            ASSERT_EQ(errorLogs().size(), logsBefore + 1);
            // The whole query is compared: the names and order of the keys are part of what the
            // log receives, not only the code.
            EXPECT_EQ(errorLogs().back(), std::string("key1=prfizzlumquirk_google&key2=com.quillory.fizzlumquirk_google&msg=") +
                                              c.code);
        }
    }
    EXPECT_TRUE(asked("/promote/elsewhere.txt").empty()) << "a redirect is an answer, never followed";
    EXPECT_TRUE(asked("/promote/promo1.png").empty()) << "show_image F fetches no picture";
}

// No frame runs between initiate() and the first checks, so they show what the call itself does:
// it drops the held promotion and marks the fetch as under way before any answer can arrive. The
// old error flag is cleared only when the fetch succeeds.
TEST_F(PromotionsTest, AFetchUnderWayShowsInTheFlagsAndWithdrawsTheHeldPromotion) {
    fetch();
    ASSERT_EQ(flagText(), "TFF");
    flags().promotionerror = true;
    promotions->initiate();
    EXPECT_EQ(flagText(), "FTT") << "under way, the last failure kept";
    EXPECT_FALSE(promotions->showInMainScreen());
    settle();
    EXPECT_EQ(flagText(), "TFF");
}

// The error flag left by the last fetch decides whether a failure is logged. Failure, failure,
// success, failure therefore gives two logs, for the first and the last.
TEST_F(PromotionsTest, ARunOfFailuresIsLoggedOnceAndOnlyWhileTheErrorLogIsOn) {
    feedText("", 200);
    fetch();
    fetch();
    EXPECT_EQ(errorLogs().size(), 1u) << "two failures in a row, one log";
    feed(goodRecord());
    fetch();
    feedText("", 404);
    fetch();
    ASSERT_EQ(errorLogs().size(), 2u) << "a success in between: the next failure logs again";
    EXPECT_NE(errorLogs()[1].find("msg=json_no_get"), std::string::npos);

    gc->applySettings({{"promotions.logerror", "F"}});
    // A success is needed before the next failure. Without it that failure would follow another
    // one and go unlogged anyway, and the switch would not have been tested.
    feed(goodRecord());
    fetch();
    feedText("", 404);
    fetch();
    EXPECT_EQ(errorLogs().size(), 2u) << "the error log is off";
    EXPECT_EQ(flagText(), "FFT");
}

// show_image is "T" in each record, so a name that got through would lead to a request for a
// picture. The refusal counts as a bad record, not_tbled, and not as a failed picture.
TEST_F(PromotionsTest, PictureNamesThatAreNotPlainFileNamesAreRefusedBeforeAnyRequest) {
    for (const char* name : {"../x.png", "a/b.png", ".", "..", "/etc/passwd", "..\\x.png", ""}) {
        SCOPED_TRACE(name);
        nlohmann::json r = goodRecord();
        r["image"] = name;
        r["show_image"] = "T";
        // Cleared so that each refusal is the first of its run and gets logged; otherwise back()
        // would show the log of an earlier name.
        flags().promotionerror = false;
        feed(r);
        fetch();
        EXPECT_EQ(flagText(), "FFT");
        EXPECT_NE(errorLogs().back().find("msg=not_tbled"), std::string::npos);
    }
    // Looks at all requests of the test, so a picture asked for under any spelling of a refused
    // name would show up as a path that is neither the feed nor the error log.
    for (auto& r : server.requests())
        EXPECT_TRUE(r.path == "/promote/prfizzlumquirk_google.txt" || r.path == "/asp/logerr.asp") << r.path;
    // This is where "../x.png" would end up if it were joined to the documents folder.
    EXPECT_FALSE(fs::exists(root / "x.png"));
}

TEST_F(PromotionsTest, APictureIsDownloadedIntoTheDownloadsFolder) {
    nlohmann::json r = goodRecord();
    r["show_image"] = "T";
    feed(r);
    // Makes sure the folder is missing beforehand, so that finding the picture later proves the
    // fetch made the folder too.
    ASSERT_FALSE(fs::exists(downloads));
    fetch();
    EXPECT_EQ(flagText(), "TFF");
    EXPECT_EQ(readBytes(downloads / "promo1.png"), answers.pictureBody);
    EXPECT_FALSE(fs::exists(root / "docs" / "promo1.png"));
    EXPECT_EQ(asked("/promote/promo1.png").size(), 1u);
}

TEST_F(PromotionsTest, PictureFailuresEndTheFetchAndKeepAnEarlierPicture) {
    nlohmann::json r = goodRecord();
    r["show_image"] = "T";
    feed(r);
    // Another picture than the one the server sends, so the bytes on disk tell whether the earlier
    // file was kept or replaced.
    const std::string earlier = readBytes(fs::path(FQ_TEST_RESOURCE_DIR) / "exit.png");
    // The oversized body is 2 * 1024 * 1024 + 10 bytes, ten past the limit. The stalled case sends
    // a good picture after 5000 ms, so only the wait can make it fail.
    struct Case {
        const char* what;
        int status;
        std::string body;
        int stallMs;
        bool earlierPicture;
        const char* flagsAfter;
    } cases[] = {
        {"a 404", 404, answers.pictureBody, 0, true, "FFT"},
        {"a 503", 503, answers.pictureBody, 0, true, "FFT"},
        {"a body that is no picture", 200, "GIF? no, just text", 0, true, "FFT"},
        {"a picture over 2 MB", 200, std::string(2 * 1024 * 1024 + 10, 'x'), 0, true, "FFT"},
        {"a server that stalls", 200, answers.pictureBody, 5000, true, "FFT"},
        // An answer that is no download: the picture an earlier run left is
        // the one shown; without one, the fetch fails instead of hanging.
        {"a 500 with a picture from before", 500, "oops", 0, true, "TFF"},
        {"a 500 with no picture at all", 500, "oops", 0, false, "FFT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts each case back to a known state. Removing a file that is not there is no error, so
        // this also works on the first pass, before the folder exists.
        fs::remove(downloads / "promo1.png");
        fs::create_directories(downloads);
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the fetch starts.
        if (c.earlierPicture) std::ofstream(downloads / "promo1.png", std::ios::binary) << earlier;
        {
            std::lock_guard<std::mutex> lock(answers.m);
            answers.pictureStatus = c.status;
            answers.pictureBody = c.body;
            answers.pictureStallMs = c.stallMs;
        }
        flags().promotionerror = false;
        fetch();
        EXPECT_EQ(flagText(), c.flagsAfter);
        if (std::string(c.flagsAfter) == "FFT") {
            EXPECT_NE(errorLogs().back().find("msg=not_imged"), std::string::npos);
        }
        // Holds for success too: in the 500 case with an earlier picture the fetch succeeds with
        // the old file, not with the body "oops".
        if (c.earlierPicture) {
            EXPECT_EQ(readBytes(downloads / "promo1.png"), earlier);
        }
        // A temporary is recognised by the picture's name followed by a dot and something more, so
        // the finished promo1.png itself does not match.
        for (auto& e : fs::directory_iterator(downloads))
            EXPECT_EQ(e.path().filename().string().find("promo1.png."), std::string::npos) << "a temporary was left";
    }
}

// Every file the game keeps in the documents folder, named by the feed as
// its picture, two fetches in a row (two visits of the main screen): the
// picture lands in the downloads folder under that name, and the player's
// file is left byte for byte.
TEST_F(PromotionsTest, NoPictureNameReachesAFileTheGameKeeps) {
    // The names of saves under way come from the engine's own function, so the list follows it if
    // the way of naming them changes.
    const std::string kept[] = {
        "settings.json",          // the sound switches
        "settings.json.bad",      // a damaged copy put aside, and later ones
        "settings.json.bad.1",
        "settings.json.bad.99",
        "levels.json",            // the progress
        "levels.json.bak",        // the copy it replaced at the last win
        "levels.json.bad",
        "levels.json.bad.7",
        "leveldefs.json",         // the editor's table
        eng::Files::temporaryName("settings.json"),  // saves under way
        eng::Files::temporaryName("levels.json"),
        eng::Files::temporaryName("levels.json.bak"),
        eng::Files::temporaryName("leveldefs.json"),
        "downloads",              // the downloads folder's own name
    };
    // "downloads" is left out because a plain file of that name would stand where the folder has
    // to be made.
    for (const std::string& name : kept)
        if (name != "downloads") std::ofstream(root / "docs" / name, std::ios::binary) << "the player's " << name;
    for (const std::string& name : kept) {
        SCOPED_TRACE(name);
        nlohmann::json r = goodRecord();
        r["image"] = name;
        r["show_image"] = "T";
        feed(r);
        // The second fetch meets the picture that the first one left under the same name, so
        // replacing a file is covered as well as creating one.
        for (int visit = 0; visit < 2; ++visit) {
            fetch();
            EXPECT_EQ(flagText(), "TFF") << "visit " << visit;
        }
        // Compared inside EXPECT_TRUE, so a failure prints the message and not the bytes of the
        // picture.
        EXPECT_TRUE(readBytes(downloads / name) == answers.pictureBody) << "the picture is in the downloads folder";
        EXPECT_EQ(asked("/promote/" + name).size(), 2u);
        auto card = promotions->parseObj(rt.stage().newGroup(), 0, 0, nullptr);
        ASSERT_TRUE(card);
        // The card's first child is its body, and the first child of a picture card's body is the
        // picture. The casts are unchecked and rely on that order.
        auto& picture = static_cast<eng::ImageObject&>(*static_cast<eng::Group&>(*card->childRef(0)).childRef(0));
        EXPECT_EQ(picture.file, name);
        EXPECT_EQ(picture.folder, eng::Folder::Downloads);
    }
    // The listing does not go into subfolders, so the pictures in the downloads folder do not
    // count, but the folder's own name does; that is why it is in the list.
    std::set<std::string> found;
    for (auto& e : fs::directory_iterator(root / "docs")) found.insert(e.path().filename().string());
    EXPECT_EQ(found, std::set<std::string>(std::begin(kept), std::end(kept))) << "nothing else in the documents folder";
    for (const std::string& name : kept) {
        if (name == "downloads") continue;
        EXPECT_EQ(readBytes(root / "docs" / name), "the player's " + name) << name;
    }
    EXPECT_TRUE(fs::is_directory(downloads));
}

// A picture is measured by its header before anything decodes it: the
// largest the game shows (4096 by 4096) is taken, one pixel more either way
// is refused as a bad picture, and so is a small file that says it is
// 40,000 pixels square (it would take gigabytes to decode). A refused one
// leaves the earlier picture in place and says why.
TEST_F(PromotionsTest, APictureLargerThanAnyTheGameShowsIsRefusedByItsHeader) {
    nlohmann::json r = goodRecord();
    r["show_image"] = "T";
    feed(r);
    const std::string earlier = readBytes(fs::path(FQ_TEST_RESOURCE_DIR) / "exit.png");
    // The second and third pictures each exceed the limit in one direction only, so width and
    // height must both be checked. The fourth has a tiny body, so its length gives no hint of the
    // size it claims.
    const struct {
        const char* what;
        std::string picture;
        const char* flagsAfter;
        const char* why;  // the console's reason for a refusal
    } cases[] = {
        {"4096 by 4096", testsupport::greyPng(4096, 4096, 4096), "TFF", nullptr},
        {"4097 by 4096", testsupport::greyPng(4097, 4096, 4096), "FFT", "it is 4097 by 4096 pixels, more than 4096 by 4096"},
        {"4096 by 4097", testsupport::greyPng(4096, 4097, 4097), "FFT", "it is 4096 by 4097 pixels, more than 4096 by 4096"},
        {"40000 by 40000 in a few bytes", testsupport::greyPng(40000, 40000, 0), "FFT",
         "it is 40000 by 40000 pixels, more than 4096 by 4096"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A picture over the byte limit would be refused for its length, and the case would say
        // nothing about the header.
        ASSERT_LT(c.picture.size(), kPictureBytesForTests) << "the picture must pass the download's cap";
        fs::create_directories(downloads);
        std::ofstream(downloads / "promo1.png", std::ios::binary | std::ios::trunc) << earlier;
        {
            std::lock_guard<std::mutex> lock(answers.m);
            answers.pictureBody = c.picture;
        }
        flags().promotionerror = false;
        // Emptied so that the list can be compared whole: a refusal must write this one line and
        // nothing else.
        console.clear();
        fetch();
        EXPECT_EQ(flagText(), c.flagsAfter);
        if (c.why) {
            EXPECT_NE(errorLogs().back().find("msg=not_imged"), std::string::npos);
            EXPECT_TRUE(readBytes(downloads / "promo1.png") == earlier) << "the earlier picture is kept";
            EXPECT_EQ(console, std::vector<std::string>{std::string("promotion picture \"promo1.png\" refused: ") + c.why});
            EXPECT_FALSE(promotions->showInMainScreen());
        } else {
            EXPECT_TRUE(readBytes(downloads / "promo1.png") == c.picture) << "the picture is taken";
            EXPECT_TRUE(promotions->showInMainScreen());
        }
        // One expected name means the order of the listing does not matter, and any leftover makes
        // the lists differ.
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(downloads)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"promo1.png"}) << "no temporary is left";
    }
}

// The check of a downloaded picture decodes it: it runs on the download's
// worker, never on the game's thread, and nothing else the promotion does
// (the outcome, the card) decodes the picture there.
TEST_F(PromotionsTest, ThePictureIsDecodedOffTheGameThread) {
    // Stands in front of the real checker and passes every call on, so the fetch behaves as usual
    // while the threads and the calls are noted.
    struct Watched : eng::AssetChecker {
        eng::AssetChecker& inner;
        // The check runs on a worker and the test reads the list on its own thread, so both take
        // this lock.
        std::mutex m;
        std::vector<std::thread::id> checks;
        int decodesHere = 0;
        explicit Watched(eng::AssetChecker& i) : inner(i) {}
        void checkImage(eng::Folder f, const std::string& n) override { inner.checkImage(f, n); }
        bool imageDecodes(eng::Folder f, const std::string& n) override {
            ++decodesHere;
            return inner.imageDecodes(f, n);
        }
        // Asking for the check and running it are separate steps. The inner check is fetched when
        // this is called, and only the returned function, which notes its thread, runs later. It
        // holds a pointer to this object, so the object must live until the work has ended;
        // fetch() waits for that.
        PictureCheck pictureCheck() override {
            return [this, check = inner.pictureCheck()](const std::string& path) {
                {
                    std::lock_guard<std::mutex> lock(m);
                    checks.push_back(std::this_thread::get_id());
                }
                return check(path);
            };
        }
    } watched(*images);
    rt.stage().assetChecker = &watched;
    nlohmann::json r = goodRecord();
    r["show_image"] = "T";
    feed(r);
    fetch();
    ASSERT_EQ(flagText(), "TFF");
    EXPECT_TRUE(promotions->parseObj(rt.stage().newGroup(), 0, 0, nullptr));
    // The watcher is local to the test, so the stage must go back to the fixture's checker before
    // the watcher is destroyed.
    rt.stage().assetChecker = images.get();
    std::lock_guard<std::mutex> lock(watched.m);
    // One download must give exactly one check. This also keeps the next line from reading an
    // empty list.
    ASSERT_EQ(watched.checks.size(), 1u);
    EXPECT_NE(watched.checks[0], std::this_thread::get_id());
    EXPECT_EQ(watched.decodesHere, 0);
}

// Being offline is no failure: the held promotion is withdrawn but the error flag stays off,
// giving "FFF" and not "FFT". The request count covers the error log too, so nothing at all may be
// sent.
TEST_F(PromotionsTest, OfflineNoRequestIsSentAndNoPromotionShown) {
    fs::create_directories(downloads);
    std::ofstream(downloads / "promo1.png", std::ios::binary) << answers.pictureBody;
    fetch();
    ASSERT_EQ(flagText(), "TFF");
    // Taken after the first fetch, whose own requests must not count.
    size_t before = server.requests().size();
    online(false);
    promotions->fetchIfIdle();
    settle();
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(flagText(), "FFF");
    EXPECT_FALSE(promotions->showInMainScreen());
    EXPECT_FALSE(promotions->showInEndlevelChoose());
    EXPECT_TRUE(fs::exists(downloads / "promo1.png")) << "the picture of an earlier run stays";
}

TEST_F(PromotionsTest, CallersStartNoSecondFetchWhileOneIsUnderWay) {
    promotions->fetchIfIdle();
    promotions->fetchIfIdle();  // its probe still runs
    settle();
    // Set by hand to stand for a fetch under way. The call must then do nothing: starting a fetch
    // would clear gotpromotion and send a second request for the feed.
    flags().initiating = true;
    promotions->fetchIfIdle();
    settle();
    EXPECT_EQ(asked("/promote/prfizzlumquirk_google.txt").size(), 1u);
    EXPECT_TRUE(flags().gotpromotion) << "a fetch under way is left alone";
}

// ---- the card ----

struct CardTest : PromotionsTest {
    Ref<eng::Group> parent;
    std::vector<std::string> taps;
    void SetUp() override {
        PromotionsTest::SetUp();
        parent = rt.stage().newGroup();
    }
    Ref<eng::Group> card() {
        return promotions->parseObj(parent, 100, 200, [this](const Ref<eng::DisplayObject>& part,
                                                           std::function<void()> exec) {
            // The listener is stored in the part, so holding the part strongly would form a cycle
            // and it would never be freed; hence the weak pointer. The id is noted before exec
            // runs, because closing takes the card off the screen.
            part->setTouchListener([this, part = std::weak_ptr<eng::DisplayObject>(part), exec](const eng::TouchEvent& e) {
                if (e.phase == eng::TouchPhase::Ended) {
                    if (auto p = part.lock()) taps.push_back(p->props.str("id"));
                    exec();
                }
                return true;
            });
        });
    }
    // Lists direct children only, in their order, and leaves out shapes, texts and nested groups.
    // Within this class the name hides the fixture's files member.
    static std::vector<std::string> files(const eng::Group& g) {
        std::vector<std::string> out;
        for (auto& c : g.children())
            if (c->kind() == eng::Kind::Image) out.push_back(static_cast<eng::ImageObject&>(*c).file);
        return out;
    }
    // Does by hand what a successful fetch leaves behind, the record and the flag. Both are
    // needed, since a record without the flag shows nothing.
    void use(nlohmann::json record) {
        gc->assignPromotion({{kKey, std::move(record)}});
        flags().gotpromotion = true;
    }
};

TEST_F(CardTest, NothingShowsUntilAFetchHasSucceeded) {
    gc->assignPromotion({{kKey, goodRecord()}});
    EXPECT_FALSE(promotions->showInMainScreen());
    EXPECT_FALSE(promotions->showInEndlevelChoose());
    flags().gotpromotion = true;
    EXPECT_TRUE(promotions->showInMainScreen());
    EXPECT_TRUE(promotions->showInEndlevelChoose());
    nlohmann::json r = goodRecord();
    r["show_mainscreen"] = "F";
    // Only a capital "T" switches a place on, so the small letter counts as off.
    r["show_endlevel"] = "t";
    use(r);
    EXPECT_FALSE(promotions->showInMainScreen());
    EXPECT_FALSE(promotions->showInEndlevelChoose());
}

// The counts are asserted before children are taken by index, so a missing part ends the test
// instead of being read past the end.
TEST_F(CardTest, TheTextCardHasItsPartsInPlace) {
    nlohmann::json r = goodRecord();
    r["ribbon"] = "hot";
    use(r);
    auto c = card();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->parent(), parent.get());
    EXPECT_FLOAT_EQ(c->x, 100);
    EXPECT_FLOAT_EQ(c->y, 200);
    EXPECT_FLOAT_EQ(c->xScale, 0.01f) << "the screen grows it in";
    ASSERT_EQ(c->numChildren(), 2);
    auto& body = static_cast<eng::Group&>(*c->childRef(0));
    auto& close = static_cast<eng::Group&>(*c->childRef(1));
    EXPECT_EQ(body.props.str("id"), "promote");
    EXPECT_EQ(close.props.str("id"), "closepromote");
    EXPECT_FLOAT_EQ(close.x, 83);
    EXPECT_FLOAT_EQ(close.y, -41);
    EXPECT_EQ(files(close), (std::vector<std::string>{"exit.png"}));
    // Back, title bar, title, pitch, frame, and the ribbon over the frame.
    ASSERT_EQ(body.numChildren(), 6);
    auto& back = static_cast<eng::RectObject&>(*body.childRef(0));
    // The colour is chosen anew for each card, so only its range can be checked: 151 to 250 of 255
    // for each channel. The small margin allows for rounding in float.
    for (float ch : {back.fill.color.r, back.fill.color.g, back.fill.color.b}) {
        EXPECT_GE(ch, 151 / 255.0f - 1e-6f);
        EXPECT_LE(ch, 250 / 255.0f + 1e-6f);
    }
    EXPECT_FLOAT_EQ(back.alpha, 0.8f);
    EXPECT_TRUE(static_cast<eng::RectObject&>(*body.childRef(1)).fill.gradient);
    EXPECT_EQ(static_cast<eng::TextObject&>(*body.childRef(2)).text(), "Balloon Blast");
    EXPECT_EQ(static_cast<eng::TextObject&>(*body.childRef(3)).text(), "Pop your way through a hundred skies.");
    EXPECT_EQ(files(body), (std::vector<std::string>{"promoteframe.png", "promote_hot.png"}));
    auto& ribbon = *body.childRef(5);
    EXPECT_FLOAT_EQ(ribbon.x, -60);
    EXPECT_FLOAT_EQ(ribbon.y, 18);

    r["ribbon"] = "HOT";
    use(r);
    auto plain = card();
    EXPECT_EQ(files(static_cast<eng::Group&>(*plain->childRef(0))), (std::vector<std::string>{"promoteframe.png"}))
        << "the ribbon word is compared exactly";
}

// Two cards could share a colour by chance, so five are drawn and a single difference is enough.
TEST_F(CardTest, TwoTextCardsGenerallyDifferInColour) {
    use(goodRecord());
    std::set<std::tuple<float, float, float>> colours;
    for (int i = 0; i < 5; ++i) {
        // The card returned here is dropped at the end of the statement, but the parent group
        // still holds it, so the reference stays valid on the next line.
        auto& back = static_cast<eng::RectObject&>(*static_cast<eng::Group&>(*card()->childRef(0)).childRef(0));
        colours.insert({back.fill.color.r, back.fill.color.g, back.fill.color.b});
    }
    EXPECT_GT(colours.size(), 1u);
}

// The record is put in place without a download, so the picture file is missing until the test
// writes it. A refused card must also leave nothing behind in the parent.
TEST_F(CardTest, ThePictureCardShowsTheDownloadedPictureOrNothing) {
    nlohmann::json r = goodRecord();
    r["show_image"] = "T";
    use(r);
    EXPECT_FALSE(card()) << "no picture in the documents folder: no card";
    EXPECT_EQ(parent->numChildren(), 0);
    fs::create_directories(downloads);
    std::ofstream(downloads / "promo1.png", std::ios::binary) << answers.pictureBody;
    auto c = card();
    ASSERT_TRUE(c);
    auto& body = static_cast<eng::Group&>(*c->childRef(0));
    auto& picture = static_cast<eng::ImageObject&>(*body.childRef(0));
    EXPECT_EQ(picture.file, "promo1.png");
    EXPECT_EQ(picture.folder, eng::Folder::Downloads);
    EXPECT_FLOAT_EQ(picture.width, 164);
    EXPECT_FLOAT_EQ(picture.height, 79);
    EXPECT_FLOAT_EQ(picture.x, -2);
    EXPECT_FLOAT_EQ(picture.y, -2);
}

// The values are escaped in the query: the space becomes %20, & becomes %26 and = becomes %3D, so
// "balloon&blast=1" stays one value and cannot add keys of its own.
TEST_F(CardTest, ATapLogsAndOpensTheAppAndTheCloseButtonRemovesTheCard) {
    nlohmann::json r = goodRecord();
    r["store"] = "google play";
    r["toid"] = "balloon&blast=1";
    use(r);
    auto c = card();
    // Nothing grows the card here as a screen would, so the test sets its full size to bring its
    // parts to where they are tapped.
    c->xScale = c->yScale = 1;
    tap(c->childRef(0));
    settle();
    ASSERT_EQ(asked("/asp/logpr.asp").size(), 1u);
    EXPECT_EQ(asked("/asp/logpr.asp")[0].query, "storeid=google%20play&fromid=fizzlum&toid=balloon%26blast%3D1&ribbon=new");
    EXPECT_EQ(rt.links().takeOpened(), (std::vector<std::string>{"https://store.example/app/balloonblast"}));

    size_t before = server.requests().size();
    tap(c->childRef(1));
    settle();
    // The test's own reference keeps the card alive after it has left the parent, so it can still
    // be asked for its parent.
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(parent->numChildren(), 0);
    EXPECT_EQ(server.requests().size(), before) << "closing logs nothing";
    EXPECT_EQ(taps, (std::vector<std::string>{"promote", "closepromote"}));
}

// The log and the link are separate: a missing toid or log_view "F" stops only the log, while a
// refused address or no network stops both.
TEST_F(CardTest, TapsFollowTheRecordAndTheNetwork) {
    struct Case {
        const char* what;
        nlohmann::json record;
        bool nook;
        bool online;
        std::vector<std::string> opened;
        size_t logs;
        const char* alert;  // "" for none
    };
    // A null value here means that the field is erased from the record, not stored as null.
    auto with = [](std::initializer_list<std::pair<const char*, nlohmann::json>> fields) {
        nlohmann::json r = goodRecord();
        for (auto& [k, v] : fields) {
            if (v.is_null()) r.erase(k);
            else r[k] = v;
        }
        return r;
    };
    std::vector<Case> cases = {
        {"no toid: no log, the store still opens", with({{"toid", nullptr}}), false, true,
         {"https://store.example/app/balloonblast"}, 0, ""},
        {"log_view off", with({{"log_view", "F"}}), false, true, {"https://store.example/app/balloonblast"}, 0, ""},
        {"the nook build opens the store sheet", with({{"appid", "9781234567890"}}), true, true,
         {"https://www.barnesandnoble.com/w/?ean=9781234567890"}, 1, ""},
        {"a store address", with({{"appid", "market://details?id=com.quillory.balloonblast"}}), false, true,
         {"market://details?id=com.quillory.balloonblast"}, 1, ""},
        {"a file address is refused", with({{"appid", "file:///etc/passwd"}}), false, true, {}, 0, ""},
        {"a script address is refused", with({{"appid", "javascript:alert(1)"}}), false, true, {}, 0, ""},
        {"offline", goodRecord(), false, false, {}, 0, "Internet connectivity is required to open App Store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every pass, so the one nook case does not carry over into those after it.
        gc->getAppConfig().runningasNook = c.nook;
        online(c.online);
        use(c.record);
        auto k = card();
        k->xScale = k->yScale = 1;
        size_t logsBefore = asked("/asp/logpr.asp").size();
        tap(k->childRef(0));
        settle();
        EXPECT_EQ(rt.links().takeOpened(), c.opened);
        EXPECT_EQ(asked("/asp/logpr.asp").size(), logsBefore + c.logs);
        if (std::string(c.alert).empty()) {
            EXPECT_FALSE(alerts->current());
        } else {
            ASSERT_TRUE(alerts->current());
            EXPECT_EQ(alerts->current()->title, "Notification");
            EXPECT_EQ(alerts->current()->message, c.alert);
            EXPECT_EQ(k->parent(), parent.get()) << "the card stays";
            // Closes the alert, so that the next case does not find it still open.
            answer("OK");
        }
        // All the cards are built at the same spot, so the old one must go before the next tap, or
        // that tap could land on it.
        gc->groupClean(parent);
    }
}

// ---- the version notice ----

TEST_F(PromotionsTest, TheVersionNoticeComesOnlyForANewerNumber) {
    struct Case {
        const char* running;
        nlohmann::json announced;
        bool shown;
    } cases[] = {
        {"7.0", 7, false},      {"7.0", "7", false},   {"7.0", 7.5, true},   {"7.0", "7.1", true},
        {"7.0", "7.1b", false}, {"7.0", "", false},    {"9", 10, true},      {"10", "9", false},
        {"7.0", " 7.2 ", true}, {"beta", 8, false},    {"7.0", nlohmann::json::array(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " against " + c.announced.dump());
        gc->getAppConfig().appversion = c.running;
        nlohmann::json r = goodRecord();
        r["nag_version_update"] = "T";
        r["appversion"] = c.announced;
        gc->assignPromotion({{kKey, r}});
        flags().gotpromotion = true;
        promotions->versionUpdate();
        EXPECT_EQ(static_cast<bool>(alerts->current()), c.shown);
        // Closes the notice, so that an open one always belongs to the case being checked.
        if (alerts->current()) answer("Update later");
    }
}

// The first two calls show that both conditions are needed, a successful fetch and the feed's own
// request, by leaving out one at a time while the version stays newer.
TEST_F(PromotionsTest, TheVersionNoticeAsksAndItsButtonsAct) {
    nlohmann::json r = goodRecord();
    r["nag_version_update"] = "T";
    r["appversion"] = "7.5";
    gc->assignPromotion({{kKey, r}});
    promotions->versionUpdate();
    EXPECT_FALSE(alerts->current()) << "nothing while no fetch has succeeded";
    flags().gotpromotion = true;
    r["nag_version_update"] = "F";
    gc->assignPromotion({{kKey, r}});
    promotions->versionUpdate();
    EXPECT_FALSE(alerts->current()) << "the feed does not ask";

    r["nag_version_update"] = "T";
    gc->assignPromotion({{kKey, r}});
    promotions->versionUpdate();
    ASSERT_TRUE(alerts->current());
    EXPECT_EQ(alerts->current()->title, "Fizzlum Quirk - New Version Available");
    EXPECT_EQ(alerts->current()->message,
              "There is a new version available in the app store, to maximize gameplay experience, it's advisable "
              "to update your version. Now with five new modes.");
    EXPECT_EQ(alerts->current()->buttons, (std::vector<std::string>{"Update now", "Update later"}));
    answer("Update later");
    settle();
    EXPECT_FALSE(alerts->current());
    EXPECT_TRUE(rt.links().takeOpened().empty()) << "later: nothing";

    // With no text from the feed the message must end right after its fixed part, without a
    // trailing space.
    r["update_txt"] = "";
    gc->assignPromotion({{kKey, r}});
    promotions->versionUpdate();
    ASSERT_TRUE(alerts->current());
    EXPECT_TRUE(alerts->current()->message.ends_with("your version."));
    answer("Update now");
    settle();
    EXPECT_EQ(rt.links().takeOpened(), (std::vector<std::string>{"market://details?id=com.quillory.fizzlumquirk"}));

    // The notice itself still appears offline, and the network matters only once "Update now" is
    // pressed. The second alert then takes the place of the link.
    online(false);
    promotions->versionUpdate();
    answer("Update now");
    settle();
    ASSERT_TRUE(alerts->current());
    EXPECT_EQ(alerts->current()->message, "Internet connectivity is required to view App Store.");
    EXPECT_TRUE(rt.links().takeOpened().empty());
}

TEST(PromotionValues, VersionsReadAsNumbersOnly) {
    double v = 0;
    EXPECT_TRUE(Promotions::readVersion("7.0", v));
    EXPECT_DOUBLE_EQ(v, 7.0);
    EXPECT_TRUE(Promotions::readVersion(nlohmann::json(7), v));
    EXPECT_DOUBLE_EQ(v, 7.0);
    // "7." is the one entry that is accepted, so it is handled apart from the others. The rest
    // includes forms that C's own number reading would take, such as "0x10", "nan" and "inf", and
    // text with a numeric start, such as "7.1b" and "1e".
    for (const char* bad : {"7.1b", "", " ", ".", "7.", "v7", "7,1", "1e", "0x10", "nan", "inf"}) {
        SCOPED_TRACE(bad);
        if (std::string(bad) == "7.") {
            EXPECT_TRUE(Promotions::readVersion(bad, v));
            continue;
        }
        EXPECT_FALSE(Promotions::readVersion(bad, v));
    }
}

}  // namespace
