// gameconfig: the module every other module goes to for shared state: the
// configuration record, the font list, the settings store and the group
// cleaner. The UI kit is a module of its own (shell/uikit.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/alert.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "shell/appconfig.h"
#include "shell/settings_table.h"

namespace game {

class GameConfig {
public:
    // Where the module's console lines go (standard error by default, so
    // they never mix with the driver's output).
    std::function<void(const std::string&)> console;

    // Either may be null where a test needs only part of the module: without
    // files the stores do nothing, without a runtime nothing animates.
    explicit GameConfig(eng::Files* files = nullptr, eng::Runtime* rt = nullptr);

    // Runs when the stored switches have been loaded into the configuration
    // (the sound manager applies them to its volumes).
    std::function<void()> onSwitchesLoaded;

    AppConfig& getAppConfig() { return config_; }
    const AppConfig& getAppConfig() const { return config_; }

    // The network addresses (the probe's host, the promotion server, the
    // two logs) start empty, and with no probe host the game is offline: no
    // name is looked up and nothing connects. The window and the page a
    // player plays take the build's addresses through this, before the
    // settings; a headless run, a test or a tool has only those its
    // settings name.
    void useBuildAddresses();

    // Applies --setting NAME=VALUE overrides of the build's settings;
    // returns the names it does not know, and the refused values with why.
    // An address given empty is unset.
    std::vector<std::string> applySettings(const std::map<std::string, std::string>& settings);
    // The settings the module goes by: the game's, or a test's own table.
    // The table must outlive the module.
    void useSettingsTable(const SettingsTable& table) { settingsTable_ = &table; }
    const SettingsTable& settingsTable() const { return *settingsTable_; }

    // The main screen's top-row offsets for the platform the game runs on.
    void setEnv(const std::string& operatingSystem);
    // The name of the system the game runs on ("Linux", "Android" ...), as
    // the platform layer tells it at start.
    void setOperatingSystem(std::string name) { operatingSystem_ = std::move(name); }
    const std::string& operatingSystem() const { return operatingSystem_; }
    LayoutAdjust& getAdj() { return adj_; }

    // The promotion feed last fetched (an empty object until one is).
    void assignPromotion(const nlohmann::json& feed) { promotion_ = feed; }
    const nlohmann::json& returnPromotion() const { return promotion_; }

    // Whether the network can be reached: a connection to the probe host,
    // given up after 2.5 s. The probe runs off the event thread; `then` gets
    // the answer on the event thread, frames going on meanwhile. Callers
    // whose screen may go before the answer guard `then`. Without a probe
    // host the answer is no, at the start of the next frame as any answer,
    // with no lookup, no connection and no thread.
    void testNetworkConnection(std::function<void(bool reachable)> then);
    static constexpr int kProbeTimeoutMs = 2500;

    // A link the player tapped (a web or store page): opened once the probe
    // says the network can be reached; otherwise the alert "Notification"
    // with `offlineMessage` and one button "OK". A second tap on the same
    // link while its probe runs does nothing.
    void openOnline(const std::string& address, const std::string& offlineMessage);
    // Runs `action` once the probe says the network can be reached, else the
    // "Notification" alert; a second ask under the same key while its probe
    // runs does nothing.
    void whenOnline(const std::string& key, const std::string& offlineMessage, std::function<void()> action);
    // The rating link (about panel, options menu, a won level): once the
    // network answers, the platform's rate-this-app sheet with `options` in
    // the nook build, the game's store page `rateurl` otherwise; offline the
    // same alert as a link's.
    void rateApp(const std::string& offlineMessage);

    // The three lettering styles, by position: 1 large lettering, 2 ordinary
    // text, 3 small print.
    std::vector<std::string> getfont() const { return {"Rockwell", "Architects Daughter", "Gill Sans MT Condensed"}; }

    // ---- alerts ----

    // The alerts the game shows its messages in (the app's; null in tests
    // that need none).
    void setAlerts(eng::Alerts* alerts) { alerts_ = alerts; }
    // Shows a message with one or two buttons above everything; onAnswer
    // gets the button pressed. Without alerts nothing shows and nothing
    // calls back.
    void alert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
               eng::AlertAnswer onAnswer = nullptr) {
        if (alerts_) alerts_->show(title, message, std::move(buttons), std::move(onAnswer));
    }

    // ---- settings store (settings.json) ----

