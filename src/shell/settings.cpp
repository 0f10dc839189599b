// The settings store: the player's three sound switches in settings.json.
#include "engine/files.h"
#include "shell/gameconfig.h"

namespace game {

namespace {

constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kBackupFile = "settings.json.bad";
const char* const kSwitches[] = {"soundstate", "musicstate", "bannerstate"};

// What is wrong with a decoded settings text, or "" when it is sound.
std::string problemWith(const std::optional<std::string>& text, nlohmann::ordered_json& out) {
    if (!text) return "it cannot be read";
    out = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (out.is_discarded()) return "it is not valid JSON";
    if (!out.is_object()) return "it is not a JSON object";
    for (const char* key : kSwitches)
        if (!out.contains(key) || !out[key].is_string()) return std::string("it has no switch \"") + key + "\"";
    return "";
}

}  // namespace

bool GameConfig::CopyToDocuments(const std::string& name) {
    if (!files_) return false;
    auto content = files_->readText(eng::Folder::Resources, name);
    if (!content) {
        say("cannot copy " + name + ": it is missing from the resource folder");
        return false;
    }
    if (!files_->writeText(name, *content)) {
        say("cannot copy " + name + " into the documents folder");
        return false;
    }
    return true;
}

nlohmann::ordered_json GameConfig::loadSettings() {
    nlohmann::ordered_json fallback = {{"soundstate", "on"}, {"musicstate", "on"}, {"bannerstate", "on"}};
    if (!files_) return fallback;
    if (!files_->exists(eng::Folder::Documents, kSettingsFile)) CopyToDocuments(kSettingsFile);
    nlohmann::ordered_json record;
    std::string problem = problemWith(files_->readText(eng::Folder::Documents, kSettingsFile), record);
    if (problem.empty()) return record;

    // Keep the player's file for whoever wants to look at it, and start again
    // from what the game ships with.
    if (files_->exists(eng::Folder::Documents, kSettingsFile)) {
        files_->rename(kSettingsFile, kBackupFile);
        say(std::string(kSettingsFile) + " could not be used (" + problem + "); it was kept as " + kBackupFile +
            " and the default switches are used");
        CopyToDocuments(kSettingsFile);
    }
    nlohmann::ordered_json shipped;
    if (problemWith(files_->readText(eng::Folder::Documents, kSettingsFile), shipped).empty()) return shipped;
    return fallback;
}

nlohmann::ordered_json GameConfig::openSettings() {
    settings_ = loadSettings();
    config_.soundstate = settings_["soundstate"].get<std::string>();
    config_.musicstate = settings_["musicstate"].get<std::string>();
    config_.bannerstate = settings_["bannerstate"].get<std::string>();
    if (onSwitchesLoaded) onSwitchesLoaded();
    return settings_;
}

bool GameConfig::saveSettings() {
    if (!settings_.is_object()) settings_ = nlohmann::ordered_json::object();
    settings_["soundstate"] = config_.soundstate;
    settings_["musicstate"] = config_.musicstate;
    settings_["bannerstate"] = config_.bannerstate;
    if (!files_) return false;
    if (!files_->writeText(kSettingsFile, settings_.dump())) {
        say(std::string("cannot save ") + kSettingsFile + "; the switches hold until the game is closed");
        return false;
    }
    return true;
}

}  // namespace game
