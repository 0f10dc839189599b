// The progress store: for each mode, each level's best score and whether it
// can be started, in levels.json of the documents folder, copied from the
// shipped default on first use. The player's progress is what they care
// about most, so:
// - every write is atomic, and the good copy it replaces is kept first as
//   levels.json.bak;
// - a documents copy that cannot be decoded, or is not the shape of the
//   table, is put aside (levels.json.bad, .bad.1 ...) with one console line,
//   and levels.json.bak takes its place if it is good, else the shipped
//   default; play goes on;
// - a missing mode or level reads as locked with score 0, a score that is
//   not a number as 0, and level 1 of every mode is always playable;
// - a write that fails is a console line: the progress stays in memory, is
//   what the game reads from then on, and the next write tries again.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shell/gameconfig.h"
#include "shell/jsonfile.h"

namespace game {

namespace {

using nlohmann::json;

constexpr const char* kProgressFile = "levels.json";
constexpr const char* kProgressBackup = "levels.json.bak";
constexpr int kModes = 5;

// What keeps a decoded text from being the progress table; "" when it is one.
std::string shapeProblem(const json& table) {
    if (!table.is_object()) return "it is not a table of modes";
    for (const auto& [mode, levels] : table.items()) {
        if (!levels.is_object()) return "mode \"" + cutText(mode, 16) + "\" is not a table of levels";
        for (const auto& [level, entry] : levels.items())
            if (!entry.is_object()) return "level \"" + cutText(level, 16) + "\" of mode \"" + cutText(mode, 16) + "\" is not an entry";
    }
    return "";
}

std::string levelKey(int level) { return std::to_string(level); }

}  // namespace

// The table a fresh player starts from, should even the shipped one fail.
json GameConfig::startingProgress() const {
    json table = json::object();
    int levels = std::max(levelCount_, 1);
    for (int m = 1; m <= kModes; ++m)
        for (int n = 1; n <= std::max(levels, 60); ++n)
            table[std::to_string(m)][levelKey(n)] = {{"score", 0}, {"unlocked", n == 1 ? "T" : "F"}};
    return table;
}

GameConfig::LevelStanding GameConfig::standing(const json& table, const std::string& mode, int level) {
    LevelStanding s;
    s.unlocked = level == 1;
    if (!table.is_object() || !table.contains(mode) || !table[mode].is_object()) return s;
    const json& levels = table[mode];
    auto it = levels.find(levelKey(level));
    if (it == levels.end() || !it->is_object()) return s;
    if (auto score = it->find("score"); score != it->end() && score->is_number()) s.score = score->get<double>();
    if (auto unlocked = it->find("unlocked"); unlocked != it->end() && *unlocked == "T") s.unlocked = true;
    return s;
}

json GameConfig::openLevelMenuStats() {
    if (unsavedProgress_) return *unsavedProgress_;
    if (!files_) return startingProgress();
    if (!files_->exists(eng::Folder::Documents, kProgressFile) && !CopyToDocuments(kProgressFile))
        return startingProgress();

    auto read = [&](const char* name, std::string& problem) -> std::optional<json> {
        JsonRead<json> got = readJsonFile<json>(*files_, eng::Folder::Documents, name, kProgressCaps);
        problem = got.ok() ? shapeProblem(got.value) : got.error;
        if (!problem.empty()) return std::nullopt;
        return std::move(got.value);
    };
    std::string problem;
    if (auto table = read(kProgressFile, problem)) return std::move(*table);

    std::string reason, kept = putAside(kProgressFile, reason);
    std::string backupProblem;
    std::optional<json> backup = read(kProgressBackup, backupProblem);
    const char* source = backup ? kProgressBackup : "the shipped default";
    if (kept.empty()) {
        // The player's file cannot be moved out of the way: nothing writes
        // over it; the game plays on a copy in memory.
        say(std::string(kProgressFile) + " could not be used (" + problem + ") and could not be put aside (" + reason +
            "); it is left as it is and the progress of " + source + " is kept in memory");
        unsavedProgress_ = backup ? std::move(*backup) : shippedProgress();
        progressLeftAlone_ = true;
        return *unsavedProgress_;
    }
    say(std::string(kProgressFile) + " could not be used (" + problem + "); it was kept as " + kept +
        " and the progress of " + source + " is used");
    json table = backup ? std::move(*backup) : shippedProgress();
    storeProgress(table, nullptr);
    return table;
}

// The shipped default as read from the resource folder, or the starting
// table when it is missing or broken.
json GameConfig::shippedProgress() {
    JsonRead<json> got = readJsonFile<json>(*files_, eng::Folder::Resources, kProgressFile, kProgressCaps);
    if (got.ok() && shapeProblem(got.value).empty()) return std::move(got.value);
    say(std::string("the shipped ") + kProgressFile + " cannot be used (" +
        (got.ok() ? shapeProblem(got.value) : got.error) + "); every mode starts at level 1");
    return startingProgress();
}

json GameConfig::getGamelevels() {
    gamelevels_ = openLevelMenuStats();
    return gamelevels_;
}

std::optional<int> GameConfig::HasNextLevel(int level) const {
    if (level < 0 || level >= levelCount_) return std::nullopt;
    return level + 1;
}

std::optional<int> GameConfig::HasNextLevel(const std::string& level) const {
    char* end = nullptr;
    long n = std::strtol(level.c_str(), &end, 10);
    if (level.empty() || *end != '\0' || n < 0 || n > 1000000) return std::nullopt;
    return HasNextLevel(static_cast<int>(n));
}

json GameConfig::UpdateLevelCompletion(const std::string& mode, int level, double score) {
    json result = {{"hiscore", "F"}};
    json before = openLevelMenuStats();
    json table = before;
    std::string n = levelKey(level);
    bool changed = false;

    LevelStanding now = standing(table, mode, level);
    if (now.score < score || now.score == 0) {
        if (!table[mode][n].is_object()) table[mode][n] = {{"unlocked", "T"}};
        // Whole scores are stored as whole numbers (12000, not 12000.0).
        if (score == std::floor(score) && std::fabs(score) < 9e15)
            table[mode][n]["score"] = static_cast<int64_t>(score);
        else
            table[mode][n]["score"] = score;
        result["hiscore"] = "T";
        changed = true;
    }
    if (auto next = HasNextLevel(level)) {
        std::string nk = levelKey(*next);
        if (!standing(table, mode, *next).unlocked) {
            if (!table[mode][nk].is_object()) table[mode][nk] = {{"score", 0}};
            table[mode][nk]["unlocked"] = "T";
            changed = true;
        }
    }
    if (changed) storeProgress(table, &before);
    return result;
}

// Writes the table: the good copy it replaces goes to levels.json.bak first.
// A failed write keeps the table in memory for the game to read and for the
// next write to try again.
void GameConfig::storeProgress(const json& table, const json* replaced) {
    if (!files_ || progressLeftAlone_) {
        unsavedProgress_ = table;
        return;
    }
    if (replaced && !unsavedProgress_ && !files_->writeText(kProgressBackup, replaced->dump()))
        say(std::string("cannot keep the previous progress as ") + kProgressBackup);
    if (files_->writeText(kProgressFile, table.dump())) {
        unsavedProgress_.reset();
        return;
    }
    say(std::string("cannot save ") + kProgressFile + "; the progress is kept until the next save");
    unsavedProgress_ = table;
}

}  // namespace game
