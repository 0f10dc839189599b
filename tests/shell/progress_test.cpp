// The progress store: the first read, won levels and what they unlock, the
// next-level question; and the player's progress kept through damaged and
// missing files, whatever stands in the file's place, missing entries,
// writes that fail, a full disk and saves killed at each of their steps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

#include "engine/files.h"
#include "shell/gameconfig.h"
#include "shell/modes.h"

using namespace game;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// What the test hook of eng::Files does at each step of the store's reads
// and writes: tell the step to a pipe, end the process just before step
// number killAt, or fail the calls of one step with an errno.
struct StepPlan {
    int reportFd = -1;
    int killAt = -1;
    int count = 0;
    const char* failStep = nullptr;
    const char* failName = nullptr;  // only on this file name (null: any)
    int failErrno = 0;
    int failLeft = -1;  // how many calls to fail; -1: every one
};
StepPlan gSteps;
constexpr int kKilled = 77;

int onStep(const char* step, const char* path) {
    std::string_view name(path);
    name.remove_prefix(name.rfind('/') + 1);
    if (gSteps.reportFd >= 0) {
        std::string line = std::string(step) + " " + std::string(name) + "\n";
        (void)!::write(gSteps.reportFd, line.data(), line.size());
    }
    if (gSteps.count++ == gSteps.killAt) ::_exit(kKilled);
    if (gSteps.failStep && std::string_view(step) == gSteps.failStep && (!gSteps.failName || name == gSteps.failName) &&
        gSteps.failLeft != 0) {
        if (gSteps.failLeft > 0) --gSteps.failLeft;
        return gSteps.failErrno;
    }
    return 0;
}

void planSteps(const StepPlan& plan) {
    gSteps = plan;
    eng::Files::setStepHookForTests(&onStep);
}

void clearSteps() {
    eng::Files::setStepHookForTests(nullptr);
    gSteps = StepPlan{};
}

// How a child process ended and what it wrote to its pipe.
struct ChildEnd {
    int code = -1;  // its exit code, -1 when a signal ended it
    std::string said;
};

