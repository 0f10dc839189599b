// The simulated ad network client, driven frame by frame: its delays on the
// game's clock, failing loads, events that never arrive inside the call or
// the touch that caused them, the modal full-screen card, the banner in the
// strip below the content, and a client that goes while its work is under way.
#include "engine/sim_ads.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/alert.h"

using namespace eng;

namespace {

using Log = std::vector<std::string>;

// A runtime with a game screen below the ads' layer, and the client.
struct Rig {
    Runtime rt;
    // Made before layer, so the ads' layer sits in front of the game and is offered touches first.
    Ref<Group> screens = rt.stage().newGroup();
    Ref<Group> layer = rt.stage().newGroup();
    // Declared after rt and layer, so it is destroyed before the runtime and the group it was
    // given.
    std::unique_ptr<SimulatedAds> ads;
    double t = 0;
    Log events;  // "phase:type", as the listener heard them
    Log game;    // what reached the game below
    // Raised by call() around a call into the client and read by listener(), which reports an
    // event that arrives while it is up.
    bool inCall = false;

    explicit Rig(SimulatedAdSettings settings = {}) {
        make(settings);
        // The game's screen: the whole content area takes touches, and
        // whatever no object took reaches the runtime's listener.
        auto screen = screens->newRect(160, 240, 320, 480);
        // Covers x 0 to 320 and y 0 to 480 and takes what it gets, so a tap at (160, 240) logs
        // "screen". A tap at (-150, -100) misses it and falls through to the runtime's listener
        // below, which logs "stage".
        screen->setTouchListener([this](const TouchEvent& e) {
            if (e.phase == TouchPhase::Began) game.push_back("screen");
            return true;
        });
        rt.input().addTouchListener([this](const TouchEvent& e) {
            if (e.phase == TouchPhase::Began) game.push_back("stage");
            return true;
        });
        // Logs the release alone, so one press through key(), which queues Down and Up, leaves one
        // entry.
        rt.input().addKeyListener([this](const KeyEvent& k) {
            if (k.phase == KeyPhase::Up) game.push_back("key:" + k.keyName);
            return true;
        });
    }

    void make(const SimulatedAdSettings& settings) {
        // The old client has to go before the new one is built. Assigning straight over it would
        // construct the second while the first still had its objects in the same layer.
        ads.reset();
        ads = std::make_unique<SimulatedAds>(rt, layer);
        ads->configure(settings);
    }

    // The type is empty for "init", so that event reads "init:" in the log, while a loaded banner
    // reads "loaded:banner". An event that comes too early is reported but still logged, so the
    // comparisons that follow show it as well.
    AdListener listener() {
        return [this](const AdEvent& e) {
            if (inCall) ADD_FAILURE() << e.phase << ":" << e.type << " arrived inside the call";
            events.push_back(e.phase + ":" + e.type);
        };
    }
    // Every call into the client goes through here, so that an event that
    // comes back inside it is caught.
    template <class F>
    void call(F fn) {
        // fn gets the client by reference, so ads must not be null here.
        inCall = true;
        fn(*ads);
        inCall = false;
    }
    void init(bool testMode = true) {
        call([&](SimulatedAds& a) { a.init(listener(), "app", testMode); });
    }
    void load(const std::string& type, const std::string& unit = "unit") {
        call([&](SimulatedAds& a) { a.load(type, unit); });
    }
    void show(const std::string& type) {
        call([&](SimulatedAds& a) { a.show(type); });
    }

