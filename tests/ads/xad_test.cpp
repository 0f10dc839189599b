// The ad front and its adapter against a client the test drives by hand:
// the state of each kind through every transition, Show and Prepare with
// each setting of adtoshow, the 2500 ms check, and the ways ads stay off.
#include "ads/xad.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace game;

// A client that only records what it is asked; the test sends its events.
struct FakeClient : eng::AdClient {
    eng::AdListener listener;
    std::vector<std::string> calls;
    // What the client itself answers in isLoaded, kept apart from the states in AdKeys so that a
    // test can make the two disagree.
    std::set<std::string> loaded;
    bool cover = false;

    // The suffix appears only in test mode, so an expected "init app-123" also proves that test
    // mode was off.
    void init(eng::AdListener l, const std::string& appId, bool testMode) override {
        listener = std::move(l);
        calls.push_back("init " + appId + (testMode ? " test" : ""));
    }
    void load(const std::string& type, const std::string& unitId) override { calls.push_back("load " + type + " " + unitId); }
    bool isLoaded(const std::string& type) const override { return loaded.count(type) > 0; }
    void show(const std::string& type) override {
        calls.push_back("show " + type);
        // A full-screen ad uses up its load and covers the game; a banner does neither, so it
        // stays loaded and cover stays as it was.
        if (type != "banner") {
            loaded.erase(type);
            cover = true;
        }
    }
    void hide() override { calls.push_back("hide"); }
    bool covering() const override { return cover; }

    // The client's own flags change before the listener runs, so code that asks isLoaded or
    // covering from inside the event sees the new answer. Needs an init first: calling an empty
    // listener throws.
    void send(const std::string& phase, const std::string& type = "") {
        if (phase == "loaded") loaded.insert(type);
        if (phase == "closed") cover = false;
        listener({phase, type});
    }
};

// The members are built in this order and destroyed in reverse, so the runtime, the config and the
// client exist for as long as xad, which is given all three.
struct XadTest : ::testing::Test {
    eng::Runtime rt{1};
    GameConfig gc{nullptr, &rt};
    FakeClient client;
    Xad xad{rt, gc, &client};
    // Each value passed to onCover, in order, so a repeated or missing notice shows up as well as
    // a wrong one.
    std::vector<bool> covers;
    double now = 0;

    AdKeys& keys() { return gc.getAppConfig().adkeys; }
    // Only the interstitial and the banner get a unit; the other kinds stay without one, which the
    // LoadAd test relies on.
    void SetUp() override {
        keys().appid = "app-123";
        keys().interstitial_id = "unit-int";
        keys().banner_id = "unit-ban";
        xad.onCover = [this](bool c) { covers.push_back(c); };
    }
    // Both halves are needed: init hands the listener to the client, and the client's "init" event
    // makes the state active.
    void ready() {
        xad.init();
        client.send("init");
    }
    // Runs whole frames only, with a tiny allowance for rounding. A remainder shorter than a frame
    // is dropped and not carried over, so tests keep a margin around the time they check.
    void advance(double ms) {
        double end = now + ms;
        while (now + eng::Runtime::kFrameMs <= end + 1e-9) {
            now += eng::Runtime::kFrameMs;
            rt.frame(now);
        }
    }
    // Copies the five states, so a snapshot taken earlier can be compared with a later one.
    std::map<std::string, std::string> states() {
        const AdKeys& k = keys();
        return {{"banner", k.banner_state}, {"interstitial", k.interstitial_state},
                {"rewardedVideo", k.rewardedVideo_state}, {"rewardedInterstitial", k.rewardedInterstitial_state},
                {"appOpen", k.appOpen_state}};
    }
};

TEST_F(XadTest, TheListenerMovesEachKindThroughItsStates) {
    xad.init();
    EXPECT_EQ(client.calls, (std::vector<std::string>{"init app-123"}));
    EXPECT_EQ(keys().state, "not-active") << "until the client says it is ready";
    client.send("init");
    EXPECT_EQ(keys().state, "active");

    AdLib& lib = *xad.adapter();
    struct Step {
        const char* phase;
        const char* type;
        const char* after;
    } steps[] = {
        {"loaded", "interstitial", "loaded"}, {"clicked", "interstitial", "loaded"},
        {"closed", "interstitial", "closed"}, {"failed", "interstitial", "failed"},
        {"loaded", "appOpen", "loaded"},      {"failed", "rewardedVideo", "failed"},
    };
    // The steps build on each other: "clicked" is expected to leave the "loaded" of the step
    // before it, so their order matters.
    for (const Step& s : steps) {
        // Calls the listener directly, past send, so only the adapter's states move and the
        // client's own flags do not.
        client.listener({s.phase, s.type});
        EXPECT_EQ(*lib.stateOf(s.type), s.after) << s.phase << " " << s.type;
    }
    // Neither an unknown kind with a known phase nor a known kind with an unknown phase may touch
    // any of the five states.
    auto before = states();
    client.listener({"loaded", "popup"});
    client.listener({"opened", "banner"});
    EXPECT_EQ(states(), before) << "an unknown kind or phase changes nothing";
}