// Runs body(pipe) in a child process, which ends with body's return value
// and never comes back into the test.
ChildEnd inChild(const std::function<int(int)>& body) {
    int p[2];
    if (::pipe(p) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        ::_exit(body(p[1]));
    }
    ::close(p[1]);
    ChildEnd end;
    char piece[4096];
    ssize_t n = 0;
    while ((n = ::read(p[0], piece, sizeof piece)) > 0) end.said.append(piece, static_cast<size_t>(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
    return end;
}

struct ProgressFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-progress-" + std::to_string(::getpid()));
    std::unique_ptr<eng::Files> files;
    std::unique_ptr<GameConfig> gc;
    std::vector<std::string> console;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        fs::create_directories(root / "res");
        fs::copy_file(fs::path(FQ_TEST_SOURCE_DIR) / "assets" / "levels.json", root / "res" / "levels.json");
        restart();
    }
    void TearDown() override {
        clearSteps();
        fs::remove_all(root);
    }
    // A new run of the game on the same folders.
    void restart() {
        files = std::make_unique<eng::Files>((root / "docs").string(), (root / "res").string());
        gc = std::make_unique<GameConfig>(files.get());
        gc->console = [this](const std::string& line) { console.push_back(line); };
        gc->setLevelCount(60);
    }
    std::string text(const std::string& name) {
        std::ifstream in(root / "docs" / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A file of the documents folder as JSON; a discarded value when it is not.
    json onDisk(const std::string& name = "levels.json") { return json::parse(text(name), nullptr, false); }
    void store(const std::string& content, const std::string& name = "levels.json") {
        std::ofstream(root / "docs" / name, std::ios::binary) << content;
    }
    GameConfig::LevelStanding at(const std::string& mode, int level) {
        return GameConfig::standing(gc->openLevelMenuStats(), mode, level);
    }
    // Two won levels of mode 2: levels.json then holds level 1 won with 300
    // and level 2 won with 400; levels.json.bak the table before the second
    // win, level 1 won with 300 and level 2 open with score 0.
    void winTwo() {
        gc->UpdateLevelCompletion("2", 1, 300);
        gc->UpdateLevelCompletion("2", 2, 400);
    }
    std::string consoleText() const {
        std::string all;
        for (const auto& line : console) all += line + "\n";
        return all.empty() ? "<no message>" : all;
    }
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(ProgressFixture, TheFirstReadCopiesTheShippedTableWithLevelOneOpenInEveryMode) {
    EXPECT_FALSE(fs::exists(root / "docs" / "levels.json"));
    json t = gc->getGamelevels();
    EXPECT_TRUE(fs::exists(root / "docs" / "levels.json"));
    EXPECT_EQ(gc->currentGamelevels(), t);
    for (const char* mode : {"1", "2", "3", "4", "5"}) {
        EXPECT_TRUE(GameConfig::standing(t, mode, 1).unlocked) << mode;
        EXPECT_EQ(t[mode].size(), 60u) << mode;
        for (int n = 2; n <= 60; ++n) EXPECT_FALSE(GameConfig::standing(t, mode, n).unlocked) << mode << " " << n;
        EXPECT_EQ(t[mode]["60"]["score"], 0);
    }
    EXPECT_TRUE(console.empty());
}

TEST_F(ProgressFixture, AWonLevelKeepsItsBestAndUnlocksTheNextOfItsModeOnly) {
    EXPECT_TRUE(gc->UpdateLevelCompletion("3", 1, 12000)) << "a first score is a best";
    json t = onDisk();
    EXPECT_EQ(t["3"]["1"]["score"], 12000);
    EXPECT_NE(text("levels.json").find("\"score\":12000,"), std::string::npos) << "a whole number on disk";
    EXPECT_EQ(t["3"]["2"]["unlocked"], "T");
    EXPECT_EQ(t["2"]["2"]["unlocked"], "F") << "other modes keep their own progress";
    EXPECT_EQ(t["2"]["1"]["score"], 0);
    EXPECT_FALSE(fs::exists(root / "docs" / "levels.json.bak"))
        << "the shipped table it replaced holds no progress, and is never kept as the backup";

    // Fewer points: not a best, and the file stays as it is.
    std::string before = text("levels.json"), backup = text("levels.json.bak");
    EXPECT_FALSE(gc->UpdateLevelCompletion("3", 1, 9000));
    EXPECT_EQ(text("levels.json"), before);
    EXPECT_EQ(text("levels.json.bak"), backup);

    // More points: the new best.
    EXPECT_TRUE(gc->UpdateLevelCompletion("3", 1, 15000));
    EXPECT_EQ(onDisk()["3"]["1"]["score"], 15000);
    EXPECT_EQ(onDisk("levels.json.bak")["3"]["1"]["score"], 12000) << "the copy it replaces is kept";
    EXPECT_EQ(onDisk("levels.json.bak")["3"]["2"]["unlocked"], "T");

    // It lasts: a new run reads the same.
    restart();
    EXPECT_EQ(at("3", 1).score, 15000);
    EXPECT_TRUE(at("3", 2).unlocked);
}

TEST_F(ProgressFixture, TheLastLevelStoresItsScoreAndUnlocksNothing) {
    json t = gc->openLevelMenuStats();
    EXPECT_EQ(gc->HasNextLevel(5), 6);
    EXPECT_EQ(gc->HasNextLevel("5"), 6);
    EXPECT_EQ(gc->HasNextLevel(59), 60);
    EXPECT_EQ(gc->HasNextLevel(60), std::nullopt);
    EXPECT_EQ(gc->HasNextLevel("sixty"), std::nullopt);
    EXPECT_TRUE(gc->UpdateLevelCompletion("5", 60, 777));
    json after = onDisk();
    EXPECT_EQ(after["5"]["60"]["score"], 777);
    EXPECT_EQ(after.size(), 5u);
    EXPECT_EQ(after["5"].size(), 60u) << "no level 61 appears";
}

// Entries the table lacks read as locked with score 0, level 1 stays
// playable, and a won level writes the entries it needs.
TEST_F(ProgressFixture, MissingEntriesAndOddScoresReadSafely) {
    json t = gc->openLevelMenuStats();
    t.erase("4");
    t["2"].erase("1");
    t["3"]["2"] = {{"score", "lots"}, {"unlocked", "T"}};
    store(t.dump());
    EXPECT_TRUE(at("4", 1).unlocked);
    EXPECT_FALSE(at("4", 2).unlocked);
    EXPECT_TRUE(at("2", 1).unlocked);
    EXPECT_EQ(at("3", 2).score, 0);
    EXPECT_TRUE(at("3", 2).unlocked);

    EXPECT_TRUE(gc->UpdateLevelCompletion("4", 1, 500));
    EXPECT_TRUE(gc->UpdateLevelCompletion("3", 2, 1)) << "a score that is no number counts as 0";
    EXPECT_EQ(at("4", 1).score, 500);
    EXPECT_TRUE(at("4", 2).unlocked);
    EXPECT_EQ(at("3", 2).score, 1);
    EXPECT_TRUE(console.empty()) << "nothing here is damage";
}

// A documents copy that cannot be used is put aside with one line; the kept
// backup takes its place when it is good, else the shipped table.
TEST_F(ProgressFixture, ADamagedCopyIsKeptAndTheBackupOrTheShippedTableTakesOver) {
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"not JSON", "{\"1\": {\"1\": {\"score\": 1"},
        {"a list", "[1, 2, 3]"},
        {"a mode that is not a table", R"({"1": 5})"},
        {"a level that is not an entry", R"({"1": {"1": "T"}})"},
        {"too deep", std::string(10000, '[') + std::string(10000, ']')},
        {"empty", ""},
    };
    for (bool withBackup : {true, false}) {
        for (const auto& c : cases) {
            SetUp();
            gc->UpdateLevelCompletion("2", 1, 300);  // levels.json.bak: fresh table; levels.json: the win
            gc->UpdateLevelCompletion("2", 2, 400);  // .bak: the first win
            if (!withBackup) fs::remove(root / "docs" / "levels.json.bak");
            store(c.content);
            console.clear();
            json t = gc->openLevelMenuStats();
            ASSERT_EQ(console.size(), 1u) << c.what;
            EXPECT_NE(console[0].find("levels.json.bad"), std::string::npos) << console[0];
            EXPECT_EQ(text("levels.json.bad"), c.content) << "the player's file is kept as it was: " << c.what;
            if (withBackup) {
                EXPECT_EQ(GameConfig::standing(t, "2", 1).score, 300) << c.what;
                EXPECT_TRUE(GameConfig::standing(t, "2", 2).unlocked) << c.what;
            } else {
                EXPECT_EQ(GameConfig::standing(t, "2", 1).score, 0) << c.what;
                EXPECT_FALSE(GameConfig::standing(t, "2", 2).unlocked) << c.what;
            }
            EXPECT_EQ(onDisk(), t) << "the documents copy is sound again: " << c.what;
            // A second damaged copy does not replace the first kept one.
            store("broken again");
            gc->openLevelMenuStats();
            EXPECT_EQ(text("levels.json.bad"), c.content);
            EXPECT_EQ(text("levels.json.bad.1"), "broken again");
        }
    }
}

// A failed write keeps the progress in memory: the game reads it, and the
// next write stores it and what came since.
TEST_F(ProgressFixture, AFailedWriteKeepsTheProgressForTheNextWrite) {
    gc->openLevelMenuStats();
    std::string before = text("levels.json");
    // A folder where the write's temporary file would go makes every write
    // fail, even for a user the permissions do not stop.
    fs::path blocker = root / "docs" / eng::Files::temporaryName("levels.json");
    fs::create_directories(blocker);
    EXPECT_TRUE(gc->UpdateLevelCompletion("1", 1, 250));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("cannot save levels.json"), std::string::npos) << console[0];
    EXPECT_EQ(text("levels.json"), before) << "the file on disk is untouched";
    EXPECT_TRUE(at("1", 2).unlocked) << "the game reads the progress it could not store";

    fs::remove_all(blocker);
    EXPECT_TRUE(gc->UpdateLevelCompletion("1", 2, 260));
    json t = onDisk();
    EXPECT_EQ(t["1"]["1"]["score"], 250) << "the earlier win reaches the disk with the next write";
    EXPECT_EQ(t["1"]["2"]["score"], 260);
    EXPECT_EQ(t["1"]["3"]["unlocked"], "T");
}