    void step() {
        t += Runtime::kFrameMs;
        rt.frame(t);
    }
    void advance(double ms) {
        double end = t + ms;
        while (t < end) step();
    }
    // Ready, with the kinds loaded and the events so far cleared.
    void ready(std::initializer_list<const char*> kinds) {
        init();
        advance(ads->settings().initMs);
        for (const char* k : kinds) load(k);
        advance(ads->settings().loadMs);
        events.clear();
    }
    // A touch in the content, or one on the strip below it, as the window
    // sends one that lands there.
    void touch(TouchPhase phase, Vec2 p, bool onStrip = false) {
        rt.input().queueTouch(phase, 0, p.x, p.y, onStrip);
        step();
    }
    void tap(Vec2 p, bool onStrip = false) {
        touch(TouchPhase::Began, p, onStrip);
        touch(TouchPhase::Ended, p, onStrip);
    }
    void key(const std::string& name) {
        rt.input().queueKey(name, KeyPhase::Down);
        rt.input().queueKey(name, KeyPhase::Up);
        step();
    }
    Vec2 closeButton() const {
        auto c = ads->closeButtonCentre();
        EXPECT_TRUE(c) << "no close button";
        return c.value_or(Vec2{-1000, -1000});
    }
};

// Each TEST_F gets a fresh Rig with default settings and may call make() to swap the client for
// one with other timing. The plain TESTs build a Rig for each case instead.
struct SimAdsTest : ::testing::Test, Rig {};

SimulatedAdSettings timing(double initMs, double loadMs, std::set<std::string> failing = {}) {
    SimulatedAdSettings s;
    s.initMs = initMs;
    s.loadMs = loadMs;
    // Names the kinds whose loads are to fail even with a good unit id.
    s.failing = std::move(failing);
    return s;
}

// Walks depth first, a group before its children, and includes the starting object. The cast is
// sound because isGroup() is checked first.
void collect(const DisplayObject& obj, std::vector<const DisplayObject*>& out) {
    out.push_back(&obj);
    if (obj.isGroup())
        for (const auto& c : static_cast<const Group&>(obj).children()) collect(*c, out);
}

// The pointers own nothing. They go stale once the card or banner they belong to is taken down, so
// use the result before the next step that could do so.
std::vector<const DisplayObject*> drawn(const Group& g) {
    std::vector<const DisplayObject*> out;
    collect(g, out);
    return out;
}

// Matches the whole text exactly and returns the first hit in tree order, or null when there is
// none.
const TextObject* findText(const Group& g, const std::string& text) {
    for (const DisplayObject* o : drawn(g))
        if (o->kind() == Kind::Text && static_cast<const TextObject*>(o)->text() == text)
            return static_cast<const TextObject*>(o);
    return nullptr;
}

// Leaves groups out, so an unchanged count means that no further rectangle, text or image was put
// up, which is how a refused show() is recognised.
size_t leaves(const Group& g) {
    size_t n = 0;
    for (const DisplayObject* o : drawn(g)) n += o->isGroup() ? 0 : 1;
    return n;
}

}  // namespace

TEST_F(SimAdsTest, InitReportsOnceAfterItsDelayOnTheGameClock) {
    make(timing(500, 1500));
    init();
    // The first look is before the 500 ms are up and the second just after, at about 520.
    advance(480);
    EXPECT_EQ(events, Log{});
    EXPECT_FALSE(ads->ready());
    advance(40);
    EXPECT_EQ(events, Log{"init:"});
    EXPECT_TRUE(ads->ready());

    bool secondHeard = false;
    // A second init changes nothing: its listener is never called, no further "init" reaches the
    // first one, and the app id stays "app".
    call([&](SimulatedAds& a) { a.init([&](const AdEvent&) { secondHeard = true; }, "other", false); });
    advance(2000);
    EXPECT_EQ(events, Log{"init:"});
    EXPECT_FALSE(secondHeard);
    EXPECT_EQ(ads->appId(), "app");
}

TEST_F(SimAdsTest, AKindLoadsAfterLoadMsAndALoadUnderWayIsNotStartedTwice) {
    make(timing(100, 600));
    // The game loads when it hears that the client is ready.
    call([&](SimulatedAds& a) {
        a.init(
            [this](const AdEvent& e) {
                // Logs first, then loads from within the event. This load does not go through
                // call(), but what comes of it is still checked against inCall by the same
                // listener.
                listener()(e);
                if (e.phase == "init") ads->load("interstitial", "unit");
            },
            "app", true);
    });
    advance(120);
    ASSERT_EQ(events, Log{"init:"});
    advance(300);
    // The first load began at about 100 and is due at about 700; it is now about 420. Had this
    // call restarted it, nothing would be loaded until about 1020, and the look at about 740 would
    // find it missing. Had it been queued as a second load, another "loaded" would turn up in the
    // 2000 ms after.
    load("interstitial", "another unit");  // halfway through the first
    EXPECT_FALSE(ads->isLoaded("interstitial"));
    advance(320);
    EXPECT_EQ(events, (Log{"init:", "loaded:interstitial"}));
    EXPECT_TRUE(ads->isLoaded("interstitial"));
    advance(2000);
    EXPECT_EQ(events, (Log{"init:", "loaded:interstitial"})) << "the second load was not started";
    EXPECT_FALSE(ads->isLoaded("banner"));
}

