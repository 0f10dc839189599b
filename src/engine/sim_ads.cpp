// The simulated client's ads, in content units of the 320 by 480 area: the
// card is an opaque backdrop (DisplayObject::isBackdrop), so that it covers
// the letterbox bars too, with the lettering in the middle and the close button at
// the top right; the banner, 320 by 50 units, fills the stage's strip below
// the area (Stage::stripHeight), which the window, the page and a screenshot
// fit in under the content, so that it covers none of the game. Drawn at
// the content's scale, it is as wide as the content on every screen.
#include "engine/sim_ads.h"

#include <array>
#include <utility>

#include "engine/letterbox.h"

namespace eng {

namespace {

constexpr float kCentreX = 160, kCentreY = 240;
// As large as the alerts' blocker: every screen shape's letterbox lies inside.
constexpr float kBackdropWidth = 1000, kBackdropHeight = 1420;
constexpr float kCloseX = 290, kCloseY = 30, kCloseSize = 30;
constexpr float kTextSize = 32, kTestSize = 16;
constexpr float kBannerWidth = 320, kBannerHeight = 50;
// Its centre: in the middle of the strip below the content.
constexpr float kBannerX = kContentWidth / 2, kBannerY = kContentHeight + kBannerHeight / 2;
constexpr float kBannerTextSize = 12;

const Color kBackdrop{0.08f, 0.08f, 0.1f, 1};
const Color kText{1, 1, 1, 1};
const Color kTestLabel{1, 0.8f, 0.2f, 1};
const Color kBannerFill{0.9f, 0.9f, 0.92f, 1};
const Color kBannerEdge{0.55f, 0.55f, 0.6f, 1};
const Color kBannerText{0.2f, 0.2f, 0.25f, 1};
const Color kBannerTestLabel{0.7f, 0.4f, 0, 1};

constexpr std::array<const char*, 4> kFullScreen = {"interstitial", "rewardedVideo", "rewardedInterstitial",
                                                    "appOpen"};

}  // namespace

bool SimulatedAds::isFullScreen(const std::string& type) {
    for (const char* k : kFullScreen)
        if (type == k) return true;
    return false;
}

bool SimulatedAds::isKnownType(const std::string& type) { return type == "banner" || isFullScreen(type); }

SimulatedAds::SimulatedAds(Runtime& rt, Ref<Group> layer)
    : rt_(rt), ownsLayer_(!layer), layer_(layer ? std::move(layer) : rt.stage().newGroup()), timers_(rt.timers()),
      listeners_(rt) {
    bannerLayer_ = layer_->newGroup();
    bannerLayer_->inStrip = true;  // below the content, never over it
    cardLayer_ = layer_->newGroup();
    // The front tier, with the alerts: the screens below never hear the
    // keys while the card is up.
    listeners_.onKey([this](const KeyEvent& k) { return onKey(k); }, KeyTier::Front);
}

SimulatedAds::~SimulatedAds() {
    life_.reset();
    timers_.cancelAll();
    listeners_.removeAll();
    if (banner_) rt_.stage().stripHeight = 0;
    bannerLayer_->removeSelf();
    cardLayer_->removeSelf();
    if (ownsLayer_) layer_->removeSelf();
}

void SimulatedAds::init(AdListener listener, const std::string& appId, bool testMode) {
    if (initStarted_) return;
    initStarted_ = true;
    listener_ = std::move(listener);
    appId_ = appId;
    testMode_ = testMode;
    timers_.add(rt_.timers().after(settings_.initMs, [this] {
        ready_ = true;
        emit({"init", ""});
    }));
}

void SimulatedAds::load(const std::string& type, const std::string& unitId) {
    if (unitId.empty() || !isKnownType(type)) {
        post({"failed", type});
        return;
    }
    KindState& kind = kinds_[type];
    if (kind.loading) return;
    kind.loading = true;
    // Whether it will fail is settled now: a client not ready yet refuses
    // the request, whatever happens meanwhile.
    bool fails = !ready_ || settings_.failing.count(type) != 0;
    timers_.add(rt_.timers().after(settings_.loadMs, [this, type, fails] { finishLoad(type, fails); }));
}

void SimulatedAds::finishLoad(const std::string& type, bool fails) {
    KindState& kind = kinds_[type];
    kind.loading = false;
    // A failed load leaves an ad loaded before it as it was.
    if (!fails) kind.loaded = true;
    emit({fails ? "failed" : "loaded", type});
}

bool SimulatedAds::isLoaded(const std::string& type) const {
    auto it = kinds_.find(type);
    return it != kinds_.end() && it->second.loaded;
}

void SimulatedAds::show(const std::string& type) {
    if (!isLoaded(type)) return;
    if (type == "banner") {
        if (!banner_) buildBanner();
        return;
    }
    if (card_) return;
    // A full-screen ad is used up by showing it.
    kinds_[type].loaded = false;
    buildCard(type);
}

void SimulatedAds::hide() {
    if (!banner_) return;
    banner_->removeSelf();
    banner_.reset();
    // The content takes the whole screen again.
    rt_.stage().stripHeight = 0;
}

std::optional<Vec2> SimulatedAds::closeButtonCentre() const {
    auto close = close_.lock();
    if (!card_ || !close || !close->isAlive()) return std::nullopt;
    return close->localToContent(0, 0);
}

void SimulatedAds::onTap(const Ref<DisplayObject>& obj, std::function<void()> tapped) {
    Press press;
    press.fire = std::move(tapped);
    rt_.input().makePressable(obj, std::move(press));
}

void SimulatedAds::buildCard(const std::string& type) {
    shownType_ = type;
    card_ = cardLayer_->newGroup();

    // Takes every touch; a tap on it is a click on the ad.
    auto backdrop = card_->newRect(kCentreX, kCentreY, kBackdropWidth, kBackdropHeight);
    backdrop->fill = Paint::solid(kBackdrop);
    backdrop->isBackdrop = true;  // the card covers the whole window
    backdrop->isHitTestable = true;
    onTap(backdrop, [this] { post({"clicked", shownType_}); });

    auto text = card_->newText(settings_.adText, kCentreX, kCentreY, settings_.font, kTextSize);
    text->fill = Paint::solid(kText);
    if (testMode_) {
        auto label = card_->newText(settings_.testText, kCentreX, kCentreY + 40, settings_.smallFont, kTestSize);
        label->fill = Paint::solid(kTestLabel);
    }

    auto close = card_->newImage(settings_.closeImage, kCloseSize, kCloseSize, kCloseX, kCloseY);
    close_ = close;
    // A finger that slid off the button before lifting closes nothing.
    onTap(close, [this] { closeCard(); });

    // A finger already on the game lets go of it: the card is modal from
    // the first frame.
    rt_.input().cancelTouches(rt_.now());
}

void SimulatedAds::closeCard() {
    if (!card_) return;
    std::string type = std::exchange(shownType_, "");
    card_->removeSelf();
    card_.reset();
    post({"closed", type});
}

bool SimulatedAds::cardInFront() const {
    auto hits = rt_.input().hitObjects(kCentreX, kCentreY);
    if (hits.empty()) return false;
    for (const Group* g = hits.front()->parent(); g; g = g->parent())
        if (g == card_.get()) return true;
    return false;
}

bool SimulatedAds::onKey(const KeyEvent& k) {
    if (!card_ || !cardInFront()) return false;
    // Back closes the card as its close button does; every key is the
    // card's while it is up.
    if (k.keyName == "back" && k.phase == KeyPhase::Up) closeCard();
    return true;
}

void SimulatedAds::buildBanner() {
    // The screen makes room for it below the content.
    rt_.stage().stripHeight = kBannerHeight;
    banner_ = bannerLayer_->newGroup();
    banner_->x = kBannerX;
    banner_->y = kBannerY;
    auto strip = banner_->newRect(0, 0, kBannerWidth, kBannerHeight);
    strip->fill = Paint::solid(kBannerFill);
    strip->strokeColor = kBannerEdge;
    strip->strokeWidth = 1;
    // The whole banner, lettering and all, is the one button.
    onTap(banner_, [this] { post({"clicked", "banner"}); });
    auto text = banner_->newText(settings_.adText, 0, 0, settings_.smallFont, kBannerTextSize);
    text->fill = Paint::solid(kBannerText);
    if (testMode_) {
        auto label = banner_->newText(settings_.testText, -kBannerWidth / 2 + 6, 0, settings_.smallFont,
                                      kBannerTextSize);
        label->anchorX = 0;
        label->fill = Paint::solid(kBannerTestLabel);
    }
}

void SimulatedAds::emit(const AdEvent& e) {
    if (!listener_) return;
    // From a copy, and last: the listener may let the client go.
    AdListener fn = listener_;
    fn(e);
}

void SimulatedAds::post(const AdEvent& e) {
    rt_.post([life = std::weak_ptr<char>(life_), this, e] {
        if (!life.expired()) emit(e);
    });
}

}  // namespace eng
