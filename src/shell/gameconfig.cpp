/*
 * Passes settings to the settings table, holds links back until a network probe answers, and
 * empties display groups. Link and rating taps go through whenOnline, which asks
 * testNetworkConnection and then runs the action or shows the offline alert. Keys awaiting an
 * answer sit in probing_, and life_ tells a late answer whether the module still exists.
 */
#include "shell/gameconfig.h"

#include <cstdio>
#include <cstdlib>

#include "engine/net.h"

namespace game {

GameConfig::GameConfig(eng::Files* files, eng::Runtime* rt) : files_(files), rt_(rt) {
    console = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void GameConfig::useBuildAddresses() { game::useBuildAddresses(*settingsTable_, config_); }

std::vector<std::string> GameConfig::applySettings(const std::map<std::string, std::string>& settings) {
    return applyOverrides(*settingsTable_, config_, settings);
}

void GameConfig::setEnv(const std::string& os) {
    // Order is menu_x, dot_x, menu_y: Android moves the menu by -18 and the dot by 18. Any other
    // name, such as "Linux", leaves the offsets as they were.
    if (os == "Android") adj_ = {-18, 18, 0};
    else if (os == "iOS" || os == "Windows" || os == "macOS") adj_ = {0, 0, 0};
}

void GameConfig::testNetworkConnection(std::function<void(bool)> then) {
    // Without a runtime there is no frame to wait for, so `then` runs before this call returns.
    if (!rt_) {
        if (then) then(false);
        return;
    }
    if (config_.probe.host.empty()) {
        rt_->post([then = std::move(then)] {
            if (then) then(false);
        });
        return;
    }
    auto ticket = std::make_shared<eng::WorkTicket>(rt_->startWork());
    eng::tcpProbeAsync(config_.probe.host, config_.probe.port, kProbeTimeoutMs, [ticket, then = std::move(then)](bool reachable) {
        ticket->finish([then, reachable] {
            if (then) then(reachable);
        });
    });
}

void GameConfig::whenOnline(const std::string& key, const std::string& offlineMessage, std::function<void()> action) {
    // The key goes in before the probe is asked, because an answer given within the call must find
    // it to erase.
    if (!probing_.insert(key).second) return;
    testNetworkConnection([this, key, offlineMessage, action, life = std::weak_ptr<char>(life_)](bool reachable) {
        // This check comes before any member is touched, since `this` may be gone by now.
        if (life.expired()) return;
        // Erased before the action or alert runs, so the same key can be asked again from there.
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
    // One fixed key means rating taps from different places share a single probe.
    whenOnline("rate", offlineMessage, [this] {
        if (config_.runningasNook)
            rt_->links().openRatingSheet({config_.options.iosAppId, config_.options.nookEan, config_.options.androidStores});
        else
            rt_->links().open(config_.rateurl);
    });
}

void GameConfig::groupClean(eng::DisplayObject* obj) {
    if (!obj || !obj->isGroup()) return;
    emptyLevel(static_cast<eng::Group&>(*obj), 1);
}

// depth counts the level of g's members below the cleaned group: 1 for its
// own members. Groups met at level 3 are not emptied member by member.
void GameConfig::emptyLevel(eng::Group& g, int depth) {
    while (g.numChildren() > 0) {
        // The reference keeps the member alive while it is emptied and removed.
        eng::Ref<eng::DisplayObject> member = g.childRef(0);
        if (member->isGroup()) {
            auto& mg = static_cast<eng::Group&>(*member);
            if (depth >= 3) {
                say("grand3x to clean : " + std::to_string(mg.numChildren()));
            } else {
                emptyLevel(mg, depth + 1);
            }
        }
        // Removal shortens the group, so index 0 is the next member and the loop ends.
        member->removeSelf();
    }
}

}  // namespace game