// The first call finds nothing loaded: the state still becomes "visible", but the client gets no
// show and no cover is reported. The second, after a load, does all three.
TEST_F(XadTest, ShowAdShowsOnlyALoadedAdButMarksItVisibleEitherWay) {
    ready();
    xad.ShowAd("interstitial");
    EXPECT_EQ(keys().interstitial_state, "visible");
    EXPECT_EQ(std::count(client.calls.begin(), client.calls.end(), "show interstitial"), 0);
    EXPECT_TRUE(covers.empty()) << "nothing covers the game";

    client.send("loaded", "interstitial");
    xad.ShowAd("interstitial");
    EXPECT_EQ(client.calls.back(), "show interstitial");
    EXPECT_EQ(covers, (std::vector<bool>{true}));
    // send clears the client's cover before the event, and the game is told false exactly once.
    client.send("closed", "interstitial");
    EXPECT_EQ(keys().interstitial_state, "closed");
    EXPECT_EQ(covers, (std::vector<bool>{true, false}));
}

TEST_F(XadTest, ShowShowsALoadedInterstitialAtOnceAndOtherwiseChecksAfter2500Ms) {
    ready();
    client.send("loaded", "interstitial");
    // Comparing sizes shows that Show made exactly one call, so a load slipped in before the show
    // would fail.
    size_t before = client.calls.size();
    xad.Show();
    ASSERT_EQ(client.calls.size(), before + 1);
    EXPECT_EQ(client.calls.back(), "show interstitial") << "at once, with no load";
    client.send("closed", "interstitial");

    // Not loaded: a load, and the check 2500 ms later.
    xad.Show();
    EXPECT_EQ(keys().interstitial_state, "loading");
    EXPECT_EQ(client.calls.back(), "load interstitial unit-int");
    // 1000 + 1400 = 2400 ms is still short of the check, and 200 more makes 2600, past it. The
    // margin of 100 ms on each side absorbs dropped part frames.
    advance(1000);
    client.send("loaded", "interstitial");
    advance(1400);
    EXPECT_NE(client.calls.back(), "show interstitial") << "not before 2500 ms";
    advance(200);
    EXPECT_EQ(client.calls.back(), "show interstitial");
    EXPECT_EQ(keys().interstitial_state, "visible");
}

TEST_F(XadTest, AnAdThatLoadsAfterTheCheckWaitsForTheNextShow) {
    ready();
    xad.Show();
    // Past the check at 2500 ms, which finds the ad still loading and leaves the state alone.
    advance(2600);
    EXPECT_EQ(keys().interstitial_state, "loading");
    client.send("loaded", "interstitial");  // 3000 ms or so after the ask
    // Longer than another 2500 ms, so a check that repeated itself would have shown the ad by now.
    advance(3000);
    EXPECT_EQ(keys().interstitial_state, "loaded") << "no retry shows it";
    EXPECT_EQ(std::count(client.calls.begin(), client.calls.end(), "show interstitial"), 0);
    xad.Show();
    EXPECT_EQ(client.calls.back(), "show interstitial");
}

// Sets the two sources of truth against each other: a state of "loaded" is not enough when
// isLoaded says no.
TEST_F(XadTest, TheCheckWantsTheClientToAgreeTheAdIsLoaded) {
    ready();
    xad.Show();
    client.listener({"loaded", "interstitial"});  // the state says loaded, the client does not
    advance(2600);
    EXPECT_EQ(std::count(client.calls.begin(), client.calls.end(), "show interstitial"), 0);
}