TEST(SimAds, LoadsThatFail) {
    struct Case {
        const char* name;
        std::string type, unit;
        bool initFirst;  // wait for "init" before loading
        // Zero stands for a refusal that is reported on the next frame; otherwise the failure
        // comes after the load delay of 700 ms.
        double failsAfterMs;
    };
    const Case cases[] = {
        {"empty unit id", "interstitial", "", true, 0},
        {"unknown kind", "video", "unit", true, 0},
        {"failing kind", "banner", "unit", true, 700},
        {"before the client is ready", "interstitial", "unit", false, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(timing(300, 700, {"banner"}));
        rig.init();
        if (c.initFirst) rig.advance(300);
        // Drops the "init:" that has arrived when the case waited for it. In the last case it has
        // not come yet, so it is expected later, at 300, before the failure at 700.
        rig.events.clear();
        rig.load(c.type, c.unit);
        // Only the client's own "init" may come meanwhile.
        Log before = c.initFirst ? Log{} : Log{"init:"};
        if (c.failsAfterMs > 0) {
            // Looks at about 680 and again past 700, so a failure that came at once or too early
            // is told apart from one that took the full load time.
            rig.advance(c.failsAfterMs - 20);
            EXPECT_EQ(rig.events, before) << "not before its time";
            rig.advance(40);
        } else {
            rig.step();
        }
        Log want = before;
        want.push_back("failed:" + c.type);
        EXPECT_EQ(rig.events, want);
        EXPECT_FALSE(rig.ads->isLoaded(c.type));
        // A failed load leaves nothing to show, neither card nor strip.
        rig.show(c.type);
        EXPECT_FALSE(rig.ads->covering());
        EXPECT_FALSE(rig.ads->bannerShown());
    }
}

TEST_F(SimAdsTest, AnInterstitialShowsOnlyWhenLoadedAndIsUsedUpByShowing) {
    make(timing(100, 200));
    init();
    advance(100);
    show("interstitial");
    EXPECT_FALSE(ads->covering());
    EXPECT_EQ(layer->contentBounds().empty, true) << "nothing drawn for an ad not loaded";

    load("interstitial");
    load("rewardedVideo");
    advance(200);
    show("interstitial");
    EXPECT_TRUE(ads->covering());
    EXPECT_EQ(ads->shownType(), "interstitial");
    EXPECT_FALSE(ads->isLoaded("interstitial"));
    EXPECT_TRUE(ads->isLoaded("rewardedVideo"));

    // One card at a time: the other kind stays loaded for later.
    size_t drawnBefore = leaves(*layer);
    // Refused because a card is up. It must not use up the loaded ad either, which is why the same
    // kind can be shown further down without another load.
    show("rewardedVideo");
    EXPECT_EQ(leaves(*layer), drawnBefore);
    EXPECT_TRUE(ads->isLoaded("rewardedVideo"));

    // The card is gone by the time the tap returns, so no extra step is needed before showing
    // again.
    tap(closeButton());
    EXPECT_FALSE(ads->covering());
    show("interstitial");
    EXPECT_FALSE(ads->covering()) << "used up";
    show("rewardedVideo");
    EXPECT_EQ(ads->shownType(), "rewardedVideo");
}

TEST(SimAds, TheCardCoversTheAreaWithItsTextsAndTheCloseImage) {
    // The two rounds differ in the test label alone, which must be present in test mode and absent
    // otherwise.
    for (bool testMode : {true, false}) {
        SCOPED_TRACE(testMode ? "test mode" : "live");
        SimulatedAdSettings look;
        look.closeImage = "shut.png";
        look.adText = "Reklame";
        look.testText = "Probe";
        look.font = "Rockwell";
        look.smallFont = "Gill Sans MT Condensed";
        Rig rig(look);
        rig.init(testMode);
        rig.advance(rig.ads->settings().initMs);
        rig.load("appOpen");
        rig.advance(rig.ads->settings().loadMs);
        rig.show("appOpen");
        ASSERT_TRUE(rig.ads->covering());

        Bounds b = rig.layer->contentBounds();
        // The content area is 320 by 480. The card must reach 240 past it on the left and right
        // and 160 past it above and below, so it spans at least 800 by 800.
        EXPECT_TRUE(b.xMin <= -240 && b.xMax >= 560 && b.yMin <= -160 && b.yMax >= 640)
            << "the letterbox is covered: " << b.xMin << "," << b.yMin << " - " << b.xMax << "," << b.yMax;

        const TextObject* big = findText(*rig.layer, "Reklame");
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->style.font, "Rockwell");
        // The text's own origin, turned into content coordinates, should land on the middle of the
        // area: 320 / 2 = 160 and 480 / 2 = 240.
        Vec2 at = big->localToContent(0, 0);
        EXPECT_NEAR(at.x, 160, 1);
        EXPECT_NEAR(at.y, 240, 1);
        const TextObject* label = findText(*rig.layer, "Probe");
        EXPECT_EQ(label != nullptr, testMode);
        if (label) {
            EXPECT_EQ(label->style.font, "Gill Sans MT Condensed");
        }

        const ImageObject* close = nullptr;
        for (const DisplayObject* o : drawn(*rig.layer))
            if (o->kind() == Kind::Image) close = static_cast<const ImageObject*>(o);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->file, "shut.png");
        // The button runs from (275, 15) to (305, 45), which leaves a margin of 15 to the right
        // edge at 320 and 15 to the top.
        Bounds cb = close->contentBounds();
        EXPECT_NEAR(cb.xMin, 275, 0.5);
        EXPECT_NEAR(cb.yMin, 15, 0.5);
        EXPECT_NEAR(cb.width(), 30, 0.5);
        EXPECT_NEAR(cb.height(), 30, 0.5);
    }
}

