// promotions: the maker's other apps, promoted from a small JSON feed on the
// maker's web server. The module fetches and checks the feed (and its
// picture, kept in the downloads folder apart from every file of the
// player's, and checked off the game's thread before it is taken), builds
// the promotion card the screens show, carries out the
// card's two taps, asks the player to update when the feed announces a newer
// version of this game, and reports taps and feed failures to the maker's
// server. Whether a promotion is ready, a fetch runs or the last one failed
// shows in three flags of the configuration's `promotions` record.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/display.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/runtime.h"
#include "shell/gameconfig.h"

namespace game {

class Promotions {
public:
    Promotions(eng::Runtime& rt, GameConfig& gameconfig, eng::Files* files);
    ~Promotions();
    Promotions(const Promotions&) = delete;
    Promotions& operator=(const Promotions&) = delete;

    // Where the module's console lines go (standard error by default).
    std::function<void(const std::string&)> console;

    // ---- the feed ----

    // Starts one fetch of the feed (and of its picture when the feed shows
    // one) and returns at once; the outcome shows in the flags and the feed
    // held by gameconfig.
    void initiate();
    // What the main screen and the start of play do: unless a fetch runs,
    // the promotion is withdrawn and, when the network can be reached, a new
    // fetch starts. A second call while the probe for the first one runs
    // does nothing, so no two fetches ever overlap.
    void fetchIfIdle();

    // This app's record in the held feed; null when there is none.
    const nlohmann::json* record() const;

    // The checks a record must pass: every field present and not null, its
    // texts texts, its picture a plain file name. "" when it passes, else
    // the name of the first field at fault.
    static std::string recordFault(const nlohmann::json& record);

    // ---- the card ----

    bool showInMainScreen() const;
    bool showInEndlevelChoose() const;

    // How a screen takes a part of the card: it registers its own touch
    // handling on `part` (whose "id" is "promote" or "closepromote") and
    // runs `exec` when a finger that went down on it is lifted on it.
    using Listen = std::function<void(const eng::Ref<eng::DisplayObject>& part, std::function<void()> exec)>;

    // Builds the card into `parent` at (x, y), at scale 0.01 (the screen
    // grows it in), and returns it; null when there is nothing to show.
    eng::Ref<eng::Group> parseObj(const eng::Ref<eng::Group>& parent, float x, float y, const Listen& listen);
    eng::Ref<eng::Group> parseImage(const eng::Ref<eng::Group>& parent, float x, float y, const Listen& listen);

    // ---- the version notice and the logs ----

    // The "New Version Available" alert, when the feed announces a newer
    // version than this one and asks for the notice.
    void versionUpdate();
    // The log of a tap on the card, when the record asks for it.
    void logpr();
    // The log of a failed fetch, while the error log is switched on.
    void logerror(const std::string& code);

    // A version as a number: a JSON number, or a text that is a decimal
    // number and nothing else ("7", "7.0", " 7.5 "; not "7.1b").
    static bool readVersion(const nlohmann::json& value, double& out);

    // Body caps: the feed, the picture, and the (ignored) answer of a log.
    static constexpr std::size_t kFeedBytes = 256 * 1024;
    static constexpr std::size_t kPictureBytes = 2 * 1024 * 1024;
    static constexpr std::size_t kLogAnswerBytes = 64 * 1024;

private:
    void onFeed(const eng::HttpOutcome& got, bool logFailure);
    void fetchPicture(const nlohmann::json& feed, const std::string& image, bool logFailure);
    void succeed(const nlohmann::json& feed);
    void fail(const std::string& code, bool logFailure);
    bool pictureUsable(const std::string& image) const;
    void send(const std::string& address);
    eng::Http& http();
    void tapCard(const nlohmann::json& record);
    void say(const std::string& line) const {
        if (console) console(line);
    }

    eng::Runtime& rt_;
    GameConfig& gameconfig_;
    eng::Files* files_;
    bool probing_ = false;  // the probe for a fetch is under way
    // Watched by answers that come after the module has gone.
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

}  // namespace game
