// The settings store: first launch, keeping unknown keys, saving before any
// load; damaged, cut, deep and huge files, which are kept under a name of
// their own while the defaults take over, or left alone when they cannot be
// kept; and saves killed at random moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "shell/gameconfig.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

struct SettingsFixture : ::testing::Test {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    fs::path root = fs::temp_directory_path() / ("fq-settings-" + std::to_string(::getpid()));
    std::unique_ptr<eng::Files> files;
    std::unique_ptr<GameConfig> gameconfig;
    std::vector<std::string> console;

    void ship(const std::string& content) { std::ofstream(root / "res" / "settings.json") << content; }
    void stored(const std::string& content) {
        std::ofstream(root / "docs" / "settings.json", std::ios::binary) << content;
    }
    // The shipped file of the fixture, whose switches differ from the
    // player's files below.
    std::string shipped() { return *files->readText(eng::Folder::Resources, "settings.json"); }
    bool shippedSwitches() {
        const AppConfig& cfg = gameconfig->getAppConfig();
        return cfg.soundstate.isOff() && cfg.musicstate.isOn() && cfg.bannerstate.isOff();
    }
    // The game starting again on the same folders.
    void restart() {
        console.clear();
        gameconfig = std::make_unique<GameConfig>(files.get());
        gameconfig->console = [this](const std::string& l) { console.push_back(l); };
        gameconfig->openSettings();
    }
    std::string lastLine() { return console.empty() ? "<no message>" : console.back(); }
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
    void TearDown() override {
        // A test that made the documents folder read-only may have stopped early.
        std::error_code ec;
        fs::permissions(root / "docs", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root);
    }
};

TEST_F(SettingsFixture, FirstLaunchCopiesTheShippedFileAndTakesItsSwitches) {
    EXPECT_FALSE(files->exists(eng::Folder::Documents, "settings.json"));
    gameconfig->openSettings();
    EXPECT_EQ(docs("settings.json"), *files->readText(eng::Folder::Resources, "settings.json"));
    const AppConfig& cfg = gameconfig->getAppConfig();
    EXPECT_EQ(cfg.soundstate.text(), "off");
    EXPECT_EQ(cfg.musicstate.text(), "on");
    EXPECT_EQ(cfg.bannerstate.text(), "off");
    EXPECT_TRUE(console.empty());
}

TEST_F(SettingsFixture, ExtraKeysSurviveEverySaveInTheirOrder) {
    gameconfig->openSettings();
    gameconfig->getAppConfig().musicstate = Switch::off();
    ASSERT_TRUE(gameconfig->saveSettings());
    gameconfig->getAppConfig().soundstate = Switch::on();
    ASSERT_TRUE(gameconfig->saveSettings());
    EXPECT_EQ(docs("settings.json"),
              R"({"soundstate":"on","musicstate":"off","bannerstate":"off","shippedextra":{"a":1}})");
    // And they come back on the next launch.
    GameConfig next(files.get());
    EXPECT_EQ(next.openSettings()["shippedextra"]["a"], 1);
    EXPECT_EQ(next.getAppConfig().musicstate.text(), "off");
}

TEST_F(SettingsFixture, SaveBeforeAnyLoadWritesTheThreeSwitches) {
    gameconfig->getAppConfig().bannerstate = Switch::off();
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
        EXPECT_EQ(gameconfig->getAppConfig().soundstate.text(), "off") << "the shipped default";
        EXPECT_EQ(docs("settings.json"), *files->readText(eng::Folder::Resources, "settings.json"));
        ASSERT_EQ(console.size(), 1u) << content;
        EXPECT_NE(console[0].find("kept as settings.json.bad"), std::string::npos) << console[0];
    }
}