TEST_F(SimAdsTest, TheCardTakesEveryTouchAndATapOnItIsAClickThatArrivesTheFrameAfter) {
    ready({"interstitial"});
    show("interstitial");
    // Two points inside the content area and two in the letterbox around it, since the card has to
    // take touches in both.
    for (Vec2 p : {Vec2{160, 240}, Vec2{10, 470}, Vec2{-150, -100}, Vec2{500, 600}}) {
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Ended, p);
        EXPECT_EQ(events, Log{}) << "not inside the touch";
        step();
        EXPECT_EQ(events, Log{"clicked:interstitial"}) << p.x << "," << p.y;
        events.clear();
    }
    EXPECT_EQ(game, Log{}) << "nothing below the card got a touch";
    EXPECT_TRUE(ads->covering()) << "a click leaves the card up";

    tap(closeButton());
    EXPECT_FALSE(ads->covering()) << "the card goes at once";
    EXPECT_EQ(events, Log{});
    step();
    EXPECT_EQ(events, Log{"closed:interstitial"});
    // The same kinds of points now reach the game, one its screen and one the stage. This shows
    // that the empty game log above was the card's doing and not a listener that hears nothing.
    tap({160, 240});
    tap({-150, -100});
    EXPECT_EQ(game, (Log{"screen", "stage"}));
    EXPECT_EQ(events, Log{"closed:interstitial"});
}

TEST_F(SimAdsTest, OnlyATouchThatBeganAndEndedOnTheCloseButtonCloses) {
    ready({"interstitial"});
    show("interstitial");
    Vec2 close = closeButton();
    // Slid off before lifting: neither a close nor a click.
    touch(TouchPhase::Began, close);
    touch(TouchPhase::Moved, {160, 240});
    touch(TouchPhase::Ended, {160, 240});
    // Began on the card, lifted on the button: a click on the card.
    touch(TouchPhase::Began, {160, 240});
    touch(TouchPhase::Ended, close);
    // Gives posted events time to arrive, so that the single click is known to be the whole result
    // of both touches.
    advance(100);
    EXPECT_TRUE(ads->covering());
    EXPECT_EQ(events, Log{"clicked:interstitial"});
}