TEST_F(ProgressFixture, WithoutAShippedTableEveryModeStartsAtLevelOne) {
    fs::remove(root / "res" / "levels.json");
    json t = gc->openLevelMenuStats();
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console[0].find("levels.json"), std::string::npos) << console[0];
    EXPECT_TRUE(GameConfig::standing(t, "5", 1).unlocked);
    EXPECT_FALSE(GameConfig::standing(t, "5", 2).unlocked);
    ASSERT_EQ(t.size(), game::modeTable().size()) << "a table for each mode, keyed by its code";
    for (const game::ModeRow& row : game::modeTable()) EXPECT_EQ(t[row.code].size(), 60u) << row.code;
    EXPECT_TRUE(gc->UpdateLevelCompletion("5", 1, 10));
    EXPECT_EQ(onDisk()["5"]["2"]["unlocked"], "T") << "the first win writes a table of its own";
}

// A key that is no mode's code is kept as it is, read by nobody: a table
// under it is no damage, and a won level writes it back untouched.
TEST_F(ProgressFixture, AnUnknownModesTableIsKeptAsItIs) {
    json t = gc->openLevelMenuStats();
    t["9"] = {{"1", {{"score", 40}, {"unlocked", "T"}}}};
    t["Relax"] = json::object();
    store(t.dump());
    EXPECT_TRUE(gc->UpdateLevelCompletion("2", 1, 300));
    json after = onDisk();
    EXPECT_EQ(after["9"], t["9"]);
    EXPECT_EQ(after["Relax"], json::object());
    EXPECT_EQ(after["2"]["1"]["score"], 300);
    EXPECT_TRUE(console.empty()) << "nothing here is damage";
}