// A switch stored as a text the game does not know (edited by hand) is no
// damage: the file is used as it is, quietly, and the value is written back
// unchanged while the other switches change.
TEST_F(SettingsFixture, AnUnknownSwitchValueIsKeptAsStoredWithoutAMessage) {
    const std::string player = R"({"soundstate":"loud","musicstate":"on","bannerstate":"on"})";
    stored(player);
    gameconfig->openSettings();
    EXPECT_TRUE(console.empty()) << lastLine();
    EXPECT_EQ(docs("settings.json"), player);
    EXPECT_EQ(docs("settings.json.bad"), "<none>");
    AppConfig& cfg = gameconfig->getAppConfig();
    EXPECT_EQ(cfg.soundstate.text(), "loud");
    cfg.musicstate = Switch::off();
    ASSERT_TRUE(gameconfig->saveSettings());
    EXPECT_EQ(docs("settings.json"), R"({"soundstate":"loud","musicstate":"off","bannerstate":"on"})");
}

TEST_F(SettingsFixture, MissingShippedDefaultFallsBackToAllOn) {
    fs::remove(root / "res" / "settings.json");
    auto record = gameconfig->openSettings();
    EXPECT_EQ(gameconfig->getAppConfig().soundstate.text(), "on");
    EXPECT_EQ(record.size(), 3u);
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console[0].find("missing from the resource folder"), std::string::npos);
    EXPECT_TRUE(gameconfig->saveSettings()) << "a save still writes the switches";
}

TEST_F(SettingsFixture, FailedSaveLeavesTheOldFileAndSaysSo) {
    gameconfig->openSettings();
    std::string before = docs("settings.json");
    fs::create_directories(root / "docs" / ("settings.json.tmp" + std::to_string(::getpid())));
    gameconfig->getAppConfig().soundstate = Switch::on();
    EXPECT_FALSE(gameconfig->saveSettings());
    EXPECT_EQ(docs("settings.json"), before);
    EXPECT_NE(console.back().find("cannot save settings.json"), std::string::npos);
}

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Reads by plain path, since the source tree and nested folders lie outside what docs() reaches. A
// file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped default cut at every length: each cut is kept whole under the
// kept name and the defaults take over, except the cut that drops only the
// final blanks, which still reads as the full file.
TEST_F(SettingsFixture, EveryCutOfTheFileIsKeptAndTheDefaultsTakeOver) {
    const std::string full = readFile(FQ_TEST_SOURCE_DIR "/assets/settings.json");
    ASSERT_GT(full.size(), 20u);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const std::string text = full.substr(0, cut);
        fs::remove_all(root / "docs");
        fs::create_directories(root / "docs");
        stored(text);
        restart();
        if (full.find_first_not_of(" \t\r\n", cut) == std::string::npos) {
            EXPECT_TRUE(console.empty()) << cut << ": " << lastLine();
            EXPECT_EQ(gameconfig->getAppConfig().soundstate.text(), "on") << cut;
            continue;
        }
        ASSERT_EQ(console.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(console[0].rfind("settings.json could not be used (it is ", 0), 0u) << console[0];
        EXPECT_NE(console[0].find("kept as settings.json.bad and"), std::string::npos) << console[0];
        EXPECT_EQ(docs("settings.json.bad"), text) << "cut at " << cut;
        EXPECT_TRUE(shippedSwitches()) << "cut at " << cut;
        EXPECT_EQ(docs("settings.json"), shipped()) << "cut at " << cut;
    }
}