    // The stored switches, copying the shipped default in first when there is
    // no documents copy. A copy that cannot be read as the three switches is
    // kept under a name no earlier one holds (settings.json.bad, .bad.1 ...)
    // and the shipped default takes its place; when it cannot be kept, the
    // shipped switches are used and the file is left alone, by saves too.
    nlohmann::ordered_json loadSettings();
    // Loads the switches into the configuration and applies them to the volumes.
    nlohmann::ordered_json openSettings();
    // Writes the record as loaded, with the three switches from the
    // configuration. A failed write leaves the old file as it was.
    bool saveSettings();

    // ---- progress store (levels.json) ----

    // How many levels the level table has (the app tells, once it is read).
    void setLevelCount(int count) { levelCount_ = count; }
    // The progress table, mode id > level id > {score, unlocked "T"/"F"},
    // read afresh; see progress.cpp for what a damaged file leads to.
    nlohmann::json openLevelMenuStats();
    // The same, kept as the current copy.
    nlohmann::json getGamelevels();
    const nlohmann::json& currentGamelevels() const { return gamelevels_; }
    // The level after `level`, when the level table has one.
    std::optional<int> HasNextLevel(int level) const;
    std::optional<int> HasNextLevel(const std::string& level) const;
    // Records a won level: a better (or first) score is kept and the next
    // level of the mode unlocked. True when the score became the level's
    // best.
    bool UpdateLevelCompletion(const std::string& mode, int level, double score);
    // One level's standing as a table says it: a missing entry is locked with
    // score 0, a score that is not a number is 0, level 1 is always open.
    struct LevelStanding {
        double score = 0;
        bool unlocked = false;
    };
    static LevelStanding standing(const nlohmann::json& table, const std::string& mode, int level);

    // Copies a file from the resource folder into the documents folder.
    bool CopyToDocuments(const std::string& name);
    // Puts a documents file that cannot be used aside under the first free
    // name of NAME.bad, NAME.bad.1 ... NAME.bad.99, so that no earlier kept
    // copy is ever replaced. Returns the name taken, or "" with why in `reason`.
    std::string putAside(const std::string& name, std::string& reason);
    static constexpr int kKeptCopies = 100;

    // ---- display helpers ----

    // Empties a display group in place: members are removed from the front
    // until none is left, each member group emptied the same way, down to
    // the third level below the group, where a group still found is removed
    // whole after a console line with its member count. A missing object or
    // one that is not a group is left alone; the group itself stays.
    void groupClean(eng::DisplayObject* group);
    template <class T>
    void groupClean(const eng::Ref<T>& group) {
        groupClean(static_cast<eng::DisplayObject*>(group.get()));
    }

private:
    void emptyLevel(eng::Group& g, int depth);
    nlohmann::json startingProgress() const;
    nlohmann::json shippedProgress(bool* good = nullptr);
    // The progress table the game goes by, and whether it is levels.json as
    // the player's file holds it (the only kind kept as the backup).
    struct HeldProgress {
        nlohmann::json table;
        bool fromPlayersFile = false;
    };
    // What a documents file gave: its table when it is one, else why not.
    struct FoundTable {
        std::optional<nlohmann::json> table;
        eng::Files::Kind kind = eng::Files::Kind::Missing;
        std::string problem;
    };
    static FoundTable findTable(const eng::Files& files, const char* name);
    HeldProgress readProgress();
    HeldProgress recoverProgress(const FoundTable& main, FoundTable backup);
    HeldProgress firstProgress();
    void storeProgress(const nlohmann::json& table, const nlohmann::json* replaced);
    void say(const std::string& line) const {
        if (console) console(line);
    }

    eng::Files* files_;
    eng::Runtime* rt_;
    eng::Alerts* alerts_ = nullptr;
    std::set<std::string> probing_;  // links whose probe is under way
    // Watched by probe answers, which come a frame or more after the ask.
    std::shared_ptr<char> life_ = std::make_shared<char>();
    const SettingsTable* settingsTable_ = &gameSettings();
    AppConfig config_;
    LayoutAdjust adj_;
    nlohmann::json promotion_ = nlohmann::json::object();
    nlohmann::ordered_json settings_ = nlohmann::ordered_json::object();
    // The documents copy could not be used nor put aside: this run leaves it
    // as it is, saves included.
    bool settingsLeftAlone_ = false;
    int levelCount_ = 60;
    std::string operatingSystem_;
    nlohmann::json gamelevels_ = nlohmann::json::object();
    // Progress a write could not store (or a file that could not be put
    // aside): what the game reads until a write succeeds.
    std::optional<nlohmann::json> unsavedProgress_;
    bool progressLeftAlone_ = false;
};

}  // namespace game
