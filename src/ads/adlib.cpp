/*
 * Turns requests for a kind of ad into calls on the network's client, and the client's events back
 * into state strings in the shared key record. The client is asked for afresh at each use, and
 * having none is allowed for everywhere. Events enter through `listener`, which updates the record
 * before it passes them on. Covering is not worked out from those strings: the client is asked,
 * and only a change is reported.
 */
#include "ads/adlib.h"

namespace game {

namespace {

// Any name but "banner" counts, even an unknown one; `ShowAd` has turned those away through
// `stateOf` before it asks.
bool fullScreen(const std::string& kind) { return kind != "banner"; }

}  // namespace

AdLib::AdLib(eng::Runtime& rt, AdKeys& keys, std::function<eng::AdClient*()> client)
    : rt_(rt), keys_(keys), client_(std::move(client)), timers_(rt.timers()) {}

std::string* AdLib::stateOf(const std::string& kind) {
    if (kind == "banner") return &keys_.banner_state;
    if (kind == "interstitial") return &keys_.interstitial_state;
    if (kind == "rewardedVideo") return &keys_.rewardedVideo_state;
    if (kind == "rewardedInterstitial") return &keys_.rewardedInterstitial_state;
    if (kind == "appOpen") return &keys_.appOpen_state;
    return nullptr;
}

std::string AdLib::unitOf(const std::string& kind) const {
    if (kind == "banner") return keys_.banner_id;
    if (kind == "interstitial") return keys_.interstitial_id;
    if (kind == "rewardedVideo") return keys_.rewardedVideo_id;
    if (kind == "rewardedInterstitial") return keys_.rewardedInterstitial_id;
    if (kind == "appOpen") return keys_.appOpen_id;
    return "";
}

void AdLib::init() {
    // Without an app id the client is never started, and "not-active" is what makes `LoadAndShow`
    // return at once.
    if (keys_.appid.empty()) {
        keys_.state = "not-active";
        return;
    }
    eng::AdClient* c = client();
    if (!c) return;
    c->init([this](const eng::AdEvent& e) { listener(e); }, keys_.appid, keys_.testmode);
}

void AdLib::listener(const eng::AdEvent& event) {
    take(event);
    // Last, from a copy: whoever hears it may let the adapter go.
    if (auto heard = onEvent) heard(event);
}

void AdLib::take(const eng::AdEvent& event) {
    if (event.phase == "init") {
        keys_.state = "active";
        return;
    }
    std::string* state = stateOf(event.type);
    if (!state) return;
    if (event.phase == "loaded") *state = "loaded";
    else if (event.phase == "closed") *state = "closed";
    else if (event.phase == "failed") *state = "failed";
    if (event.phase == "closed" || event.phase == "failed") tellCover();
}

void AdLib::LoadAd(const std::string& kind) {
    std::string unit = unitOf(kind);
    eng::AdClient* c = client();
    if (!unit.empty() && c) c->load(kind, unit);
}

void AdLib::LoadAdCheck(const std::string& kind) {
    eng::AdClient* c = client();
    // The client's own answer decides here, not the state field.
    if (c && !c->isLoaded(kind)) LoadAd(kind);
}

void AdLib::ShowAd(const std::string& kind) {
    std::string* state = stateOf(kind);
    if (!state) return;
    eng::AdClient* c = client();
    if (*state == "loaded" && c) c->show(kind);
    *state = "visible";
    if (fullScreen(kind)) tellCover();
}

void AdLib::HideBanner() {
    if (keys_.banner_state != "visible") return;
    if (eng::AdClient* c = client()) c->hide();
    keys_.banner_state = "closed";
}

void AdLib::LoadAndShow(const std::string& kind) {
    if (keys_.state == "not-active") return;
    std::string* state = stateOf(kind);
    if (!state) return;
    *state = "loading";
    LoadAd(kind);
    timers_.add(rt_.timers().start(kShowCheckMs, [this, kind](const eng::TimerEvent&) {
        std::string* s = stateOf(kind);
        eng::AdClient* c = client();
        // Checked once only: an ad loaded after 1000 ms is still shown at 2500 ms, and one that
        // takes 3000 ms is not shown by this timer.
        if (s && *s == "loaded" && c && c->isLoaded(kind)) ShowAd(kind);
    }));
}

// The game is told only when the cover changes.
void AdLib::tellCover() {
    eng::AdClient* c = client();
    bool now = c && c->covering();
    if (now == covering_) return;
    // Stored before the call, so that a handler that leads back here finds the new value and is
    // not told twice.
    covering_ = now;
    if (onCover) onCover(now);
}

}  // namespace game
