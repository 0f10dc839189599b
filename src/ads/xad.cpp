/*
 * Passes ad requests on to the adapter that `init` builds, and decides from `adtoshow` and the
 * recorded states which requests `Show` and `Prepare` make. Until `init` has built an adapter,
 * each request returns without effect.
 */
#include "ads/xad.h"

namespace game {

Xad::Xad(eng::Runtime& rt, GameConfig& gameconfig, eng::AdClient* client)
    : rt_(rt), gameconfig_(gameconfig), client_(client) {}

Xad::~Xad() = default;

void Xad::init() {
    AppConfig& cfg = gameconfig_.getAppConfig();
    // Dropped before the provider is checked, so a repeated `init` under another name leaves no
    // old adapter behind.
    adapter_.reset();
    // The other networks' adapters are not part of the game: with them, as
    // with any unknown name, there are no ads.
    if (cfg.adprovider != "admob") return;
    adapter_ = std::make_unique<AdLib>(rt_, cfg.adkeys, [this] { return ReturnAdProviderClient(); });
    // Reads the front's `onCover` at each call, so it may be set or replaced after `init`.
    adapter_->onCover = [this](bool covering) {
        if (onCover) onCover(covering);
    };
    adapter_->init();
}

void Xad::LoadAndShow(const std::string& kind) {
    if (adapter_) adapter_->LoadAndShow(kind);
}
void Xad::LoadAd(const std::string& kind) {
    if (adapter_) adapter_->LoadAd(kind);
}
void Xad::ShowAd(const std::string& kind) {
    if (adapter_) adapter_->ShowAd(kind);
}
void Xad::LoadAdCheck(const std::string& kind) {
    if (adapter_) adapter_->LoadAdCheck(kind);
}
void Xad::HideBanner() {
    if (adapter_) adapter_->HideBanner();
}

void Xad::Show() {
    if (!adapter_) return;
    // A reference to the live record: with "all", a loaded interstitial is shown now, while a
    // banner not yet visible waits for its own timer.
    const AdKeys& k = gameconfig_.getAppConfig().adkeys;
    if (k.adtoshow == "all" || k.adtoshow == "interstitial") {
        if (k.interstitial_state == "loaded") ShowAd("interstitial");
        else LoadAndShow("interstitial");
    }
    if ((k.adtoshow == "all" || k.adtoshow == "banner") && k.banner_state != "visible") LoadAndShow("banner");
}

void Xad::Prepare() {
    if (!adapter_) return;
    const AdKeys& k = gameconfig_.getAppConfig().adkeys;
    // Only loads; showing it is left to `Show`.
    if ((k.adtoshow == "all" || k.adtoshow == "interstitial") && k.interstitial_state != "loaded") LoadAd("interstitial");
    if ((k.adtoshow == "all" || k.adtoshow == "banner") && k.banner_state != "visible") LoadAndShow("banner");
}

}  // namespace game
