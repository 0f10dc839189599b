// The settings table: each --setting's text taken or refused with why, and
// read back as it was given; and a stored setting added to the table, as a
// later version of the game would add one.
#include "shell/settings_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/gameconfig.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

struct Override {
    const char* name;
    const char* value;
    const char* refusal;  // null: taken
};

const Override kOverrides[] = {
    {"company", "", nullptr},
    {"promotions.url", "http://127.0.0.1:9/promote/", nullptr},
    {"probe.host", "", nullptr},
    {"adkeys.adtoshow", "banner", nullptr},
    {"adkeys.adtoshow", "all", nullptr},
    {"adkeys.adtoshow", "Banner", "adkeys.adtoshow (not interstitial, banner or all)"},
    {"adkeys.adtoshow", "", "adkeys.adtoshow (not interstitial, banner or all)"},
    {"adkeys.testmode", "true", nullptr},
    {"adkeys.testmode", "false", nullptr},
    {"adkeys.testmode", "1", "adkeys.testmode (not true or false)"},
    {"ads.sim.initms", "0", nullptr},
    {"ads.sim.loadms", "600000", nullptr},
    {"ads.sim.initms", "600001", "ads.sim.initms (not a time of 0 to 600000 ms)"},
    {"ads.sim.loadms", "-1", "ads.sim.loadms (not a time of 0 to 600000 ms)"},
    {"ads.sim.initms", "12ms", "ads.sim.initms (not a time of 0 to 600000 ms)"},
    {"ads.sim.initms", "", "ads.sim.initms (not a time of 0 to 600000 ms)"},
    {"http.timeout_ms", "1", nullptr},
    {"http.connect_timeout_ms", "600000", nullptr},
    {"http.timeout_ms", "0", "http.timeout_ms (not a time of 1 to 600000 ms)"},
    {"http.connect_timeout_ms", "99999999999999999999", "http.connect_timeout_ms (not a time of 1 to 600000 ms)"},
    {"promotions.logerror", "T", nullptr},
    {"promotions.logerror", "F", nullptr},
    {"promotions.logerror", "t", "promotions.logerror (not T or F)"},
    {"promotions.logerror", "true", "promotions.logerror (not T or F)"},
    {"probe.port", "65535", nullptr},
    {"probe.port", "0", "probe.port (not a port number)"},
    {"probe.port", "65536", "probe.port (not a port number)"},
    // The player's switches are theirs, kept in settings.json.
    {"soundstate", "off", "soundstate"},
    {"nosuch", "x", "nosuch"},
};

TEST(SettingsTable, EachOverrideIsTakenOrRefusedWithWhy) {
    for (const Override& o : kOverrides) {
        GameConfig gc;
        std::vector<std::string> expected;
        if (o.refusal) expected.push_back(o.refusal);
        EXPECT_EQ(gc.applySettings({{o.name, o.value}}), expected) << o.name << "=" << o.value;
    }
}

// A value taken reads back as the text it was given; a refused one leaves
// the launch default in place.
TEST(SettingsTable, ATakenValueReadsBackAsGivenAndARefusedOneChangesNothing) {
    for (const Override& o : kOverrides) {
        const Setting* row = nullptr;
        for (const Setting& s : gameSettings())
            if (s.name == o.name) row = &s;
        if (!row) continue;
        AppConfig config;
        const std::string before = row->text(config);
        applyOverrides(gameSettings(), config, {{o.name, o.value}});
        EXPECT_EQ(row->text(config), o.refusal ? before : o.value) << o.name << "=" << o.value;
    }
    AppConfig config;
    applyOverrides(gameSettings(), config, {{"promotions.logerror", "T"}, {"probe.port", "8080"}});
    EXPECT_TRUE(config.promotions.logerror);
    EXPECT_EQ(config.probe.port, 8080);
}