// Whatever stands where levels.json should be, while levels.json.bak is
// good: the backup's progress is used with one console line, the thing in
// the way is kept as it was under levels.json.bad (a link as a link, the
// file it points to untouched), and the next won level keeps the player's
// table as the backup, never a shipped one. The next start is quiet.
TEST_F(ProgressFixture, WhateverStandsInPlaceOfTheFileTheBackupsProgressIsUsed) {
    fs::path docs = root / "docs", place = docs / "levels.json", kept = docs / "levels.json.bad";
    fs::path elsewhere = root / "elsewhere.json";
    const std::string elsewhereTable = R"({"5": {"1": {"score": 999, "unlocked": "T"}}})";
    std::string won;  // levels.json after winTwo()
    const struct Case {
        const char* what;
        std::function<void()> put;
        std::function<bool()> keptAsItWas;
    } cases[] = {
        {"nothing", [] {}, [&] { return !fs::exists(fs::symlink_status(kept)); }},
        {"a folder",
         [&] {
             fs::create_directory(place);
             std::ofstream(place / "notes.txt") << "mine";
         },
         [&] { return fs::is_directory(fs::symlink_status(kept)) && fs::exists(kept / "notes.txt"); }},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(place.c_str(), 0644), 0); },
         [&] { return fs::is_fifo(fs::symlink_status(kept)); }},
        {"a link to nothing", [&] { fs::create_symlink(root / "nowhere.json", place); },
         [&] { return fs::is_symlink(fs::symlink_status(kept)) && fs::read_symlink(kept) == root / "nowhere.json"; }},
        {"a link to another table",
         [&] {
             std::ofstream(elsewhere) << elsewhereTable;
             fs::create_symlink(elsewhere, place);
         },
         [&] {
             std::ifstream in(elsewhere);
             std::stringstream ss;
             ss << in.rdbuf();
             return fs::is_symlink(fs::symlink_status(kept)) && ss.str() == elsewhereTable;
         }},
        {"a file that cannot be read",
         [&] {
             store(won);
             StepPlan refused;
             refused.failStep = "open to read";
             refused.failName = "levels.json";
             refused.failErrno = EACCES;
             refused.failLeft = 1;
             planSteps(refused);
         },
         [&] { return text("levels.json.bad") == won; }},
        {"a file that is not JSON", [&] { store("{\"2\": {\"1\": "); },
         [&] { return text("levels.json.bad") == "{\"2\": {\"1\": "; }},
        {"a file of the wrong shape", [&] { store("[2, 300]"); }, [&] { return text("levels.json.bad") == "[2, 300]"; }},
        // What earlier versions left when they copied the shipped table over
        // a missing file: a table without any progress, put nowhere since
        // nothing in it is lost.
        {"the shipped table", [&] { fs::copy_file(root / "res" / "levels.json", place); },
         [&] { return !fs::exists(fs::symlink_status(kept)); }},
    };
    for (const auto& c : cases) {
        SetUp();
        winTwo();
        won = text("levels.json");
        fs::remove(place);
        c.put();
        restart();
        console.clear();
        json t = gc->openLevelMenuStats();
        clearSteps();
        EXPECT_EQ(GameConfig::standing(t, "2", 1).score, 300) << c.what;
        EXPECT_TRUE(GameConfig::standing(t, "2", 2).unlocked) << c.what;
        EXPECT_EQ(GameConfig::standing(t, "5", 1).score, 0) << c.what << ": nothing of what stood in the way";
        EXPECT_EQ(console.size(), 1u) << c.what << ":\n" << consoleText();
        EXPECT_NE(consoleText().find("levels.json.bak"), std::string::npos) << consoleText();
        EXPECT_TRUE(c.keptAsItWas()) << c.what;
        EXPECT_EQ(onDisk(), t) << c.what << ": levels.json is the backup's table again";

        EXPECT_TRUE(gc->UpdateLevelCompletion("4", 1, 50));
        json backup = onDisk("levels.json.bak");
        EXPECT_EQ(GameConfig::standing(backup, "2", 1).score, 300) << c.what << ": the backup keeps the player's table";
        EXPECT_TRUE(GameConfig::standing(backup, "2", 2).unlocked) << c.what;
        restart();
        console.clear();
        EXPECT_EQ(at("2", 1).score, 300) << c.what;
        EXPECT_EQ(at("4", 1).score, 50) << c.what;
        EXPECT_TRUE(console.empty()) << c.what << ":\n" << consoleText();
    }
}