// A valid record whose extra key nests a hundred thousand deep used to
// overflow the stack at every start; huge and deep files are now refused
// before they are decoded, kept, and replaced by the defaults.
TEST_F(SettingsFixture, DeepAndHugeFilesAreKeptAndTheDefaultsTakeOver) {
    const std::string head = R"({"soundstate":"on","musicstate":"off","bannerstate":"on","extra":)";
    struct Case {
        const char* what;
        std::string content;
        const char* reason;
    } cases[] = {
        {"a hundred thousand lists", head + repeat("[", 100000) + repeat("]", 100000) + "}",
         "it is larger than 65536 bytes"},
        {"a hundred thousand objects", head + repeat("{\"a\":", 100000) + "1" + repeat("}", 100000) + "}",
         "it is larger than 65536 bytes"},
        {"thirty thousand lists, within the size", head + repeat("[", 30000) + repeat("]", 30000) + "}",
         "it is nested deeper than 8 levels"},
        {"one level too deep", head + repeat("[", 8) + repeat("]", 8) + "}", "it is nested deeper than 8 levels"},
        {"a long text in an extra key", head + "\"" + std::string(70000, 'x') + "\"}",
         "it is larger than 65536 bytes"},
        {"four megabytes of '['", std::string(4 << 20, '['), "it is larger than 65536 bytes"},
    };
    for (const auto& c : cases) {
        fs::remove_all(root / "docs");
        fs::create_directories(root / "docs");
        stored(c.content);
        restart();
        ASSERT_EQ(console.size(), 1u) << c.what;
        EXPECT_NE(console[0].find(std::string("could not be used (") + c.reason + ")"), std::string::npos)
            << c.what << ": " << console[0];
        EXPECT_LT(console[0].size(), 300u) << c.what;
        EXPECT_TRUE(docs("settings.json.bad") == c.content) << c.what << ": the kept file is the player's file";
        EXPECT_TRUE(shippedSwitches()) << c.what;
        EXPECT_EQ(docs("settings.json"), shipped()) << c.what;
        EXPECT_TRUE(gameconfig->saveSettings()) << c.what;
    }
    // Right at the depth cap the record is the player's, extra key and all.
    stored(head + repeat("[", 7) + repeat("]", 7) + "}");
    restart();
    EXPECT_TRUE(console.empty()) << lastLine();
    EXPECT_EQ(gameconfig->getAppConfig().musicstate.text(), "off");
}

TEST_F(SettingsFixture, ASecondBadFileNeverReplacesTheFirstKeptOne) {
    const char* bad[] = {"{\"soundstate\":", "[\"second\"]", "third, not JSON"};
    const char* keptAs[] = {"settings.json.bad", "settings.json.bad.1", "settings.json.bad.2"};
    // The folder is not emptied between rounds, so each start finds one more name taken and moves
    // on to the next number.
    for (int i = 0; i < 3; ++i) {
        stored(bad[i]);
        restart();
        // The blank after the name matters: without it "settings.json.bad" would also match
        // "settings.json.bad.1".
        EXPECT_NE(lastLine().find(std::string("kept as ") + keptAs[i] + " "), std::string::npos) << lastLine();
        EXPECT_TRUE(shippedSwitches());
    }
    // Read only after all three rounds, to show that later files left the earlier ones unchanged.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(docs(keptAs[i]), bad[i]);
}

TEST_F(SettingsFixture, AFolderInTheWayOfTheKeptNameIsStepped) {
    fs::create_directories(root / "docs" / "settings.json.bad");
    // A file inside the folder shows afterwards that the folder was neither replaced nor emptied.
    std::ofstream(root / "docs" / "settings.json.bad" / "notes.txt") << "mine";
    stored("{\"soundstate\":");
    restart();
    EXPECT_NE(lastLine().find("kept as settings.json.bad.1 "), std::string::npos) << lastLine();
    EXPECT_EQ(docs("settings.json.bad.1"), "{\"soundstate\":");
    EXPECT_EQ(readFile((root / "docs" / "settings.json.bad" / "notes.txt").string()), "mine");
    EXPECT_TRUE(shippedSwitches());
    EXPECT_EQ(docs("settings.json"), shipped());
}

