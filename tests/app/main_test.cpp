// The game binary on the network: a headless run asks nothing of it unless
// its settings name an address, and then asks only there. Each run has a
// library preloaded (support/netwatch.c) that writes down every name lookup
// and every connection to an internet address, and refuses whatever would
// leave the machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/loopback.h"

namespace fs = std::filesystem;

namespace {

struct Watched {
    int status = -1;
    std::vector<std::string> network;  // the lines of the preloaded library
};

// Runs the headless game on `script` with `settings`, watched.
Watched runWatched(const std::string& script, const std::string& settings) {
    fs::path dir = fs::temp_directory_path() / ("fq-main-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << script;
    const char* asan = std::getenv("ASAN_OPTIONS");
    // A sanitizer build wants its own library first; this one only wraps two calls.
    std::string cmd = "env ASAN_OPTIONS='" + std::string(asan ? asan : "") + ":verify_asan_link_order=0'" +
                      " FQ_NETWATCH=" + (dir / "net.txt").string() + " LD_PRELOAD=" + FQ_TEST_NETWATCH_LIBRARY + " " +
                      FQ_TEST_BINARY_DIR + "/fizzlum-quirk --headless --seed 3 --documents " + (dir / "docs").string() +
                      " " + settings + " --script " + (dir / "script.txt").string() + " >/dev/null 2>&1";
    Watched w;
    int st = std::system(cmd.c_str());
    w.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(dir / "net.txt");
    for (std::string l; std::getline(in, l);) w.network.push_back(l);
    fs::remove_all(dir);
    return w;
}

// Every way the game goes online in a run: the main screen's visits (the
// probe, then the promotion feed and its logs), a link's probe (and,
// offline, its alert, which the start answers), a level start's fetch, and
// home again, each waited for.
const char* const kScript =
    "advance 9000\nnetwait\npress image:fb.png\nnetwait\nadvance 100\n"
    "start 3 1\nnetwait\nadvance 100\npress Options\nadvance 800\npress image:btnhome.png\nadvance 1500\n"
    "netwait\nadvance 6000\nnetwait\nquit\n";

TEST(HeadlessRun, AsksTheNetworkOnlyWhereItsSettingsPoint) {
    // With no address named, not a lookup, not a connection.
    Watched quiet = runWatched(kScript, "");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.network, std::vector<std::string>{});

    // A probe host named, and online: the probe goes there, and the
    // promotion feed and the logs, which have no address, go nowhere.
    testsupport::Loopback listener;
    const std::string probe = "--setting probe.host=127.0.0.1 --setting probe.port=" + std::to_string(listener.port());
    Watched probed = runWatched(kScript, probe);
    EXPECT_EQ(probed.status, 0);
    const std::string toListener = "connect 127.0.0.1 " + std::to_string(listener.port());
    int connects = 0;
    for (const std::string& l : probed.network) {
        EXPECT_TRUE(l == "lookup 127.0.0.1" || l == toListener) << l;
        connects += l == toListener;
    }
    EXPECT_GE(connects, 3) << "each main screen visit, the link and the level start probe";

    // The promotion server and its error log named too: each is asked, on
    // the loopback, as before.
    testsupport::HttpServer server;
    Watched fetched = runWatched(kScript, probe + " --setting promotions.url=" + server.url("/promote/") +
                                              " --setting promotions.log_error=" + server.url("/log?") +
                                              " --setting promotions.logerror=T");
    EXPECT_EQ(fetched.status, 0);
    for (const std::string& l : fetched.network)
        EXPECT_TRUE(l == "lookup 127.0.0.1" || l == toListener || l == "connect 127.0.0.1 " + std::to_string(server.port()))
            << l;
    auto paths = server.paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), "/promote/prfizzlumquirk_google.txt");
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/log"), paths.end()) << "the failed feed was logged";
}

}  // namespace
