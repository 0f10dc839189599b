// Thousands separators, the clock format, the configuration record and its
// settings, the platform offsets and the network probe.
#include "shell/utilities.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "engine/links.h"
#include "engine/net.h"
#include "engine/runtime.h"
#include "support/loopback.h"
#include "shell/build_settings.h"
#include "shell/gameconfig.h"

using namespace game;

namespace {

// Only the first run of digits is grouped: "12345abc6789" becomes "12,345abc6789", and a sign or a
// fraction stays as it was. "1,000" is unchanged because its first run is the single digit 1, so a
// second pass does no harm.
TEST(Utilities, CommaValue) {
    struct Case {
        std::string in, out;
    } cases[] = {{"0", "0"},         {"999", "999"},           {"1000", "1,000"},       {"10000", "10,000"},
                 {"50000", "50,000"}, {"1000000", "1,000,000"}, {"-15000", "-15,000"},   {"1000.5", "1,000.5"},
                 {"1,000", "1,000"},  {"12345abc6789", "12,345abc6789"}, {"", ""},      {"-", "-"}};
    for (const auto& c : cases) EXPECT_EQ(comma_value(c.in), c.out) << c.in;
    EXPECT_EQ(comma_value(int64_t{1000000}), "1,000,000");
    EXPECT_EQ(comma_value(1000.5), "1,000.5");
    // A whole double prints without a fraction.
    EXPECT_EQ(comma_value(12000.0), "12,000");
}

// 3725 s is 1 * 3600 + 2 * 60 + 5, so "01:02:05". The hours keep their last two digits only: 100
// hours and 61 s show as "00:01:01".
TEST(Utilities, FormatTime) {
    struct Case {
        int64_t s;
        const char* out;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {180, "00:03:00"}, {3600, "01:00:00"},
                 {3725, "01:02:05"}, {100 * 3600 + 61, "00:01:01"}};
    for (const auto& c : cases) EXPECT_EQ(FormatTime(c.s), c.out) << c.s;
}

TEST(AppConfigRecord, OneSharedRecordWithItsDefaultsAndSettings) {
    GameConfig gc;
    AppConfig& a = gc.getAppConfig();
    a.soundstate = Switch::off();
    EXPECT_EQ(gc.getAppConfig().soundstate.text(), "off") << "the same record, not a copy";
    EXPECT_EQ(a.title + " v" + a.appversion, "Fizzlum Quirk v7.0");
    EXPECT_EQ(a.maxchannels, 20);
    EXPECT_EQ(a.hintdelay, 5000);
    EXPECT_EQ(a.promotions.promotefile, "prfizzlumquirk_google");
    EXPECT_EQ(a.adkeys.state, "not-active");
    EXPECT_EQ(a.rateurl.rfind("market://details?id=", 0), 0u);
    EXPECT_EQ(a.otherappurl.rfind("market://search?q=pub:", 0), 0u);
    EXPECT_EQ(a.promotions.key.substr(a.promotions.key.size() - 7), "_google");
    EXPECT_EQ(a.options.androidStores, std::vector<std::string>{"nook"});
    EXPECT_TRUE(gc.returnPromotion().empty());
    EXPECT_EQ(gc.getfont(), (std::vector<std::string>{"Rockwell", "Architects Daughter", "Gill Sans MT Condensed"}));

    auto unknown = gc.applySettings({{"promotions.url", "http://127.0.0.1:9/promote/"},
                                     {"adkeys.appid", "app-1"},
                                     {"probe.port", "99999"},
                                     {"nosuch", "x"}});
    EXPECT_EQ(a.promotions.url, "http://127.0.0.1:9/promote/");
    EXPECT_EQ(a.adkeys.appid, "app-1");
    EXPECT_EQ(unknown, (std::vector<std::string>{"nosuch", "probe.port (not a port number)"}));
}

// The network addresses start empty; the window and the player's page take
// the build's, which the settings then override, an empty one unsetting it.
TEST(AppConfigRecord, TheNetworkAddressesAreTheBuildsOnlyWhenTakenAndSettingsOverrideThem) {
    GameConfig gc;
    const PromotionSettings& p = gc.getAppConfig().promotions;
    EXPECT_EQ(p.url + p.log_pr + p.log_error, "");
    gc.useBuildAddresses();
    EXPECT_EQ(p.url, build::kPromotionUrl);
    EXPECT_EQ(p.log_pr, build::kLogPrUrl);
    EXPECT_EQ(p.log_error, build::kLogErrorUrl);
    EXPECT_TRUE(gc.applySettings({{"promotions.url", "http://127.0.0.1:9/promote/"}, {"promotions.log_pr", ""}}).empty());
    EXPECT_EQ(p.url, "http://127.0.0.1:9/promote/");
    EXPECT_EQ(p.log_pr, "");
    EXPECT_EQ(p.log_error, build::kLogErrorUrl);
}

// The store addresses made from the build's names can be opened: the
// publisher's blank is escaped in the query.
TEST(AppConfigRecord, StoreAddressesAreOpenable) {
    AppConfig a;
    EXPECT_EQ(a.otherappurl.rfind("market://search?q=pub:", 0), 0u);
    EXPECT_EQ(a.otherappurl.find(' '), std::string::npos) << a.otherappurl;
    EXPECT_TRUE(eng::Links::isOpenable(a.otherappurl)) << a.otherappurl;
    EXPECT_TRUE(eng::Links::isOpenable(a.rateurl)) << a.rateurl;
    EXPECT_TRUE(eng::Links::isOpenable(a.fbpage)) << a.fbpage;
}

// The order of the calls matters: "Linux" is tried while the Android offsets are set, so keeping
// them can be told from resetting to 0.
TEST(AppConfigRecord, PlatformOffsetsOfTheMainScreen) {
    GameConfig gc;
    gc.setEnv("Android");
    EXPECT_EQ(gc.getAdj().menu_x, -18);
    EXPECT_EQ(gc.getAdj().dot_x, 18);
    gc.setEnv("Linux");  // another system keeps what was there
    EXPECT_EQ(gc.getAdj().menu_x, -18);
    gc.setEnv("iOS");
    EXPECT_EQ(gc.getAdj().menu_x, 0);
    EXPECT_EQ(gc.getAdj().dot_x, 0);
}

// The probe's answer, waited for here; the game never waits for it.
bool probeNow(const std::string& host, int port, int timeoutMs = 1000) {
    std::promise<bool> answer;
    auto got = answer.get_future();
    eng::tcpProbeAsync(host, port, timeoutMs, [&answer](bool ok) { answer.set_value(ok); });
    return got.get();
}

TEST(NetworkProbe, ConnectsToAListenerAndRefusesOtherwise) {
    testsupport::Loopback listener;
    // Remembered before close(), so that the same port can be tried again with nobody listening.
    int port = listener.port();
    EXPECT_TRUE(probeNow("127.0.0.1", port));
    listener.close();
    // The name ends in .invalid, a domain reserved never to resolve. Ports 0 and 70000 lie outside
    // 1 to 65535.
    struct Case {
        std::string host;
        int port;
        const char* what;
    } cases[] = {{"127.0.0.1", port, "nothing listens any more"},
                 {"name.that.does.not.resolve.invalid", 80, "no such name"},
                 {"", 80, "no host"},
                 {"127.0.0.1", 0, "no port"},
                 {"127.0.0.1", 70000, "no port"}};
    for (const auto& c : cases) EXPECT_FALSE(probeNow(c.host, c.port)) << c.what;
}

// Frame time here is a plain counter, while the probes run in real time. A test therefore waits
// for the answer first and then runs a frame to have it delivered.
struct ProbeFixture : ::testing::Test {
    eng::Runtime rt{1};
    GameConfig gc{nullptr, &rt};
    double now = 0;
    void frame() { rt.frame(now += eng::Runtime::kFrameMs); }
    // Goes through applySettings as a real configuration would, and keeps every probe on this
    // machine.
    void aimAt(int port) { gc.applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(port)}}); }
};