TEST(SettingsTable, NamesAreUniqueAndEveryRowCanBeReadWrittenAndReset) {
    std::set<std::string> names;
    for (const Setting& s : gameSettings()) {
        EXPECT_TRUE(names.insert(s.name).second) << "twice: " << s.name;
        EXPECT_TRUE(s.reset && s.read && s.text) << s.name;
        EXPECT_EQ(static_cast<bool>(s.useBuild), s.source == SettingSource::BuildAddress) << s.name;
    }
    EXPECT_EQ(storedDefaults(gameSettings()).dump(), R"({"soundstate":"on","musicstate":"on","bannerstate":"on"})");
}

// A later version adds a stored switch: a row of the table. The players'
// files from before lack it, and are used as they are; it is saved beside
// the others and read back; a file holding it as no text is damaged.
struct AddedSetting : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-settings-table-" + std::to_string(::getpid()));
    Switch vibration;  // where the new switch lives
    SettingsTable table = gameSettings();
    std::unique_ptr<eng::Files> files;
    std::vector<std::string> console;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "res");
        fs::create_directories(root / "docs");
        std::ofstream(root / "res" / "settings.json") << R"({"soundstate":"on","musicstate":"on","bannerstate":"on"})";
        table.push_back(storedSwitch("vibrationstate", [this](AppConfig&) -> Switch& { return vibration; },
                                     Switch::on(), false));
        files = std::make_unique<eng::Files>((root / "docs").string(), (root / "res").string());
    }
    void TearDown() override { fs::remove_all(root); }
    std::unique_ptr<GameConfig> launch() {
        auto gc = std::make_unique<GameConfig>(files.get());
        gc->console = [this](const std::string& l) { console.push_back(l); };
        gc->useSettingsTable(table);
        gc->openSettings();
        return gc;
    }
    std::string docs(const std::string& name) {
        auto t = files->readText(eng::Folder::Documents, name);
        return t ? *t : "<none>";
    }
};

TEST_F(AddedSetting, OldFilesAreUsedAndTheNewSwitchIsSavedBesideTheOthers) {
    std::ofstream(root / "docs" / "settings.json") << R"({"soundstate":"off","musicstate":"on","bannerstate":"on"})";
    vibration = Switch::off();
    auto gc = launch();
    EXPECT_TRUE(console.empty()) << console.front();
    EXPECT_TRUE(gc->getAppConfig().soundstate.isOff());
    EXPECT_TRUE(vibration.isOn()) << "missing from the file: the default";
    EXPECT_EQ(docs("settings.json.bad"), "<none>");

    vibration = Switch::off();
    ASSERT_TRUE(gc->saveSettings());
    EXPECT_EQ(docs("settings.json"), R"({"soundstate":"off","musicstate":"on","bannerstate":"on","vibrationstate":"off"})");
    vibration = Switch::on();
    launch();
    EXPECT_TRUE(vibration.isOff()) << "read back on the next launch";
    EXPECT_EQ(gc->applySettings({{"vibrationstate", "on"}}), std::vector<std::string>{"vibrationstate"})
        << "a stored setting is no --setting";
}

TEST_F(AddedSetting, AFileHoldingItAsNoTextIsPutAsideLikeAnyDamagedOne) {
    const std::string player = R"({"soundstate":"off","musicstate":"on","bannerstate":"on","vibrationstate":0})";
    std::ofstream(root / "docs" / "settings.json") << player;
    auto gc = launch();
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("could not be used (it has no switch \"vibrationstate\"); it was kept as settings.json.bad"),
              std::string::npos)
        << console[0];
    EXPECT_EQ(docs("settings.json.bad"), player);
    EXPECT_TRUE(gc->getAppConfig().soundstate.isOn()) << "the shipped switches";
}

// Without the settings of a required switch the file is put aside, as it
// always was for the first three; without an optional one it is used.
TEST_F(AddedSetting, OnlyARequiredSwitchMissingMakesAFileUnusable) {
    nlohmann::ordered_json record = {{"soundstate", "on"}, {"musicstate", "on"}};
    EXPECT_EQ(storedProblem(table, record), "it has no switch \"bannerstate\"");
    record["bannerstate"] = "on";
    EXPECT_EQ(storedProblem(table, record), "");
    EXPECT_EQ(storedProblem(table, nlohmann::ordered_json::array()), "it is not a JSON object");
}

}  // namespace
