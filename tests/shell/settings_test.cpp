// The settings store: first launch, keeping unknown keys, saving before any
// load, and damaged or incomplete files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/gameconfig.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

struct SettingsFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-settings-" + std::to_string(::getpid()));
    std::unique_ptr<eng::Files> files;
    std::unique_ptr<GameConfig> gameconfig;
    std::vector<std::string> console;

    void ship(const std::string& content) { std::ofstream(root / "res" / "settings.json") << content; }
    void stored(const std::string& content) { std::ofstream(root / "docs" / "settings.json") << content; }
    std::string docs(const std::string& name) {
        auto t = files->readText(eng::Folder::Documents, name);
        return t ? *t : "<none>";
    }
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "res");
        ship(R"({"soundstate":"off","musicstate":"on","bannerstate":"off","shippedextra":{"a":1}})");
        files = std::make_unique<eng::Files>((root / "docs").string(), (root / "res").string());
        gameconfig = std::make_unique<GameConfig>(files.get());
        gameconfig->console = [this](const std::string& l) { console.push_back(l); };
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(SettingsFixture, FirstLaunchCopiesTheShippedFileAndTakesItsSwitches) {
    EXPECT_FALSE(files->exists(eng::Folder::Documents, "settings.json"));
    gameconfig->openSettings();
    EXPECT_EQ(docs("settings.json"), *files->readText(eng::Folder::Resources, "settings.json"));
    const AppConfig& cfg = gameconfig->getAppConfig();
    EXPECT_EQ(cfg.soundstate, "off");
    EXPECT_EQ(cfg.musicstate, "on");
    EXPECT_EQ(cfg.bannerstate, "off");
    EXPECT_TRUE(console.empty());
}

TEST_F(SettingsFixture, ExtraKeysSurviveEverySaveInTheirOrder) {
    gameconfig->openSettings();
    gameconfig->getAppConfig().musicstate = "off";
    ASSERT_TRUE(gameconfig->saveSettings());
    gameconfig->getAppConfig().soundstate = "on";
    ASSERT_TRUE(gameconfig->saveSettings());
    EXPECT_EQ(docs("settings.json"),
              R"({"soundstate":"on","musicstate":"off","bannerstate":"off","shippedextra":{"a":1}})");
    // And they come back on the next launch.
    GameConfig next(files.get());
    EXPECT_EQ(next.openSettings()["shippedextra"]["a"], 1);
    EXPECT_EQ(next.getAppConfig().musicstate, "off");
}

TEST_F(SettingsFixture, SaveBeforeAnyLoadWritesTheThreeSwitches) {
    gameconfig->getAppConfig().bannerstate = "off";
    ASSERT_TRUE(gameconfig->saveSettings());
    EXPECT_EQ(docs("settings.json"), R"({"soundstate":"on","musicstate":"on","bannerstate":"off"})");
}

TEST_F(SettingsFixture, UnusableFilesAreKeptAsBackupAndTheShippedDefaultTakesOver) {
    const char* damaged[] = {
        "{\"soundstate\":\"off\",",                                // cut short
        "[1,2,3]",                                                 // not an object
        R"({"soundstate":"off","musicstate":"off"})",              // a switch missing
        R"({"soundstate":0,"musicstate":"off","bannerstate":"on"})",  // not a switch value
    };
    for (const char* content : damaged) {
        fs::remove(root / "docs" / "settings.json.bad");
        stored(content);
        console.clear();
        gameconfig->openSettings();
        EXPECT_EQ(docs("settings.json.bad"), content);
        EXPECT_EQ(gameconfig->getAppConfig().soundstate, "off") << "the shipped default";
        EXPECT_EQ(docs("settings.json"), *files->readText(eng::Folder::Resources, "settings.json"));
        ASSERT_EQ(console.size(), 1u) << content;
        EXPECT_NE(console[0].find("kept as settings.json.bad"), std::string::npos) << console[0];
    }
}

TEST_F(SettingsFixture, MissingShippedDefaultFallsBackToAllOn) {
    fs::remove(root / "res" / "settings.json");
    auto record = gameconfig->openSettings();
    EXPECT_EQ(gameconfig->getAppConfig().soundstate, "on");
    EXPECT_EQ(record.size(), 3u);
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console[0].find("missing from the resource folder"), std::string::npos);
    EXPECT_TRUE(gameconfig->saveSettings()) << "a save still writes the switches";
}

TEST_F(SettingsFixture, FailedSaveLeavesTheOldFileAndSaysSo) {
    gameconfig->openSettings();
    std::string before = docs("settings.json");
    fs::create_directories(root / "docs" / ("settings.json.tmp" + std::to_string(::getpid())));
    gameconfig->getAppConfig().soundstate = "on";
    EXPECT_FALSE(gameconfig->saveSettings());
    EXPECT_EQ(docs("settings.json"), before);
    EXPECT_NE(console.back().find("cannot save settings.json"), std::string::npos);
}

}  // namespace
