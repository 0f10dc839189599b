// Thousands separators, the clock format, the configuration record and its
// settings, the platform offsets and the network probe.
#include "shell/utilities.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/net.h"
#include "shell/gameconfig.h"

using namespace game;

namespace {

TEST(Utilities, CommaValue) {
    struct Case {
        std::string in, out;
    } cases[] = {{"0", "0"},         {"999", "999"},           {"1000", "1,000"},       {"10000", "10,000"},
                 {"50000", "50,000"}, {"1000000", "1,000,000"}, {"-15000", "-15,000"},   {"1000.5", "1,000.5"},
                 {"1,000", "1,000"},  {"12345abc6789", "12,345abc6789"}, {"", ""},      {"-", "-"}};
    for (const auto& c : cases) EXPECT_EQ(comma_value(c.in), c.out) << c.in;
    EXPECT_EQ(comma_value(int64_t{1000000}), "1,000,000");
    EXPECT_EQ(comma_value(1000.5), "1,000.5");
    EXPECT_EQ(comma_value(12000.0), "12,000");
}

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
    a.soundstate = "off";
    EXPECT_EQ(gc.getAppConfig().soundstate, "off") << "the same record, not a copy";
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

TEST(NetworkProbe, ConnectsToAListenerAndRefusesOtherwise) {
    int srv = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(srv, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(srv, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(srv, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    EXPECT_TRUE(eng::tcpProbe("127.0.0.1", port, 1000));
    ::close(srv);
    EXPECT_FALSE(eng::tcpProbe("127.0.0.1", port, 1000)) << "nothing listens any more";
    EXPECT_FALSE(eng::tcpProbe("name.that.does.not.resolve.invalid", 80, 1000));
    EXPECT_FALSE(eng::tcpProbe("", 80, 1000));
    EXPECT_FALSE(eng::tcpProbe("127.0.0.1", 0, 1000));

    GameConfig gc;
    gc.applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(port)}});
    EXPECT_FALSE(gc.testNetworkConnection());
}

}  // namespace
