// The table of the game's settings: each by its name, with its kind of
// value, its default, where it comes from, and how its text is read (from
// --setting NAME=VALUE, or from settings.json) and written (to settings.json
// and the driver's state). A new setting is a field of AppConfig and a row
// of gameSettings() in settings_table.cpp; the command line, the settings
// store and the driver's state take it from there.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/appconfig.h"

namespace game {

// Where a setting's value comes from.
enum class SettingSource {
    // Its default at every launch; --setting NAME=VALUE overrides it.
    Launch,
    // A network address: empty at launch, so that a headless run, a test or
    // a tool reaches nothing it was not pointed at; the window and the page
    // a player opens take the build's address (GameConfig::useBuildAddresses).
    // --setting NAME=VALUE overrides it; an empty value unsets it.
    BuildAddress,
    // The player's, kept in settings.json under its name; no --setting.
    SettingsFile,
};

struct Setting {
    std::string name;  // the --setting NAME, or the key in settings.json
    SettingSource source = SettingSource::Launch;
    // A settings.json without it cannot be used (it is put aside). A stored
    // setting added after players have their files should not be: a file
    // without it then reads as the default.
    bool required = false;
    // Puts the launch default in place.
    std::function<void(AppConfig&)> reset;
    // Takes a text as the value; "" when taken, else why not ("not T or F"),
    // the field unchanged.
    std::function<std::string(AppConfig&, const std::string&)> read;
    // The value as stored and shown.
    std::function<std::string(const AppConfig&)> text;
    // BuildAddress only: puts the build's address in place.
    std::function<void(AppConfig&)> useBuild;
};

using SettingsTable = std::vector<Setting>;

// Every setting of the game.
const SettingsTable& gameSettings();

// Builders of the rows, by kind of value. `field` gives the setting's place
// in the configuration.
template <class T>
using FieldOf = std::function<T&(AppConfig&)>;
// Any text.
Setting textSetting(std::string name, FieldOf<std::string> field, std::string fallback);
// A network address (SettingSource::BuildAddress): empty, or `build`.
Setting addressSetting(std::string name, FieldOf<std::string> field, std::string build);
// One of the texts of `choices`.
Setting choiceSetting(std::string name, FieldOf<std::string> field, std::string fallback,
                      std::vector<std::string> choices);
// "true" or "false".
Setting trueFalseSetting(std::string name, FieldOf<bool> field, bool fallback);
// A stored flag: "T" or "F".
Setting flagSetting(std::string name, FieldOf<bool> field, bool fallback);
// A whole number from `low` to `high`; `what` names it in the refusal
// ("a time of 0 to 600000 ms", "a port number").
Setting numberSetting(std::string name, FieldOf<int> field, int fallback, int low, int high, std::string what);
// A player's switch kept in settings.json; any stored text is taken (see Switch).
Setting storedSwitch(std::string name, FieldOf<Switch> field, Switch fallback, bool required);

// Every setting of `table` at its launch default.
void resetSettings(const SettingsTable& table, AppConfig& config);
// The window's and the page's addresses: the build's.
void useBuildAddresses(const SettingsTable& table, AppConfig& config);
// Applies --setting NAME=VALUE overrides; returns the names it does not
// take, in the order given, each refused value with why ("probe.port (not a
// port number)"). Stored settings are not --settings.
std::vector<std::string> applyOverrides(const SettingsTable& table, AppConfig& config,
                                        const std::map<std::string, std::string>& overrides);

// settings.json: what keeps `record` from being the stored settings ("" when
// nothing does); its settings read into `config` (those it lacks at their
// defaults); the stored settings written into `record`, its other keys left
// in their places; and the record of the defaults.
std::string storedProblem(const SettingsTable& table, const nlohmann::ordered_json& record);
void readStored(const SettingsTable& table, const nlohmann::ordered_json& record, AppConfig& config);
void writeStored(const SettingsTable& table, const AppConfig& config, nlohmann::ordered_json& record);
nlohmann::ordered_json storedDefaults(const SettingsTable& table);

}  // namespace game
