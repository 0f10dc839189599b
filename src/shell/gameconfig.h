// gameconfig: the module every other module goes to for shared state: the
// configuration record, the font list, the settings store and the shared
// display helpers.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/files.h"
#include "shell/appconfig.h"

namespace game {

class KeySound;

class GameConfig {
public:
    // Where the module's console lines go (standard error by default, so
    // they never mix with the driver's output).
    std::function<void(const std::string&)> console;

    // files may be null for display-only uses (the stores then do nothing).
    explicit GameConfig(eng::Files* files = nullptr);

    // The sound manager whose volumes follow the stored switches.
    void setKeySound(KeySound* keysound) { keysound_ = keysound; }

    AppConfig& getAppConfig() { return config_; }
    const AppConfig& getAppConfig() const { return config_; }

    // The three lettering styles, by position: 1 large lettering, 2 ordinary
    // text, 3 small print.
    std::vector<std::string> getfont() const { return {"Rockwell", "Architects Daughter", "Gill Sans MT Condensed"}; }

    // ---- settings store (settings.json) ----

    // The stored switches, copying the shipped default in first when there is
    // no documents copy. A copy that cannot be read as the three switches is
    // kept as settings.json.bad and the shipped default takes its place.
    nlohmann::ordered_json loadSettings();
    // Loads the switches into the configuration and applies them to the volumes.
    nlohmann::ordered_json openSettings();
    // Writes the record as loaded, with the three switches from the
    // configuration. A failed write leaves the old file as it was.
    bool saveSettings();

    // Copies a file from the resource folder into the documents folder.
    bool CopyToDocuments(const std::string& name);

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
    void say(const std::string& line) const {
        if (console) console(line);
    }

    eng::Files* files_;
    KeySound* keysound_ = nullptr;
    AppConfig config_;
    nlohmann::ordered_json settings_ = nlohmann::ordered_json::object();
};

}  // namespace game
