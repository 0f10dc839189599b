// The progress store: the first read, won levels and what they unlock, the
// next-level question; and the player's progress kept through damaged and
// missing files, missing entries and writes that fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/files.h"
#include "shell/gameconfig.h"

using namespace game;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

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
    void TearDown() override { fs::remove_all(root); }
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
    json onDisk(const std::string& name = "levels.json") { return json::parse(text(name)); }
    void store(const std::string& content, const std::string& name = "levels.json") {
        std::ofstream(root / "docs" / name, std::ios::binary) << content;
    }
    GameConfig::LevelStanding at(const std::string& mode, int level) {
        return GameConfig::standing(gc->openLevelMenuStats(), mode, level);
    }
};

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
    json result = gc->UpdateLevelCompletion("3", 1, 12000);
    EXPECT_EQ(result, json({{"hiscore", "T"}}));
    json t = onDisk();
    EXPECT_EQ(t["3"]["1"]["score"], 12000);
    EXPECT_NE(text("levels.json").find("\"score\":12000,"), std::string::npos) << "a whole number on disk";
    EXPECT_EQ(t["3"]["2"]["unlocked"], "T");
    EXPECT_EQ(t["2"]["2"]["unlocked"], "F") << "other modes keep their own progress";
    EXPECT_EQ(t["2"]["1"]["score"], 0);
    EXPECT_EQ(onDisk("levels.json.bak")["3"]["2"]["unlocked"], "F") << "the copy it replaced is kept";

    // Fewer points: not a best, and the file stays as it is.
    std::string before = text("levels.json"), backup = text("levels.json.bak");
    EXPECT_EQ(gc->UpdateLevelCompletion("3", 1, 9000), json({{"hiscore", "F"}}));
    EXPECT_EQ(text("levels.json"), before);
    EXPECT_EQ(text("levels.json.bak"), backup);

    // More points: the new best.
    EXPECT_EQ(gc->UpdateLevelCompletion("3", 1, 15000), json({{"hiscore", "T"}}));
    EXPECT_EQ(onDisk()["3"]["1"]["score"], 15000);
    EXPECT_EQ(onDisk("levels.json.bak")["3"]["1"]["score"], 12000);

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
    EXPECT_EQ(gc->UpdateLevelCompletion("5", 60, 777), json({{"hiscore", "T"}}));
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

    EXPECT_EQ(gc->UpdateLevelCompletion("4", 1, 500), json({{"hiscore", "T"}}));
    EXPECT_EQ(gc->UpdateLevelCompletion("3", 2, 1), json({{"hiscore", "T"}})) << "a score that is no number counts as 0";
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
    EXPECT_EQ(gc->UpdateLevelCompletion("1", 1, 250), json({{"hiscore", "T"}}));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("cannot save levels.json"), std::string::npos) << console[0];
    EXPECT_EQ(text("levels.json"), before) << "the file on disk is untouched";
    EXPECT_TRUE(at("1", 2).unlocked) << "the game reads the progress it could not store";

    fs::remove_all(blocker);
    EXPECT_EQ(gc->UpdateLevelCompletion("1", 2, 260), json({{"hiscore", "T"}}));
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
    EXPECT_EQ(gc->UpdateLevelCompletion("5", 1, 10), json({{"hiscore", "T"}}));
    EXPECT_EQ(onDisk()["5"]["2"]["unlocked"], "T") << "the first win writes a table of its own";
}

}  // namespace
