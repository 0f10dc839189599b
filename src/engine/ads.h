// The ad network client: what a game needs of an ad network, whichever
// network it is. The client is initialised once with a listener; it then
// loads ads of a kind ("banner", "interstitial" ...) for a unit identifier,
// says whether one is loaded, shows it and hides the banner. What happens
// comes back to the listener as events, always on the event thread and never
// inside the call that caused them.
#pragma once

#include <functional>
#include <string>

namespace eng {

struct AdEvent {
    // "init" (the client is ready), "loaded", "closed" (the player dismissed
    // a full-screen ad), "clicked", "failed".
    std::string phase;
    // The ad kind the event is about; "" for "init".
    std::string type;
};

using AdListener = std::function<void(const AdEvent&)>;

class AdClient {
public:
    virtual ~AdClient() = default;
    virtual void init(AdListener listener, const std::string& appId, bool testMode) = 0;
    virtual void load(const std::string& type, const std::string& unitId) = 0;
    virtual bool isLoaded(const std::string& type) const = 0;
    virtual void show(const std::string& type) = 0;
    virtual void hide() = 0;  // the banner
    // Whether a full-screen ad covers the game now.
    virtual bool covering() const = 0;
};

}  // namespace eng