TEST_F(SimAdsTest, AFingerOnTheGameLetsGoWhenTheCardGoesUp) {
    ready({"rewardedInterstitial"});
    auto button = screens->newRect(100, 100, 60, 60);
    // The listener is held by the button, so capturing a strong reference would make the button
    // keep itself alive.
    std::weak_ptr<RectObject> weak = button;
    button->setTouchListener([this, weak](const TouchEvent& e) {
        // Indexed by the value of TouchPhase, so the names must stay in the order of that enum.
        static const char* phases[] = {"began", "moved", "ended", "cancelled"};
        game.push_back(std::string("button:") + phases[static_cast<int>(e.phase)]);
        // Captures the touch, so that later phases would come to the button wherever the finger
        // went. That is the hold which the card has to break.
        if (e.phase == TouchPhase::Began) rt.input().setFocus(weak.lock(), e.id);
        return true;
    });
    touch(TouchPhase::Began, {100, 100});
    // The button hears "cancelled" once and neither the move nor the release after it. The card
    // makes no click of that release, because the touch did not begin on it.
    show("rewardedInterstitial");  // from a timer, say
    touch(TouchPhase::Moved, {105, 100});
    touch(TouchPhase::Ended, {105, 100});
    advance(100);
    EXPECT_EQ(game, (Log{"button:began", "button:cancelled"}));
    EXPECT_EQ(events, Log{});
}

TEST_F(SimAdsTest, BackClosesTheCardAndNoKeyReachesTheGameMeanwhile) {
    ready({"interstitial"});
    show("interstitial");
    // Swallowed without effect: it neither closes the card nor gets through to the game.
    key("menu");
    EXPECT_TRUE(ads->covering());
    // Both halves of the press are queued for one frame and the game logs releases, so the empty
    // log also shows that the end of the press that closed the card did not leak through.
    key("back");
    EXPECT_FALSE(ads->covering());
    step();
    EXPECT_EQ(events, Log{"closed:interstitial"});
    EXPECT_EQ(game, Log{});
    key("back");
    EXPECT_EQ(game, Log{"key:back"}) << "with the card gone the game hears back again";
}

TEST_F(SimAdsTest, AnAlertOpenedOverTheCardHearsBackBeforeIt) {
    // The alerts made first, so that the card's key listener is asked first
    // and must itself see that something is in front of it.
    ads.reset();
    Alerts alerts(rt);
    make({});
    ready({"interstitial"});
    show("interstitial");
    alerts.show("Network", "Lost", {"OK"});
    // The card stays, and so does the alert, whose OK button is found and tapped next. With the
    // alert closed the same key closes the card.
    key("back");
    EXPECT_TRUE(ads->covering());
    auto ok = alerts.buttonCentre("OK");
    ASSERT_TRUE(ok);
    tap(*ok);
    ASSERT_FALSE(alerts.isOpen());
    key("back");
    EXPECT_FALSE(ads->covering());
    step();
    EXPECT_EQ(events, Log{"closed:interstitial"});
    EXPECT_EQ(game, Log{});
}

