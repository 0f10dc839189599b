// xad: the ad front the rest of the game calls. At start-up it picks the
// adapter of the network `adprovider` names (only "admob" has one in the
// game; any other leaves every operation doing nothing) and initialises it.
// `Prepare` gets an ad ready ahead of time (menus, the end of a level);
// `Show` shows what is due when a level starts.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ads/adlib.h"
#include "engine/ads.h"
#include "engine/runtime.h"
#include "shell/gameconfig.h"

namespace game {

class Xad {
public:
    // The client is the platform's (none: no ad is ever shown).
    Xad(eng::Runtime& rt, GameConfig& gameconfig, eng::AdClient* client);
    ~Xad();

    void init();
    eng::AdClient* ReturnAdProviderClient() const { return client_; }

    void LoadAndShow(const std::string& kind);
    void LoadAd(const std::string& kind);
    void ShowAd(const std::string& kind);
    void LoadAdCheck(const std::string& kind);
    void HideBanner();

    // When a level starts: the interstitial (at once when loaded, else
    // 2500 ms later if it has loaded by then) and the banner, as `adtoshow`
    // says.
    void Show();
    // When a menu or an end-of-level panel opens: preloads the interstitial
    // and brings up the banner, as `adtoshow` says.
    void Prepare();

    // Told when a full-screen ad starts or stops covering the game.
    std::function<void(bool covering)> onCover;

    // The adapter chosen by init; null before it or for a provider without one.
    AdLib* adapter() { return adapter_.get(); }

private:
    eng::Runtime& rt_;
    GameConfig& gameconfig_;
    eng::AdClient* client_;
    std::unique_ptr<AdLib> adapter_;
};

}  // namespace game
