// adlib: the adapter of the "admob" ad network. It drives the network's
// client and keeps the state of each kind of ad in the configuration's
// `adkeys` record: "closed", "loading", "loaded", "visible" or "failed".
// The client answers through the adapter's listener, on the event thread.
#pragma once

#include <functional>
#include <string>

#include "engine/ads.h"
#include "engine/handle_list.h"
#include "engine/runtime.h"
#include "shell/appconfig.h"

namespace game {

class AdLib {
public:
    // `client` gives the network's client when the adapter needs it (the
    // front's ReturnAdProviderClient); it may give none.
    AdLib(eng::Runtime& rt, AdKeys& keys, std::function<eng::AdClient*()> client);

    void init();
    void listener(const eng::AdEvent& event);

    void LoadAd(const std::string& kind);
    void LoadAdCheck(const std::string& kind);
    void ShowAd(const std::string& kind);
    void HideBanner();
    // Loads the kind and, 2500 ms later, shows it if it has loaded by then.
    void LoadAndShow(const std::string& kind);

    static constexpr double kShowCheckMs = 2500;

    // Told when a full-screen ad starts or stops covering the game.
    std::function<void(bool covering)> onCover;
    // Told of every event the client reports, once the listener has taken
    // it in: a click, which changes no state, shows only here.
    std::function<void(const eng::AdEvent& event)> onEvent;

    // The state field of a kind, or null for a kind outside the five.
    std::string* stateOf(const std::string& kind);
    std::string unitOf(const std::string& kind) const;

private:
    // What an event does to the state fields.
    void take(const eng::AdEvent& event);
    eng::AdClient* client() const { return client_ ? client_() : nullptr; }
    void tellCover();

    eng::Runtime& rt_;
    AdKeys& keys_;
    std::function<eng::AdClient*()> client_;
    eng::TimerList timers_;
    bool covering_ = false;
};

}  // namespace game
