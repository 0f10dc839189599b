// The settings store: the player's three sound switches in settings.json
// (the stored rows of the settings table, settings_table.cpp).
//
// A documents copy that cannot be used (damaged, cut short, over its caps,
// missing a switch) is never thrown away: it is put aside under a name no
// earlier copy holds, settings.json.bad, then settings.json.bad.1 up to
// settings.json.bad.99, and the shipped default takes its place. When it
// cannot be put aside (the documents folder is read-only, or all those names
// are taken) the game plays on the shipped switches in memory and leaves the
// player's file exactly as it found it, saves included, until it closes.
#include "engine/files.h"
#include "shell/gameconfig.h"
#include "shell/jsonfile.h"

namespace game {

namespace {

using nlohmann::ordered_json;

constexpr const char* kSettingsFile = "settings.json";

// A settings file read as the three switches: `problem` says what is wrong
// with it, empty when the record is sound.
struct SwitchesRead {
    ordered_json record;
    JsonProblem read = JsonProblem::None;
    std::string problem;
};

SwitchesRead readSwitches(const SettingsTable& table, const eng::Files& files, eng::Folder folder) {
    JsonRead<ordered_json> got = readJsonFile<ordered_json>(files, folder, kSettingsFile, kSettingsCaps);
    SwitchesRead out;
    out.read = got.problem;
    if (!got.ok()) {
        out.problem = got.error;
        return out;
    }
    out.problem = storedProblem(table, got.value);
    if (!out.problem.empty()) return out;
    out.record = std::move(got.value);
    return out;
}

}  // namespace

std::string GameConfig::putAside(const std::string& name, std::string& reason) {
    auto keptName = [&](int n) { return name + ".bad" + (n == 0 ? "" : "." + std::to_string(n)); };
    reason = "every name from " + keptName(0) + " to " + keptName(kKeptCopies - 1) + " is taken";
    if (!files_) return "";
    for (int n = 0; n < kKeptCopies; ++n) {
        std::string why;
        eng::Files::RenameOutcome done = files_->renameIfFree(name, keptName(n), &why);
        if (done == eng::Files::RenameOutcome::Renamed) return keptName(n);
        if (done == eng::Files::RenameOutcome::Failed) {
            reason = why;
            return "";
        }
    }
    return "";
}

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

ordered_json GameConfig::loadSettings() {
    settingsLeftAlone_ = false;
    const ordered_json allOn = storedDefaults(*settingsTable_);
    if (!files_) return allOn;
    if (!files_->exists(eng::Folder::Documents, kSettingsFile)) CopyToDocuments(kSettingsFile);
    SwitchesRead stored = readSwitches(*settingsTable_, *files_, eng::Folder::Documents);
    if (stored.problem.empty()) return std::move(stored.record);

    // The shipped switches, or all on when the shipped file is no better.
    SwitchesRead shipped = readSwitches(*settingsTable_, *files_, eng::Folder::Resources);
    if (!shipped.problem.empty() && shipped.read != JsonProblem::Missing)
        say(std::string("the shipped ") + kSettingsFile + " cannot be used (" + shipped.problem +
            "); all sound switches are on");
    ordered_json defaults = shipped.problem.empty() ? std::move(shipped.record) : allOn;

    // Nothing to put aside: the copy from the resource folder failed (and
    // said so), or something other than a file has the name.
    if (!files_->exists(eng::Folder::Documents, kSettingsFile)) return defaults;

    std::string reason, kept = putAside(kSettingsFile, reason);
    if (kept.empty()) {
        settingsLeftAlone_ = true;
        say(std::string(kSettingsFile) + " could not be used (" + stored.problem + ") and could not be put aside (" +
            reason + "); it is left as it is, and the default switches hold until the game is closed");
        return defaults;
    }
    say(std::string(kSettingsFile) + " could not be used (" + stored.problem + "); it was kept as " + kept +
        " and the default switches are used");
    // Only a shipped file that reads well is copied in; a broken one would
    // be put aside again at every start.
    if (shipped.problem.empty()) CopyToDocuments(kSettingsFile);
    return defaults;
}

ordered_json GameConfig::openSettings() {
    settings_ = loadSettings();
    readStored(*settingsTable_, settings_, config_);
    if (onSwitchesLoaded) onSwitchesLoaded();
    return settings_;
}

bool GameConfig::saveSettings() {
    if (!settings_.is_object()) settings_ = ordered_json::object();
    writeStored(*settingsTable_, config_, settings_);
    if (!files_) return false;
    if (settingsLeftAlone_) {
        say(std::string(kSettingsFile) + " is left as it was found, since it could not be put aside; the switches hold "
                                         "until the game is closed");
        return false;
    }
    if (!files_->writeText(kSettingsFile, settings_.dump())) {
        say(std::string("cannot save ") + kSettingsFile + "; the switches hold until the game is closed");
        return false;
    }
    return true;
}

}  // namespace game
