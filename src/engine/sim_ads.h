// An ad network client of the engine's own, for the platforms no network's
// client runs on: it behaves as one would, on the game's clock. It gets ready
// a while after init, loads each kind of ad in a while (or fails to, for the
// kinds it is told to fail), and shows a full-screen card or a banner drawn
// into the layer it is given: the card over everything, the banner in the
// strip below the content (Stage::stripHeight, DisplayObject::inStrip), which
// the screen makes room for, as a phone makes room for a network's banner. Events come back on the event thread,
// from the engine's timers or posted to the next frame, never inside the call
// or the touch that caused them.
//
// A load asked for before the client has reported "init" fails, after the
// usual load time, as a client that is not ready does; it is not kept for
// later. The game loads once it hears "init".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/ads.h"
#include "engine/display.h"
#include "engine/listeners.h"
#include "engine/runtime.h"
#include "engine/timer.h"

namespace eng {

// How long the client takes and how its ads look; set before init.
struct SimulatedAdSettings {
    double initMs = 1000;  // from init to the "init" event
    double loadMs = 1500;  // from a load to its "loaded" (or "failed")
    // Kinds whose loads fail, as with no fill for them.
    std::set<std::string> failing;
    // The full-screen card's close button, a resource image.
    std::string closeImage = "exit.png";
    std::string adText = "Advertisement";
    std::string testText = "Test Ad";  // shown in test mode
    // The large text on the card, and the small print (the banner, the test
    // label). The engine's usual face unless the game gives its own.
    std::string font = "sans", smallFont = "sans";
};

class SimulatedAds : public AdClient {
public:
    // The card and the banner are drawn into `layer`, which the game keeps
    // above its screens; the layer itself stays the game's. Without one the
    // client puts a group of its own on the stage.
    SimulatedAds(Runtime& rt, Ref<Group> layer);
    // Nothing calls back once the client has gone: its timers, listeners,
    // posted events and what it drew go with it.
    ~SimulatedAds() override;
    SimulatedAds(const SimulatedAds&) = delete;
    SimulatedAds& operator=(const SimulatedAds&) = delete;

    void configure(const SimulatedAdSettings& settings) { settings_ = settings; }
    const SimulatedAdSettings& settings() const { return settings_; }

    void init(AdListener listener, const std::string& appId, bool testMode) override;
    void load(const std::string& type, const std::string& unitId) override;
    bool isLoaded(const std::string& type) const override;
    // A full-screen kind that is loaded goes up as a card over the game (one
    // card at a time); a loaded banner goes up in the strip below the
    // content, 320 by 50 units, and a tap on it is a click. Anything else
    // does nothing.
    void show(const std::string& type) override;
    void hide() override;
    bool covering() const override { return static_cast<bool>(card_); }

    bool ready() const { return ready_; }
    const std::string& appId() const { return appId_; }
    // The kind of the card shown, "" for none.
    const std::string& shownType() const { return shownType_; }
    bool bannerShown() const { return static_cast<bool>(banner_); }
    // Where the shown card's close button is, in content coordinates (for
    // the scenario driver, which taps it).
    std::optional<Vec2> closeButtonCentre() const;

    static bool isFullScreen(const std::string& type);
    static bool isKnownType(const std::string& type);

private:
    struct KindState {
        bool loading = false;
        bool loaded = false;
    };

    // Makes obj a button: a touch that begins on it and lifts on it is a tap.
    void onTap(const Ref<DisplayObject>& obj, std::function<void()> tapped);
    void finishLoad(const std::string& type, bool fails);
    void buildCard(const std::string& type);
    void buildBanner();
    void closeCard();
    // Whether the card is the front of the stage, so that a window opened
    // over it (an alert) hears the keys first.
    bool cardInFront() const;
    bool onKey(const KeyEvent& k);

    // To the listener now (from a timer), or at the start of the next frame.
    void emit(const AdEvent& e);
    void post(const AdEvent& e);

    Runtime& rt_;
    bool ownsLayer_;
    Ref<Group> layer_;
    SimulatedAdSettings settings_;
    AdListener listener_;
    std::string appId_;
    bool testMode_ = false;
    bool initStarted_ = false, ready_ = false;
    std::map<std::string, KindState> kinds_;
    // The banner below the card, each in a group of its own on the layer.
    Ref<Group> bannerLayer_, cardLayer_;
    Ref<Group> card_, banner_;
    std::weak_ptr<DisplayObject> close_;
    std::string shownType_;
    TimerList timers_;
    Listeners listeners_;
    // Posted events hold it weakly and do nothing once it has gone.
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

}  // namespace eng
