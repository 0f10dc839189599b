#include "shell/gameconfig.h"

#include <cstdio>
#include <cstdlib>

#include "engine/net.h"
#include "shell/build_settings.h"
#include "shell/uikit.h"

namespace game {

GameConfig::GameConfig(eng::Files* files, eng::Runtime* rt)
    : files_(files), rt_(rt), probePort_(std::atoi(build::kProbePort)) {
    console = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void GameConfig::useBuildAddresses() {
    probeHost_ = build::kProbeHost;
    config_.promotions.url = build::kPromotionUrl;
    config_.promotions.log_pr = build::kLogPrUrl;
    config_.promotions.log_error = build::kLogErrorUrl;
}

std::vector<std::string> GameConfig::applySettings(const std::map<std::string, std::string>& settings) {
    std::map<std::string, std::string*> fields = {
        {"company", &config_.company},
        {"url", &config_.url},
        {"email", &config_.email},
        {"fbpage", &config_.fbpage},
        {"tpage", &config_.tpage},
        {"rateurl", &config_.rateurl},
        {"otherappurl", &config_.otherappurl},
        {"options.iosappid", &config_.options.iosAppId},
        {"options.nookean", &config_.options.nookEan},
        {"promotions.url", &config_.promotions.url},
        {"promotions.key", &config_.promotions.key},
        {"promotions.log_pr", &config_.promotions.log_pr},
        {"promotions.log_error", &config_.promotions.log_error},
        {"adkeys.appid", &config_.adkeys.appid},
        {"adkeys.banner_id", &config_.adkeys.banner_id},
        {"adkeys.interstitial_id", &config_.adkeys.interstitial_id},
        {"adkeys.rewardedVideo_id", &config_.adkeys.rewardedVideo_id},
        {"adkeys.rewardedInterstitial_id", &config_.adkeys.rewardedInterstitial_id},
        {"adkeys.appOpen_id", &config_.adkeys.appOpen_id},
        {"adprovider", &config_.adprovider},
        {"ads.sim.fail", &config_.adsim.fail},
        {"probe.host", &probeHost_},
    };
    std::vector<std::string> unknown;
    for (const auto& [name, value] : settings) {
        if (name == "adkeys.adtoshow") {
            if (value != "interstitial" && value != "banner" && value != "all") {
                unknown.push_back(name + " (not interstitial, banner or all)");
                continue;
            }
            config_.adkeys.adtoshow = value;
        } else if (name == "adkeys.testmode") {
            if (value != "true" && value != "false") {
                unknown.push_back(name + " (not true or false)");
                continue;
            }
            config_.adkeys.testmode = value == "true";
        } else if (name == "ads.sim.initms" || name == "ads.sim.loadms") {
            char* end = nullptr;
            long ms = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || ms < 0 || ms > 600000) {
                unknown.push_back(name + " (not a time of 0 to 600000 ms)");
                continue;
            }
            (name == "ads.sim.initms" ? config_.adsim.initms : config_.adsim.loadms) = static_cast<int>(ms);
        } else if (name == "http.connect_timeout_ms" || name == "http.timeout_ms") {
            char* end = nullptr;
            long ms = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || ms <= 0 || ms > 600000) {
                unknown.push_back(name + " (not a time of 1 to 600000 ms)");
                continue;
            }
            (name == "http.timeout_ms" ? config_.httptimeout : config_.httpconnecttimeout) = static_cast<int>(ms);
        } else if (name == "promotions.logerror") {
            if (value != "T" && value != "F") {
                unknown.push_back(name + " (not T or F)");
                continue;
            }
            config_.promotions.logerror = value;
        } else if (name == "probe.port") {
            char* end = nullptr;
            long p = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || p <= 0 || p > 65535) {
                unknown.push_back(name + " (not a port number)");
                continue;
            }
            probePort_ = static_cast<int>(p);
        } else if (auto it = fields.find(name); it != fields.end()) {
            *it->second = value;
        } else {
            unknown.push_back(name);
        }
    }
    return unknown;
}

void GameConfig::setEnv(const std::string& os) {
    if (os == "Android") adj_ = {-18, 18, 0};
    else if (os == "iOS" || os == "Windows" || os == "macOS") adj_ = {0, 0, 0};
}

void GameConfig::testNetworkConnection(std::function<void(bool)> then) {
    if (!rt_) {
        if (then) then(false);
        return;
    }
    if (probeHost_.empty()) {
        rt_->post([then = std::move(then)] {
            if (then) then(false);
        });
        return;
    }
    auto ticket = std::make_shared<eng::WorkTicket>(rt_->startWork());
    eng::tcpProbeAsync(probeHost_, probePort_, kProbeTimeoutMs, [ticket, then = std::move(then)](bool reachable) {
        ticket->finish([then, reachable] {
            if (then) then(reachable);
        });
    });
}

void GameConfig::whenOnline(const std::string& key, const std::string& offlineMessage, std::function<void()> action) {
    if (!probing_.insert(key).second) return;
    testNetworkConnection([this, key, offlineMessage, action, life = std::weak_ptr<char>(life_)](bool reachable) {
        if (life.expired()) return;
        probing_.erase(key);
        if (reachable && rt_)
            action();
        else
            alert("Notification", offlineMessage, {"OK"});
    });
}

void GameConfig::openOnline(const std::string& address, const std::string& offlineMessage) {
    whenOnline(address, offlineMessage, [this, address] { rt_->links().open(address); });
}

void GameConfig::rateApp(const std::string& offlineMessage) {
    whenOnline("rate", offlineMessage, [this] {
        if (config_.runningasNook == "T")
            rt_->links().openRatingSheet({config_.options.iosAppId, config_.options.nookEan, config_.options.androidStores});
        else
            rt_->links().open(config_.rateurl);
    });
}

void GameConfig::popdot(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj, bool toFront, Action action) {
    if (rt_) kit::popdot(list, obj, toFront, std::move(action));
}

void GameConfig::popdown(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj) {
    if (rt_) kit::popdown(list, obj);
}

void GameConfig::shakeit(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj, bool, int range,
                         double step) {
    if (rt_) kit::shakeit(list, rt_->random(), obj, range, step);
}

void GameConfig::makeButton(const eng::Ref<eng::DisplayObject>& obj, float grow, Action onRelease,
                            std::function<bool()> accepts) {
    if (rt_) kit::makeButton(rt_->input(), obj, grow, std::move(onRelease), std::move(accepts));
}

void GameConfig::modalPlate(const eng::Ref<eng::DisplayObject>& plate) { kit::modalPlate(plate); }

void GameConfig::groupClean(eng::DisplayObject* obj) {
    if (!obj || !obj->isGroup()) return;
    emptyLevel(static_cast<eng::Group&>(*obj), 1);
}

// depth counts the level of g's members below the cleaned group: 1 for its
// own members. Groups met at level 3 are not emptied member by member.
void GameConfig::emptyLevel(eng::Group& g, int depth) {
    while (g.numChildren() > 0) {
        eng::Ref<eng::DisplayObject> member = g.childRef(0);
        if (member->isGroup()) {
            auto& mg = static_cast<eng::Group&>(*member);
            if (depth >= 3) {
                say("grand3x to clean : " + std::to_string(mg.numChildren()));
            } else {
                emptyLevel(mg, depth + 1);
            }
        }
        member->removeSelf();
    }
}

}  // namespace game