// The answer is a notice on the event thread: it comes at the start of a
// frame, never in the middle of the caller's code.
TEST_F(ProbeFixture, AnswersOnTheEventThreadAtTheNextFrame) {
    testsupport::Loopback listener;
    aimAt(listener.port());
    std::vector<bool> answers;
    gc.testNetworkConnection([&](bool ok) { answers.push_back(ok); });
    // The probe may already have finished, but then its answer must be waiting as work and not yet
    // handed over.
    EXPECT_TRUE(rt.workPending() || answers.empty());
    // Waits for the answer to arrive without delivering it, which the next check relies on.
    ASSERT_TRUE(rt.waitForWork(5000));
    EXPECT_TRUE(answers.empty()) << "delivered only by a frame";
    frame();
    EXPECT_EQ(answers, std::vector<bool>{true});

    aimAt(testsupport::Loopback::closedPort());
    gc.testNetworkConnection([&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(rt.waitForWork(5000));
    frame();
    // The list still holds the first answer, so this also shows that each probe answers once.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

// With no probe host (a headless run, a test, a tool that names none) the
// answer is no, at the next frame as any answer, and nothing ran meanwhile:
// no lookup, no connect, no thread for a frame to wait for.
TEST_F(ProbeFixture, WithoutAProbeHostTheAnswerIsNoAtTheNextFrameWithNothingUnderWay) {
    std::vector<bool> answers;
    gc.testNetworkConnection([&](bool ok) { answers.push_back(ok); });
    EXPECT_FALSE(rt.workPending()) << "no probe is under way";
    EXPECT_TRUE(answers.empty()) << "delivered only by a frame";
    frame();
    EXPECT_EQ(answers, std::vector<bool>{false});

    testsupport::Loopback listener;
    aimAt(listener.port());
    gc.applySettings({{"probe.host", ""}});
    gc.testNetworkConnection([&](bool ok) { answers.push_back(ok); });
    EXPECT_FALSE(rt.workPending()) << "a host given empty is no host";
    frame();
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
}

// A connect that hangs (the server's accept queue is full) holds no frame:
// frames go on at their own pace and the answer, no, comes once the probe's
// 2.5 s are up.
TEST_F(ProbeFixture, AHangingConnectHoldsNoFrame) {
    testsupport::Loopback stalled(/*fill=*/true);
    // Without a connect that truly hangs, the test would only measure a quick refusal.
    ASSERT_TRUE(stalled.hangs()) << "the loopback queue could not be filled";
    aimAt(stalled.port());
    std::vector<bool> answers;
    // Real time, because the probe's limit is real; the frame counter runs independently of it.
    auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    gc.testNetworkConnection([&](bool ok) { answers.push_back(ok); });
    double longestFrame = 0;
    int frames = 0;
    // The 10 s cap ends the loop if no answer ever comes, and the assertion below then fails.
    while (answers.empty() && seconds() < 10) {
        double before = seconds();
        frame();
        longestFrame = std::max(longestFrame, seconds() - before);
        ++frames;
        // With about 10 ms a turn, 2.5 s leave room for some 200 frames, so asking for more than
        // 50 tolerates a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    double took = seconds();
    ASSERT_EQ(answers, std::vector<bool>{false});
    EXPECT_GT(frames, 50) << "frames went on while the probe waited";
    EXPECT_LT(longestFrame, 0.5) << "no frame waits for the probe";
    // A refused connection would answer almost at once, so a long wait shows that the limit ended
    // the probe.
    EXPECT_GE(took, 2.0) << "the connect really hung";
    EXPECT_LT(took, 2.5 + 1.5) << "the answer comes once the probe gives up";
}

// Rating: the store page, or in the nook build the rate-this-app sheet of
// the store identifiers; nothing opens offline.
TEST_F(ProbeFixture, RatingOpensTheStorePageOrTheSheetOnceTheNetworkAnswers) {
    testsupport::Loopback listener;
    aimAt(listener.port());
    auto rate = [&] {
        gc.rateApp("Internet connectivity is required to Rate and Review App");
        EXPECT_TRUE(rt.waitForWork(5000));
        frame();
        return rt.links().takeOpened();
    };
    EXPECT_EQ(rate(), std::vector<std::string>{gc.getAppConfig().rateurl});
    gc.getAppConfig().runningasNook = true;
    gc.applySettings({{"options.nookean", "9781234567890"}});
    EXPECT_EQ(rate(), std::vector<std::string>{"https://www.barnesandnoble.com/w/?ean=9781234567890"});
    aimAt(testsupport::Loopback::closedPort());
    EXPECT_TRUE(rate().empty());
}

// With no runtime there are no frames to deliver an answer, so it comes before the call returns.
TEST(NetworkProbe, WithoutARuntimeTheAnswerIsNo) {
    GameConfig gc;
    std::vector<bool> answers;
    gc.testNetworkConnection([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool>{false});
}

}  // namespace

TEST(Utilities, QueryEscapedKeepsOnlyTheUnreservedBytes) {
    // Works on bytes: é is two bytes in UTF-8 and becomes %C3%A9. The slash is escaped too, as the
    // result is meant for a query value.
    EXPECT_EQ(game::queryEscaped("a b&c=d/é~_.-"), "a%20b%26c%3Dd%2F%C3%A9~_.-");
    EXPECT_EQ(game::queryEscaped("Quillory Games"), "Quillory%20Games");
    // The length is given because the text begins with a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(game::queryEscaped(std::string("\0?#%", 4)), "%00%3F%23%25");
}
