// The progress store: for each mode, each level's best score and whether it
// can be started, in levels.json of the documents folder, copied from the
// shipped default on a first start (neither levels.json nor its backup
// there). The player's progress is what they care about most, so:
// - every write is atomic, and the player's table it replaces is kept first
//   as levels.json.bak. Only a table read from levels.json is ever kept, and
//   only one with progress in it: a shipped or starting table never becomes
//   the backup, nor replaces one;
// - when levels.json cannot be used, whatever is in its place (nothing, a
//   folder, a named pipe, a link, a file that cannot be read, is not JSON or
//   is not the shape of the table), levels.json.bak takes its place if it is
//   good, else the shipped default, with one console line; play goes on. A
//   thing in the way is first put aside (levels.json.bad, .bad.1 ...), never
//   written over, and only a plain file is ever opened, never through a
//   link. So a save killed at any step, or one that found the disk full,
//   leaves either the last whole levels.json or the backup to start from;
// - a missing mode or level reads as locked with score 0, a score that is
//   not a number as 0, and level 1 of every mode is always playable;
// - a write that fails is a console line: the progress stays in memory, is
//   what the game reads from then on, and the next write tries again.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shell/gameconfig.h"
#include "shell/jsonfile.h"
#include "shell/modes.h"
#include "shell/stored_values.h"