// The banner lies in the strip below the content, which the screen makes
// room for while it shows: no touch of the content reaches it, wherever its
// point lies, and a touch on the strip reaches it and nothing of the game.
TEST_F(SimAdsTest, TheBannerLiesInTheStripBelowTheContentAndTakesOnlyTheStripsTouches) {
    ready({"banner", "interstitial"});
    EXPECT_EQ(rt.stage().stripHeight, 0);
    show("banner");
    ASSERT_TRUE(ads->bannerShown());
    EXPECT_EQ(rt.stage().stripHeight, 50) << "the room the banner asks for";
    Bounds b = layer->contentBounds();
    EXPECT_NEAR(b.xMin, 0, 1);
    EXPECT_NEAR(b.xMax, 320, 1);
    EXPECT_NEAR(b.yMin, 480, 1);
    EXPECT_NEAR(b.yMax, 530, 1);
    const TextObject* text = findText(*layer, "Advertisement");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->showsInStrip());

    // The foot of the content, where the banner used to lie, and a touch of
    // the content whose point lies where the strip is: the game's.
    tap({160, 240});
    tap({20, 460});
    tap({20, 505});
    step();
    EXPECT_EQ(events, Log{});
    EXPECT_EQ(game, (Log{"screen", "screen", "stage"}));
    game.clear();
    // On the strip: a click, never inside the touch.
    touch(TouchPhase::Began, {20, 505}, true);
    touch(TouchPhase::Ended, {20, 505}, true);
    EXPECT_EQ(events, Log{}) << "not inside the touch";
    step();
    EXPECT_EQ(events, Log{"clicked:banner"});
    // A swipe on the board that ends over the strip is the board's, and no click.
    touch(TouchPhase::Began, {160, 300});
    touch(TouchPhase::Moved, {160, 505});
    touch(TouchPhase::Ended, {160, 505});
    step();
    EXPECT_EQ(events, Log{"clicked:banner"});
    EXPECT_EQ(game, Log{"screen"});
    EXPECT_TRUE(ads->isLoaded("banner")) << "a banner stays loaded while shown";

    // A card goes over the banner: the card's backdrop takes a touch on the
    // strip too.
    show("interstitial");
    events.clear();
    tap({160, 505}, true);
    step();
    EXPECT_EQ(events, Log{"clicked:interstitial"});
    tap(closeButton());
    step();

    call([](SimulatedAds& a) { a.hide(); });
    EXPECT_FALSE(ads->bannerShown());
    EXPECT_EQ(rt.stage().stripHeight, 0) << "the content takes the whole screen again";
    EXPECT_TRUE(layer->contentBounds().empty);
    game.clear();
    events.clear();
    tap({160, 455});
    step();
    EXPECT_EQ(game, Log{"screen"});
    EXPECT_EQ(events, Log{});
    show("banner");
    EXPECT_TRUE(ads->bannerShown()) << "shown again after hiding";
    EXPECT_EQ(rt.stage().stripHeight, 50);
    ads.reset();
    EXPECT_EQ(rt.stage().stripHeight, 0) << "a client that goes takes its strip along";
}

TEST_F(SimAdsTest, AClientThatGoesMidwayLeavesNothingThatCallsBack) {
    ready({"banner", "interstitial"});
    show("banner");
    show("interstitial");
    // Showing used up the interstitial, so this starts a real load. When the client goes it has
    // two loads running, a card and a strip on screen, and two events posted but not delivered.
    load("interstitial");
    load("appOpen");
    touch(TouchPhase::Began, {160, 240});
    touch(TouchPhase::Ended, {160, 240});  // its click is posted
    load("rewardedVideo", "");             // and so is this failure
    ads.reset();

    advance(5000);
    EXPECT_EQ(events, Log{});
    // Nothing else in this rig starts a timer, so zero means that both loads were cancelled.
    EXPECT_EQ(rt.timers().active(), 0u);
    EXPECT_EQ(layer->numChildren(), 0) << "what it drew went with it";
    // Touches at the middle and on the former strip, and the back key, reach the game again, so no
    // listener of the client's was left behind.
    tap({160, 240});
    tap({160, 455});
    key("back");
    EXPECT_EQ(game, (Log{"screen", "screen", "key:back"}));
}

TEST_F(SimAdsTest, AListenerMayLetTheClientGoOnAnyEvent) {
    for (const char* phase : {"init", "loaded", "failed", "clicked", "closed"}) {
        SCOPED_TRACE(phase);
        make(timing(50, 50));
        std::string drop = phase;
        call([&](SimulatedAds& a) {
            a.init(
                [this, drop](const AdEvent& e) {
                    events.push_back(e.phase);
                    // Comes last, after the event is logged and compared, so nothing captured here
                    // is read once the client has gone.
                    if (e.phase == drop) ads.reset();
                },
                "app", true);
        });
        // Each step waits for the one before, while the client lasts.
        auto still = [this](auto fn) {
            // Looks again before each step, since the client may have gone during the one before.
            if (ads) fn(*ads);
        };
        advance(60);
        still([](SimulatedAds& a) { a.load("interstitial", "unit"); });
        // The empty unit id is what brings the "failed" event. It comes on the next frame, ahead
        // of the interstitial's "loaded" at 50 ms.
        still([](SimulatedAds& a) { a.load("banner", ""); });
        advance(60);
        still([](SimulatedAds& a) { a.show("interstitial"); });
        if (ads) tap({160, 240});
        step();
        if (ads) tap(closeButton());
        advance(100);
        EXPECT_EQ(ads, nullptr);
        // The last event heard must be the one that dropped the client. For "failed" the
        // interstitial is still loading at that moment, and a "loaded" after it would show up
        // here.
        EXPECT_EQ(events.back(), drop);
        events.clear();
    }
}