// One fixture serves all three cases, so each starts by resetting the keys and the recorded calls
// and ends by letting its pending check run out.
TEST_F(XadTest, PrepareAndShowFollowAdtoshow) {
    struct Case {
        const char* adtoshow;
        std::vector<std::string> prepare;  // calls after Prepare
        std::vector<std::string> show;     // calls after Show
    } cases[] = {
        {"interstitial", {"load interstitial unit-int"}, {"load interstitial unit-int"}},
        {"banner", {"load banner unit-ban"}, {}},
        {"all", {"load interstitial unit-int", "load banner unit-ban"}, {"load interstitial unit-int"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adtoshow);
        // Resets the states along with the ids, so a banner left visible by one case is not taken
        // for the next one's.
        keys() = AdKeys{};
        keys().appid = "app-123";
        keys().interstitial_id = "unit-int";
        keys().banner_id = "unit-ban";
        keys().adtoshow = c.adtoshow;
        client.calls.clear();
        ready();
        // Drops the init call made by ready, leaving only what Prepare asks for.
        client.calls.clear();
        xad.Prepare();
        EXPECT_EQ(client.calls, c.prepare);
        if (std::string(c.adtoshow) != "interstitial") {
            EXPECT_EQ(keys().banner_state, "loading");
            client.send("loaded", "banner");
            // No Show has been called in this case yet: Prepare alone brings the banner up once
            // its check comes round.
            advance(2600);
            EXPECT_EQ(client.calls.back(), "show banner");
            EXPECT_EQ(keys().banner_state, "visible");
        } else {
            EXPECT_EQ(keys().banner_state, "closed") << "no banner is ever asked for";
        }
        // A visible banner is left alone by the next Show.
        client.calls.clear();
        // The interstitial never loads in this test, so Show asks for it again in the cases that
        // use it.
        xad.Show();
        EXPECT_EQ(client.calls, c.show);
        // Lets the check started by this Show pass, so it cannot fire during the next case.
        advance(2600);
    }
}

TEST_F(XadTest, PrepareLoadsAnotherInterstitialEvenWhileOneIsOnScreen) {
    ready();
    // Written by hand to put the state on screen without a real load and show.
    keys().interstitial_state = "visible";
    xad.Prepare();
    EXPECT_EQ(client.calls.back(), "load interstitial unit-int");
    // The client's own loaded set is empty here, so it is the state alone that keeps Prepare from
    // loading again.
    keys().interstitial_state = "loaded";
    client.calls.clear();
    xad.Prepare();
    EXPECT_TRUE(client.calls.empty()) << "one loaded already";
}

TEST_F(XadTest, TheBannerStaysUntilHideBanner) {
    keys().adtoshow = "banner";
    ready();
    xad.Show();
    client.send("loaded", "banner");
    // A banner also waits for the check before it is shown, even though it loaded at once.
    advance(2600);
    ASSERT_EQ(keys().banner_state, "visible");
    client.calls.clear();
    xad.Show();
    xad.Prepare();
    EXPECT_TRUE(client.calls.empty()) << "a level after another keeps the same banner";
    xad.HideBanner();
    EXPECT_EQ(client.calls, (std::vector<std::string>{"hide"}));
    EXPECT_EQ(keys().banner_state, "closed");
    // The state is already "closed", so the second call does not reach the client.
    xad.HideBanner();
    EXPECT_EQ(client.calls.size(), 1u) << "hidden once";
}

TEST_F(XadTest, LoadAdNeedsAUnitAndLoadAdCheckAsksOnlyWhenNotLoaded) {
    ready();
    client.calls.clear();
    // A kind without a unit id is dropped before the client hears of it.
    xad.LoadAd("rewardedVideo");  // no unit in the game
    EXPECT_TRUE(client.calls.empty());
    xad.LoadAdCheck("interstitial");
    EXPECT_EQ(client.calls, (std::vector<std::string>{"load interstitial unit-int"}));
    client.send("loaded", "interstitial");
    // Now loaded, so the count stays at the one earlier request.
    xad.LoadAdCheck("interstitial");
    EXPECT_EQ(client.calls.size(), 1u);
}

// Three ways of staying off, run in turn on one fixture: a client that never reports ready, an
// empty app id, and a provider the adapter is not made for.
TEST_F(XadTest, AdsStayOffWithoutAnAppIdBeforeInitAndWithAnotherProvider) {
    // Before the client is ready nothing is loaded or shown.
    xad.init();
    xad.Show();
    xad.Prepare();
    advance(3000);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"init app-123", "load interstitial unit-int"}))
        << "Prepare's preload is asked; Show does nothing while not active";
    // The preload was asked for, yet the state did not move to "loading".
    EXPECT_EQ(keys().interstitial_state, "closed");

    client.calls.clear();
    // Clears the first part's state and ids; the interstitial unit is put back so that only the
    // missing app id can hold ads off.
    keys() = AdKeys{};
    keys().appid = "";
    keys().interstitial_id = "unit-int";
    xad.init();
    xad.Show();
    advance(3000);
    EXPECT_EQ(keys().state, "not-active");
    EXPECT_TRUE(client.calls.empty()) << "no app id: the client is never started";

    // An empty provider counts as another provider, not as a default.
    for (const char* provider : {"vungle", "chartboost", ""}) {
        client.calls.clear();
        keys().appid = "app-123";
        gc.getAppConfig().adprovider = provider;
        xad.init();
        // Drops the listener left from the first init, so the calls below have to do without one.
        client.listener = nullptr;
        xad.Show();
        xad.Prepare();
        xad.LoadAndShow("interstitial");
        xad.HideBanner();
        EXPECT_TRUE(client.calls.empty()) << provider;
        EXPECT_EQ(xad.adapter(), nullptr);
    }
}

}  // namespace