// A won level whose save is killed just before any one of its system calls,
// on a good levels.json and on a damaged one that the same start puts aside
// first: the next start has the progress of the last save that was
// completed, and a won level after it keeps the player's table as the
// backup. The steps are counted in a first run that is not killed.
TEST_F(ProgressFixture, ASaveKilledAtAnyStepLosesNoProgress) {
    const struct Case {
        const char* what;
        const char* damage;  // what replaces levels.json before the kill, or null
        // The last completed save, before the killed one: a level it holds.
        const char* mode;
        int level;
        double score;
    } cases[] = {
        {"a save over a good file", nullptr, "2", 2, 400},
        {"a save after putting a damaged file aside", "{\"2\": [", "2", 1, 300},
    };
    fs::path docs = root / "docs", snapshot = root / "snapshot";
    for (const auto& c : cases) {
        SetUp();
        winTwo();
        if (c.damage) store(c.damage);
        fs::copy(docs, snapshot, fs::copy_options::recursive);
        auto runKilledAt = [&](int step) {
            fs::remove_all(docs);
            fs::copy(snapshot, docs, fs::copy_options::recursive);
            return inChild([&](int pipe) {
                restart();
                StepPlan plan;
                plan.reportFd = pipe;
                plan.killAt = step;
                planSteps(plan);
                gc->UpdateLevelCompletion("4", 1, 50);
                return 0;
            });
        };
        ChildEnd whole = runKilledAt(-1);
        ASSERT_EQ(whole.code, 0) << c.what;
        std::vector<std::string> steps = linesOf(whole.said);
        auto renamesOntoTheFile = [](const std::vector<std::string>& done) {
            return std::count(done.begin(), done.end(), "rename levels.json");
        };
        const auto renames = renamesOntoTheFile(steps);
        ASSERT_GE(renames, 1) << c.what << ":\n" << whole.said;
        for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
            ChildEnd end = runKilledAt(k);
            std::string where = std::string(c.what) + ", killed before step " + std::to_string(k) + " (" + steps[k] + ")";
            ASSERT_EQ(end.code, kKilled) << where;
            std::vector<std::string> done = linesOf(end.said);
            ASSERT_EQ(done.size(), static_cast<size_t>(k + 1)) << where;
            done.pop_back();  // the step it was killed before
            bool saved = renamesOntoTheFile(done) == renames;

            restart();
            files->removeLeftoverTemporaries();
            json t = gc->openLevelMenuStats();
            EXPECT_EQ(GameConfig::standing(t, c.mode, c.level).score, c.score) << where;
            EXPECT_EQ(GameConfig::standing(t, "4", 1).score, saved ? 50 : 0) << where;
            if (c.damage) {
                EXPECT_EQ(text("levels.json.bad"), c.damage) << where << ": the damaged file is kept";
            }
            gc->UpdateLevelCompletion("5", 1, 7);
            EXPECT_EQ(GameConfig::standing(onDisk("levels.json.bak"), c.mode, c.level).score, c.score)
                << where << ": the backup keeps the player's table";
        }
        fs::remove_all(snapshot);
    }
}

// The two saves a full disk is tried on, and the standing each start after
// must still have (won before the disk filled).
struct FullDiskCase {
    const char* what;
    const char* damage;  // what the player's file holds before the start, or null
    const char* mode;
    int level;
    double score;
};
const FullDiskCase kFullDiskCases[] = {
    {"a save over a good file", nullptr, "2", 2, 400},
    {"a save after putting a damaged file aside", "{\"2\": [", "2", 1, 300},
};