namespace game {

namespace {

using nlohmann::json;

constexpr const char* kProgressFile = "levels.json";
constexpr const char* kProgressBackup = "levels.json.bak";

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

// Why a thing that is not a plain file cannot be the progress table.
std::string kindProblem(eng::Files::Kind kind) {
    switch (kind) {
    case eng::Files::Kind::Missing:
        return "it is missing";
    case eng::Files::Kind::Folder:
        return "it is a folder, not a file";
    case eng::Files::Kind::Link:
        return "it is a link, and the game keeps its progress in a plain file";
    case eng::Files::Kind::Pipe:
        return "it is a named pipe, not a file";
    case eng::Files::Kind::Other:
        return "it is a device or a socket, not a file";
    case eng::Files::Kind::Unknown:
        return "it cannot be looked at";
    case eng::Files::Kind::File:
        break;
    }
    return "";
}

// Whether a table holds anything a fresh player has not: a score, or an
// open level past the first. The shipped and starting tables hold none.
bool holdsProgress(const json& table) {
    for (const auto& [mode, levels] : table.items()) {
        if (!levels.is_object()) continue;
        for (const auto& [level, entry] : levels.items()) {
            if (!entry.is_object()) continue;
            auto score = entry.find("score");
            if (score != entry.end() && score->is_number() && score->get<double>() != 0) return true;
            auto unlocked = entry.find("unlocked");
            if (unlocked != entry.end() && flagIsSet(*unlocked) && level != levelKey(1)) return true;
        }
    }
    return false;
}

}  // namespace

// A progress table from a documents file, its type looked at first: only a
// plain file is opened, never through a link.
GameConfig::FoundTable GameConfig::findTable(const eng::Files& files, const char* name) {
    FoundTable found;
    found.kind = files.kindOf(eng::Folder::Documents, name);
    if (found.kind != eng::Files::Kind::File) {
        found.problem = kindProblem(found.kind);
        return found;
    }
    JsonRead<json> got = readJsonFile<json>(files, eng::Folder::Documents, name, kProgressCaps);
    found.problem = got.ok() ? shapeProblem(got.value) : got.error;
    if (found.problem.empty()) found.table = std::move(got.value);
    return found;
}

// The table a fresh player starts from, should even the shipped one fail.
json GameConfig::startingProgress() const {
    json table = json::object();
    int levels = std::max(levelCount_, 1);
    for (const ModeRow& mode : modeTable())
        for (int n = 1; n <= std::max(levels, 60); ++n)
            table[mode.code][levelKey(n)] = {{"score", 0}, {"unlocked", flagText(n == 1)}};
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
    if (auto unlocked = it->find("unlocked"); unlocked != it->end() && flagIsSet(*unlocked)) s.unlocked = true;
    return s;
}

json GameConfig::openLevelMenuStats() { return readProgress().table; }

GameConfig::HeldProgress GameConfig::readProgress() {
    if (unsavedProgress_) return {*unsavedProgress_, false};
    if (!files_) return {startingProgress(), false};
    FoundTable main = findTable(*files_, kProgressFile);
    if (main.table && holdsProgress(*main.table)) return {std::move(*main.table), true};
    FoundTable backup = findTable(*files_, kProgressBackup);
    if (main.table) {
        // A table without progress beside a backup with some is what a copy
        // of the shipped table over the player's file leaves (as earlier
        // versions of the game made when levels.json was missing): nothing
        // in it is lost when the backup's table takes its place.
        if (!backup.table || !holdsProgress(*backup.table)) return {std::move(*main.table), true};
        say(std::string(kProgressFile) + " holds no progress while " + kProgressBackup + " does; the progress of " +
            kProgressBackup + " is used");
        storeProgress(*backup.table, nullptr);
        return {std::move(*backup.table), false};
    }
    if (main.kind == eng::Files::Kind::Missing && backup.kind == eng::Files::Kind::Missing) return firstProgress();
    return recoverProgress(main, std::move(backup));
}

// levels.json cannot be used, or is missing beside a backup: the backup's
// table takes its place when it is good, else the shipped default. A thing
// in the way is put aside first and never written over; the backup is only
// read, so it stays whatever happens to the write after.
GameConfig::HeldProgress GameConfig::recoverProgress(const FoundTable& main, FoundTable backup) {
    json standIn = backup.table ? std::move(*backup.table) : shippedProgress();
    std::string source = std::string("the progress of ") + (backup.table ? kProgressBackup : "the shipped default");
    std::string backupTold;
    if (!backup.table && backup.kind != eng::Files::Kind::Missing)
        backupTold = std::string(kProgressBackup) + " cannot be used (" + backup.problem + ")";

    if (main.kind == eng::Files::Kind::Missing) {
        // What a save cut short between putting a file aside and writing
        // its successor leaves, or a disk too full for that write.
        say(std::string(kProgressFile) + " is missing" + (backupTold.empty() ? "" : " and " + backupTold) + "; " +
            source + " is used");
        storeProgress(standIn, nullptr);
        return {standIn, false};
    }
    std::string besides = backupTold.empty() ? "" : ", " + backupTold + ",";
    std::string reason, kept = putAside(kProgressFile, reason);
    if (kept.empty()) {
        // The thing in the way cannot be moved: nothing writes over it; the
        // game plays on a copy in memory.
        say(std::string(kProgressFile) + " could not be used (" + main.problem + ") and could not be put aside (" +
            reason + "); it is left as it is" + besides + " and " + source + " is kept in memory");
        unsavedProgress_ = standIn;
        progressLeftAlone_ = true;
        return {standIn, false};
    }
    say(std::string(kProgressFile) + " could not be used (" + main.problem + "); it was kept as " + kept + besides +
        " and " + source + " is used");
    storeProgress(standIn, nullptr);
    return {standIn, false};
}

// A first start: the shipped default is copied in, quietly. When it cannot
// be (the disk is full, the folder read-only) the game plays on it from
// memory and the first won level tries to write again.
GameConfig::HeldProgress GameConfig::firstProgress() {
    bool shippedGood = false;
    json table = shippedProgress(&shippedGood);
    if (!shippedGood)
        storeProgress(table, nullptr);
    else if (!CopyToDocuments(kProgressFile))
        unsavedProgress_ = table;
    return {table, false};
}

// The shipped default as read from the resource folder, or the starting
// table when it is missing or broken.
json GameConfig::shippedProgress(bool* good) {
    JsonRead<json> got = readJsonFile<json>(*files_, eng::Folder::Resources, kProgressFile, kProgressCaps);
    if (good) *good = got.ok() && shapeProblem(got.value).empty();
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

bool GameConfig::UpdateLevelCompletion(const std::string& mode, int level, double score) {
    bool hiscore = false;
    HeldProgress before = readProgress();
    json table = before.table;
    std::string n = levelKey(level);
    bool changed = false;

    LevelStanding now = standing(table, mode, level);
    if (now.score < score || now.score == 0) {
        if (!table[mode][n].is_object()) table[mode][n] = {{"unlocked", flagText(true)}};
        // Whole scores are stored as whole numbers (12000, not 12000.0).
        if (score == std::floor(score) && std::fabs(score) < 9e15)
            table[mode][n]["score"] = static_cast<int64_t>(score);
        else
            table[mode][n]["score"] = score;
        hiscore = true;
        changed = true;
    }
    if (auto next = HasNextLevel(level)) {
        std::string nk = levelKey(*next);
        if (!standing(table, mode, *next).unlocked) {
            if (!table[mode][nk].is_object()) table[mode][nk] = {{"score", 0}};
            table[mode][nk]["unlocked"] = flagText(true);
            changed = true;
        }
    }
    // Only the player's own table, as their file held it, is kept as the
    // backup, and only when it holds some progress: a fresh table has
    // nothing to keep, and a good backup stays rather than give way to it.
    bool keep = before.fromPlayersFile && holdsProgress(before.table);
    if (changed) storeProgress(table, keep ? &before.table : nullptr);
    return hiscore;
}

// Writes the table: `replaced`, when given, goes to levels.json.bak first,
// so that a good copy is always on disk whichever write a kill or a full
// disk cuts short. A failed write keeps the table in memory for the game to
// read and for the next write to try again.
void GameConfig::storeProgress(const json& table, const json* replaced) {
    if (!files_ || progressLeftAlone_) {
        unsavedProgress_ = table;
        return;
    }
    if (replaced && !files_->writeText(kProgressBackup, replaced->dump()))
        say(std::string("cannot keep the previous progress as ") + kProgressBackup);
    if (files_->writeText(kProgressFile, table.dump())) {
        unsavedProgress_.reset();
        return;
    }
    say(std::string("cannot save ") + kProgressFile + "; the progress is kept until the next save");
    unsavedProgress_ = table;
}

}  // namespace game