// When the file cannot be put aside, the message says so, the game plays on
// the shipped switches, and neither the start nor any save touches the file.
TEST_F(SettingsFixture, AFileThatCannotBeKeptIsLeftAloneBySavesToo) {
    for (int n = 0; n < 100; ++n) {
        std::string name = n == 0 ? "settings.json.bad" : "settings.json.bad." + std::to_string(n);
        std::ofstream(root / "docs" / name) << "kept " << n;
    }
    const std::string player = R"({"soundstate":"on","musicstate":"off")";
    stored(player);
    for (int start = 0; start < 2; ++start) {
        restart();
        ASSERT_EQ(console.size(), 1u);
        EXPECT_NE(console[0].find("could not be put aside (every name from settings.json.bad to "
                                  "settings.json.bad.99 is taken); it is left as it is"),
                  std::string::npos)
            << console[0];
        EXPECT_EQ(console[0].find("kept as"), std::string::npos) << console[0];
        EXPECT_TRUE(shippedSwitches());
        gameconfig->getAppConfig().musicstate = Switch::off();
        EXPECT_FALSE(gameconfig->saveSettings());
        EXPECT_NE(lastLine().find("left as it was found"), std::string::npos) << lastLine();
        EXPECT_EQ(docs("settings.json"), player) << "start " << start;
    }
    EXPECT_EQ(docs("settings.json.bad.99"), "kept 99");
    EXPECT_FALSE(files->exists(eng::Folder::Documents, "settings.json.bad.100"));
}

TEST_F(SettingsFixture, AReadOnlyDocumentsFolderLeavesTheFileAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const std::string player = "{\"soundstate\":\"off\",";
    stored(player);
    // Mode 0555 still lets the file be read, but nothing in the folder can be created, renamed or
    // removed.
    ASSERT_EQ(::chmod((root / "docs").c_str(), 0555), 0);
    restart();
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console[0].find("could not be put aside (Permission denied); it is left as it is"), std::string::npos)
        << console[0];
    EXPECT_TRUE(shippedSwitches());
    EXPECT_FALSE(gameconfig->saveSettings());
    ::chmod((root / "docs").c_str(), 0755);
    EXPECT_EQ(docs("settings.json"), player);
    EXPECT_FALSE(files->exists(eng::Folder::Documents, "settings.json.bad"));
}

// A child process saves the switches over and over and is killed at a
// random moment, three hundred times: the file is always the record before a
// save or after it, never a mix or a cut; what the killed saves left behind
// goes at the next start.
TEST_F(SettingsFixture, AKilledSaveLeavesTheOldOrTheNewFileAndTheNextStartClearsUp) {
    stored(R"({"soundstate":"on","musicstate":"on","bannerstate":"on","padding":")" + std::string(16000, 'p') +
           "\"}");
    gameconfig->openSettings();
    gameconfig->getAppConfig().soundstate = Switch::off();
    ASSERT_TRUE(gameconfig->saveSettings());
    const std::string off = docs("settings.json");
    gameconfig->getAppConfig().soundstate = Switch::on();
    ASSERT_TRUE(gameconfig->saveSettings());
    const std::string on = docs("settings.json");

    std::mt19937 rng(20260611);
    std::uniform_int_distribution<int> pause(0, 3000);  // microseconds
    int sawOff = 0;
    for (int round = 0; round < 300; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            GameConfig saver(files.get());
            saver.console = [](const std::string&) {};
            saver.openSettings();
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            for (;;) {
                Switch& sound = saver.getAppConfig().soundstate;
                sound = sound.flipped();
                saver.saveSettings();
            }
        }
        ::close(ready[1]);
        char c = 0;
        ssize_t got = ::read(ready[0], &c, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the saving child did not start";
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        std::string now = docs("settings.json");
        ASSERT_TRUE(now == on || now == off) << "round " << round << ": " << now.size() << " bytes";
        sawOff += now == off;
    }
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(root / "docs"))
        leftovers += e.path().filename().string().rfind("settings.json.tmp", 0) == 0;
    EXPECT_TRUE(leftovers > 0 || (sawOff > 0 && sawOff < 300)) << "no kill fell inside the saving";

    EXPECT_EQ(files->removeLeftoverTemporaries(), leftovers);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "docs")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
    restart();
    EXPECT_TRUE(console.empty()) << lastLine();
}

}  // namespace