// A disk that is full (every write fails with ENOSPC, injected): the save,
// or the start that puts a damaged file aside, says it cannot save; the game
// plays on with the win in memory; and every start after it, on the full
// disk and once there is room again, has the last completed save.
TEST_F(ProgressFixture, AFullDiskNeverCostsTheStoredProgress) {
    const auto& cases = kFullDiskCases;
    for (const auto& c : cases) {
        SetUp();
        winTwo();
        if (c.damage) store(c.damage);
        restart();
        console.clear();
        StepPlan full;
        full.failStep = "write";
        full.failErrno = ENOSPC;
        planSteps(full);
        EXPECT_TRUE(gc->UpdateLevelCompletion("4", 1, 50)) << c.what;
        EXPECT_NE(consoleText().find("cannot save levels.json"), std::string::npos) << c.what << ":\n" << consoleText();
        EXPECT_EQ(at("4", 1).score, 50) << c.what << ": the game plays on with the win";

        restart();
        EXPECT_EQ(at(c.mode, c.level).score, c.score) << c.what << ": a start on the full disk";
        clearSteps();
        restart();
        console.clear();
        EXPECT_EQ(at(c.mode, c.level).score, c.score) << c.what << ": a start once there is room";
        gc->UpdateLevelCompletion("5", 1, 7);
        EXPECT_EQ(GameConfig::standing(onDisk("levels.json.bak"), c.mode, c.level).score, c.score)
            << c.what << ": the backup keeps the player's table";
    }
}

// The same on a real full disk: a 128 KiB tmpfs over the documents folder,
// in a mount namespace of a child process's own, filled up before the save.
TEST_F(ProgressFixture, AFullRealDiskNeverCostsTheStoredProgress) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small disk of the test's own is a tmpfs in a private mount namespace, which needs root; "
                        "AFullDiskNeverCostsTheStoredProgress covers the same with the failure injected";
    const auto& cases = kFullDiskCases;
    constexpr int kNoDisk = 3;
    fs::path docs = root / "docs";
    ChildEnd end = inChild([&](int pipe) {
        std::string report;
        auto tell = [&](int code) {
            (void)!::write(pipe, report.data(), report.size());
            return code;
        };
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            report = std::string("no private mount namespace here (") + std::strerror(errno) +
                     "); AFullDiskNeverCostsTheStoredProgress covers the same with the failure injected";
            return tell(kNoDisk);
        }
        if (::mount("tmpfs", docs.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=128k") != 0) {
            report = std::string("cannot mount a small tmpfs (") + std::strerror(errno) + ")";
            return tell(kNoDisk);
        }
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) report += what + "\n";
        };
        for (const auto& c : cases) {
            for (const auto& e : fs::directory_iterator(docs)) fs::remove_all(e.path());
            restart();
            winTwo();
            if (c.damage) store(c.damage);
            // Fill the disk to its last byte.
            int fd = ::open((docs / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            std::string piece(4096, 'x');
            while (::write(fd, piece.data(), piece.size()) > 0) {
            }
            while (::write(fd, "x", 1) > 0) {
            }
            check(errno == ENOSPC, std::string(c.what) + ": the disk does not fill (" + std::strerror(errno) + ")");
            ::close(fd);

            restart();
            console.clear();
            gc->UpdateLevelCompletion("4", 1, 50);
            check(consoleText().find("cannot save levels.json") != std::string::npos,
                  std::string(c.what) + ": no word of the failed save:\n" + consoleText());
            check(at("4", 1).score == 50, std::string(c.what) + ": the game does not play on with the win");
            restart();
            check(at(c.mode, c.level).score == c.score, std::string(c.what) + ": a start on the full disk lost it");
            fs::remove(docs / "filler");
            restart();
            check(at(c.mode, c.level).score == c.score, std::string(c.what) + ": a start with room again lost it");
            gc->UpdateLevelCompletion("5", 1, 7);
            check(GameConfig::standing(onDisk("levels.json.bak"), c.mode, c.level).score == c.score,
                  std::string(c.what) + ": the backup lost the player's table");
        }
        return tell(report.empty() ? 0 : 1);
    });
    if (end.code == kNoDisk) GTEST_SKIP() << end.said;
    EXPECT_EQ(end.code, 0) << end.said;
}

}  // namespace
