// The scenario driver, through the built game binary: output lines, touch
// commands, screenshots, errors and exit codes, and byte-for-byte repeats.
// The alert commands also run against the game in this process, where the
// test itself asks the game for an alert (no screen of the game shows one
// from a script yet).
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/driver.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/null_audio.h"
#include "support/http_server.h"
#include "support/loopback.h"
#include "support/promotion_record.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int status = -1;
    std::string out, err;
};

fs::path scratch() {
    fs::path p = fs::temp_directory_path() / ("fq-driver-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// Each test process leaves nothing of its scratch folder behind.
struct ScratchCleanup : ::testing::Environment {
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("fq-driver-" + std::to_string(::getpid())), ec);
    }
};
const auto* const kScratchCleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// Runs the game headless on `script`; the binary is the one this build made.
// A headless run has no network address but those its settings name, so
// unless a test names its loopback servers, the probe finds no network at
// once and nothing is sent.
GameRun play(const std::string& script, const std::string& extra = "") {
    fs::path dir = scratch();
    fs::path scriptFile = dir / "script.txt", errFile = dir / "err.txt";
    std::ofstream(scriptFile) << script;
    // The browser's driver test replays these scenarios in the page: it asks
    // for each script and its command line in a file of JSON lines.
    if (const char* record = std::getenv("FQ_RECORD_DRIVER_SCRIPTS")) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::ofstream(record, std::ios::app)
            << nlohmann::json{{"test", std::string(test->test_suite_name()) + "." + test->name()},
                              {"args", extra},
                              {"script", script}}
                   .dump()
            << "\n";
    }
    std::string cmd = std::string(FQ_TEST_BINARY_DIR) + "/fizzlum-quirk --headless --seed 3 --documents " +
                      (dir / "docs").string() + " " + extra + " --script " + scriptFile.string() + " 2>" +
                      errFile.string();
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
}

std::vector<nlohmann::json> lines(const std::string& out) {
    std::vector<nlohmann::json> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(nlohmann::json::parse(l));
    return v;
}

TEST(Driver, PrintsOneJsonLinePerPrintingCommand) {
    GameRun r = play("# a comment\n\nadvance 250\nstate\ntap 10 10\nstate\ntexts\nquit\nstate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;  // nothing after quit
    EXPECT_EQ(out[0]["time"], 250);
    EXPECT_EQ(out[1]["time"], 283);  // a tap takes two frames
    ASSERT_TRUE(out[2]["texts"].is_array());
    bool tagline = false;  // the splash's, 55 right of the centre
    for (auto& t : out[2]["texts"]) {
        ASSERT_TRUE(t["w"].is_number() && t["h"].is_number()) << t.dump();
        if (t["text"] != "\"Moonwright in his secret laboratory.\"") continue;
        tagline = true;
        // One line of small print: much wider than high, as drawn.
        EXPECT_GT(t["w"].get<double>(), 4 * t["h"].get<double>()) << t.dump();
        EXPECT_GT(t["h"].get<double>(), 5) << t.dump();
    }
    EXPECT_TRUE(tagline) << r.out;
}

TEST(Driver, PressTapsTheObjectShowingTheText) {
    GameRun r = play("advance 9000\npress image:speakon.png\nstate\npress image:speakoff.png\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(out[0]["config"]["soundstate"], "off");
    EXPECT_EQ(out[1]["config"]["soundstate"], "on");
}

TEST(Driver, ScriptErrorsNameTheLineAndExitWithTwo) {
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {"advance 10\nfly away\n", "error: line 2: unknown command \"fly\"\n"},
        {"advance\n", "error: line 1: usage: advance MS\n"},
        {"tap 1 x\n", "error: line 1: Y must be a number, not \"x\"\n"},
        {"\n# note\npress Nobody Here\n", "error: line 3: nothing to press shows \"Nobody Here\"\n"},
        {"key home\n", "error: line 1: key must be back or menu, not \"home\"\n"},
        {"screenshot\n", "error: line 1: usage: screenshot FILE [SCALE]\n"},
        {"seed -1\n", "error: line 1: N must be a whole number from 0 to 4294967295\n"},
    };
    for (const auto& c : cases) {
        GameRun r = play(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err;
    }
    struct Later {
        std::string script;
        std::string message;
    } more[] = {
        {"start 9 1\n", "MODE must be 1 to 5"},
        {"start 0 1\n", "MODE must be 1 to 5, not \"0\""},
        {"start 11 1\n", "MODE must be 1 to 5, not \"11\""},
        {"start Easy 1\n", "MODE must be 1 to 5, not \"Easy\""},
        {"board mode=6\nend\n", "usage: board [mode=M]"},
        {"board mode=\nend\n", "usage: board [mode=M]"},
        {"start 3 61\n", "LEVEL must be a level of the table (1 to 60)"},
        {"swap 5 left\n", "no level is being played"},
        {"alert OK\n", "no alert is open"},
        {"board\na b c\n", "has no \"end\""},
        {"board moves=x\nend\n", "usage: board"},
        {"board\na b c\na q c\na b c\nend\n", "board: row 2, column 2"},
        {"start 3 1\nswap 100 left\n", "CELL must be a cell of the board (1 to 99)"},
        {"start 3 1\nswap 5 sideways\n", "DIR must be left, right, up or down"},
    };
    for (const auto& c : more) {
        GameRun r = play(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err;
    }
}

// Numbers past what a command can take are refused by name, never wrapped
// into another value (2147483648 swaps is not "no limit", cell 4294967297 is
// not cell 1) nor let through to freeze or hang the clock.
TEST(Driver, NumbersOutOfRangeAreRefusedNotWrapped) {
    const std::string grid = "a b c\nb c a\nc a b\nend\n";
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {"advance 10\nadvance 2e17\n", "error: line 2: MS must be at most 86400000 (one day), not \"2e17\""},
        {"advance 86400000.5\n", "error: line 1: MS must be at most 86400000"},
        {"advance 1e39\n", "error: line 1: MS must be at most 86400000"},
        {"advance -0.5\n", "error: line 1: MS must not be negative"},
        {"advance nan\n", "error: line 1: MS must be a number, not \"nan\""},
        {"settle 1e300\n", "error: line 1: MAX must be at most 86400000 (one day)"},
        {"netwait 86400001\n", "error: line 1: MAX must be at most 86400000 (one day)"},
        {"board moves=2147483648\n" + grid, "error: line 1: usage: board"},
        {"board time=9223372036854775808\n" + grid, "error: line 1: usage: board"},
        {"board target=-2\n" + grid, "error: line 1: usage: board"},
        {"board moves=+-5\n" + grid, "error: line 1: usage: board"},
        {"start 3 4294967297\n", "error: line 1: LEVEL must be a level of the table (1 to 60), not \"4294967297\""},
        {"start 3 99999999999999999999\n", "error: line 1: LEVEL must be a level of the table"},
        {"start 3 1\nswap 4294967297 up\n", "error: line 2: CELL must be a cell of the board (1 to 99)"},
        {"start 3 1\nswap -4294967295 up\n", "error: line 2: CELL must be a cell of the board (1 to 99)"},
        {"seed 4294967296\n", "error: line 1: N must be a whole number from 0 to 4294967295"},
        {"seed 18446744073709551617\n", "error: line 1: N must be a whole number from 0 to 4294967295"},
        {"tap 1e39 5\n", "error: line 1: X must be from -1000000 to 1000000, not \"1e39\""},
        {"drag 1 2 3 -1000001\n", "error: line 1: Y2 must be from -1000000 to 1000000"},
        {"screenshot shot.png 1e300\n", "error: line 1: SCALE must be above 0 and at most 8, not \"1e300\""},
    };
    for (const auto& c : cases) {
        GameRun r = play(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << "got: " << r.err;
    }
    // The largest values are taken as they are.
    GameRun r = play("board moves=2147483647 time=2147483647 target=2147483647\n" + grid +
                     "state\nsettle 86400000\nnetwait 86400000\nseed 4294967295\nadvance 0.5\nstart 3 +60\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_EQ(out[0]["level"]["movesleft"], 2147483647);
    EXPECT_EQ(out[0]["level"]["expires"], 2147483647);
    EXPECT_EQ(out[0]["level"]["scorecap"], 2147483647);
    EXPECT_EQ(out[0]["level"]["hasmovesleft"], true);
    EXPECT_EQ(out[1]["settled"], true);
    EXPECT_EQ(out[2]["netwait"], true);
    EXPECT_EQ(out[3]["level"]["levelid"], 60);
}

// A drawn board must leave room for a run, as a level of the table must: one
// made only of holes is refused, and no level starts.
TEST(Driver, ABoardWhereNoRunCanFormIsRefused) {
    const std::string boards[] = {
        "board\n- - -\n- - -\n- - -\nend\nstate\n",
        "board moves=5\na - b -\n- c - d\ne - a -\nend\nstate\n",
    };
    for (const auto& script : boards) {
        GameRun r = play(script);
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_NE(r.err.find("error: line 1: board: no three cells side by side"), std::string::npos)
            << script << "got: " << r.err;
        EXPECT_EQ(r.out, "") << script;
    }
}

// A drag that begins on a piece that cannot move moves nothing, even where it
// ends over a balloon that could: on level 29 (seed 2) cell 47 holds an icing
// and the balloon to its right, in cell 58, could swap down.
TEST(Driver, ADragFromAnIcingMovesNothing) {
    GameRun r = play("start 3 29\nstate\nswap 47 right\nstate\nsettle\nstate\n", "--seed 2");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    const auto& before = out[0]["level"];
    // Cell 47 is column 5, row 3: the ninth row from the top.
    ASSERT_EQ(before["board"][8].get<std::string>().substr(8, 1), "I") << before["board"][8];
    EXPECT_EQ(out[1]["level"]["swapping"], false);
    EXPECT_EQ(out[3]["level"]["board"], before["board"]);
    EXPECT_EQ(out[3]["level"]["movesleft"], before["movesleft"]);
    EXPECT_EQ(out[3]["level"]["cascaders"], before["cascaders"]);
}

TEST(Driver, StartBeginsPlayOnTheTablesLevel) {
    GameRun r = play("start 4 2\nstate\nsounds\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u);
    const auto& level = out[0]["level"];
    EXPECT_EQ(out[0]["screen"], "level");
    EXPECT_EQ(out[0]["panel"], "");
    EXPECT_EQ(level["levelmode"], "4");
    EXPECT_EQ(level["levelid"], 2);
    EXPECT_EQ(level["status"], "playing");
    EXPECT_EQ(level["movesleft"], 18) << "level 2 in Hard";
    EXPECT_EQ(level["scorecap"], 16500);
    EXPECT_EQ(level["hud"]["moves"], "18");
    EXPECT_EQ(level["hud"]["target"], "16,500");
    ASSERT_EQ(level["board"].size(), 11u);
    std::string middle = level["board"][5];
    EXPECT_NE(middle.find("m:"), std::string::npos) << "the mystery balloon in cell 50";
    std::string top = level["board"][0];
    EXPECT_EQ(top.substr(0, 3), "- -") << "the corner holes";
    bool levelintro = false;
    for (auto& s : out[1]["played"]) levelintro |= s == "levelintro";
    EXPECT_TRUE(levelintro) << r.out;
}

TEST(Driver, ADrawnBoardPlaysATurnThatSettles) {
    GameRun r = play(
        "board moves=5 target=100000\n"
        "a c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\n"
        "end\nsounds\nswap 8 right\nstate\nsettle\nstate\nsounds\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_TRUE(out[1]["level"]["swapping"]);
    EXPECT_EQ(out[2]["settled"], true);
    const auto& after = out[3]["level"];
    EXPECT_EQ(after["movesleft"], 4);
    EXPECT_EQ(after["scorebuffer"], 150);
    EXPECT_EQ(after["cascaders"], 1);
    EXPECT_EQ(after["board"][3], "d e a c d") << "rows below the run are untouched";
    std::string played = out[4]["played"].dump();
    for (const char* s : {"\"swap\"", "\"match\"", "\"drop\""}) EXPECT_NE(played.find(s), std::string::npos) << played;
}

// A copy of the resource folder with another level table.
fs::path resourcesWithTable(const std::string& table) {
    fs::path res = scratch() / "res";
    fs::create_directories(res);
    for (auto& e : fs::directory_iterator(FQ_TEST_RESOURCE_DIR))
        if (e.path().filename() != "leveldefs.json") fs::copy(e.path(), res / e.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream(res / "leveldefs.json", std::ios::binary) << table;
    return res;
}

std::string shippedTable() {
    std::ifstream in(std::string(FQ_TEST_RESOURCE_DIR) + "/leveldefs.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Driver, BrokenLevelTableStopsTheGameWithTheLevelAndField) {
    std::string table = shippedTable();
    auto at = table.find("\"movesleft\"");
    table.replace(at, std::string("\"movesleft\"").size(), "\"moves\"");
    GameRun r = play("state\n", "--resources " + resourcesWithTable(table).string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("level 1"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(Driver, ADeepOrHugeLevelTableStopsTheGameWithAShortMessage) {
    std::string deep = shippedTable();
    const std::string limit = "\"movesleft\": -1";
    ASSERT_NE(deep.find(limit), std::string::npos);
    deep.replace(deep.find(limit), limit.size(),
                 "\"movesleft\": " + std::string(100000, '[') + std::string(100000, ']'));
    const std::pair<std::string, const char*> cases[] = {
        {deep, "leveldefs.json cannot be used: it is nested deeper than 16 levels"},
        {"[" + std::string(5 << 20, ' ') + "]", "leveldefs.json cannot be used: it is larger than 4194304 bytes"},
    };
    for (const auto& [table, message] : cases) {
        GameRun r = play("state\n", "--resources " + resourcesWithTable(table).string());
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err.substr(0, 500);
        EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 500);
        EXPECT_EQ(r.out, "");
    }
    fs::remove_all(scratch());
}

// What an earlier run can leave in the documents folder: a valid record
// nested a hundred thousand deep (which used to crash every start until the
// player deleted it), and temporary files of saves killed half-way.
TEST(Driver, AStartCopesWithWhatEarlierRunsLeftInTheDocuments) {
    fs::path docs = scratch() / "docs";
    fs::remove_all(docs);
    fs::create_directories(docs);
    const std::string deep = R"({"soundstate":"off","musicstate":"on","bannerstate":"on","x":)" +
                             std::string(100000, '[') + std::string(100000, ']') + "}";
    std::ofstream(docs / "settings.json") << deep;
    pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string leftover = "settings.json.tmp" + std::to_string(ended);
    std::ofstream(docs / leftover) << R"({"soundstate":)";

    GameRun r = play("advance 9000\nstate\n");  // the switches are read when the splash hands over
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
    EXPECT_EQ(lines(r.out).size(), 1u);
    EXPECT_NE(r.err.find("settings.json could not be used (it is larger than 65536 bytes); it was kept as "
                         "settings.json.bad"),
              std::string::npos)
        << r.err.substr(0, 500);
    std::ifstream kept(docs / "settings.json.bad");
    std::stringstream ss;
    ss << kept.rdbuf();
    EXPECT_TRUE(ss.str() == deep) << "the player's file is kept as it was";
    EXPECT_FALSE(fs::exists(docs / leftover));
    fs::remove_all(scratch());
}

// The way in as a player takes it: the splash, the main screen, play, a
// mode, the pages and back, and a level box into its level.
TEST(Driver, TheWayInLeadsFromTheSplashThroughTheMenusIntoALevel) {
    const std::string script =
        "state\nadvance 7900\nstate\nadvance 600\nstate\n"     // splash, then the main screen
        "press image:playbtn.png\npress image:playbtn.png\nadvance 600\nstate\n"  // a second tap is nothing
        "key back\nadvance 600\nstate\n"                          // back to the main screen
        "key back\nstate\nkey back\n"                               // the quit confirmation, and closed
        "press image:playbtn.png\nadvance 600\npress Hard\nadvance 600\nstate\n"
        "key back\nadvance 600\nstate\npress Hard\nadvance 600\n"          // back to the modes, and in again
        "press image:rightarrow.png\nadvance 400\npress image:rightarrow.png\nadvance 400\ntexts\n"
        "press image:leftarrow.png\nadvance 400\npress image:leftarrow.png\nadvance 400\n"
        "tap 98 48\nadvance 400\nstate\n"                         // box 2 is locked
        "tap 35 48\nadvance 400\nstate\n";                        // box 1 starts level 1 of Hard
    GameRun r = play(script);
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 11u) << r.out;
    EXPECT_EQ(out[0]["screen"], "splash");
    EXPECT_EQ(out[1]["screen"], "splash");
    EXPECT_EQ(out[2]["screen"], "mainscreen");
    EXPECT_EQ(out[3]["screen"], "choosemain");
    EXPECT_EQ(out[4]["screen"], "mainscreen");
    EXPECT_EQ(out[5]["screen"], "mainscreen") << "back on the main screen does not end the game";
    EXPECT_EQ(out[5]["panel"], "exitdialog");
    EXPECT_EQ(out[6]["screen"], "levelchoose");
    EXPECT_EQ(out[7]["screen"], "choosemain") << "back on the level selection";
    std::string page3 = out[8].dump();
    EXPECT_NE(page3.find("\"Hard Mode : Choose level box.\""), std::string::npos) << page3;
    EXPECT_NE(page3.find("\"text\":\"3\""), std::string::npos) << "the page number" << page3;
    EXPECT_EQ(out[9]["screen"], "levelchoose") << "a locked box does nothing";
    EXPECT_EQ(out[10]["screen"], "level");
    EXPECT_EQ(out[10]["level"]["levelmode"], "4");
    EXPECT_EQ(out[10]["level"]["levelid"], 1);
    EXPECT_EQ(out[10]["panel"], "objectives");
}

// A finger that goes down on the play button and slides off before lifting
// opens nothing and clicks nothing, as on a phone; a tap still plays.
TEST(Driver, APressThatSlidesOffThePlayButtonLeavesTheMainScreenShown) {
    GameRun r = play("advance 9000\nsounds\ndrag 160 320 300 60\nadvance 1000\nstate\nsounds\n"
                     "press image:playbtn.png\nadvance 1000\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_EQ(out[1]["screen"], "mainscreen");
    EXPECT_EQ(out[2]["played"], nlohmann::json::array());
    EXPECT_EQ(out[3]["screen"], "choosemain");
}

// The options menu over a level: the state shows it and the paused status;
// closed, play goes on; restart starts the level afresh; home leaves it.
TEST(Driver, TheOptionsMenuPausesTheLevelAndLeadsOutOfIt) {
    GameRun r = play(
        "start 3 5\npress Options\nadvance 800\nstate\nkey back\nstate\n"
        "press image:exit.png\nadvance 800\nstate\n"
        "key back\nadvance 800\npress image:btnrestart.png\nadvance 1500\nstate\n"
        "start 3 5\npress Options\nadvance 800\npress image:btnhome.png\nadvance 1500\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_EQ(out[0]["panel"], "leveloptions");
    EXPECT_EQ(out[0]["level"]["status"], "options");
    EXPECT_EQ(out[1]["panel"], "leveloptions") << "back does nothing while the menu is open";
    EXPECT_EQ(out[2]["panel"], "");
    EXPECT_EQ(out[2]["level"]["status"], "playing");
    EXPECT_EQ(out[3]["screen"], "level");
    EXPECT_EQ(out[3]["panel"], "objectives") << "restart starts the level afresh";
    EXPECT_EQ(out[3]["level"]["levelid"], 5);
    EXPECT_EQ(out[4]["screen"], "mainscreen");
}

// Playing through: a won level of Medium is kept; its box shows the score,
// the next box opens, and both survive a new start on the same documents.
TEST(Driver, AWonLevelIsKeptAndShownOnTheLevelSelection) {
    fs::remove_all(scratch() / "docs");
    const std::string toLevels = "press image:playbtn.png\nadvance 600\npress Medium\nadvance 800\ntexts\n";
    GameRun won = play("board mode=3 level=1\na c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\nend\n"
                       "swap 8 right\nsettle\nadvance 12000\nstate\npress image:btnhome.png\nadvance 1500\n" +
                       toLevels);
    ASSERT_EQ(won.status, 0) << won.err;
    auto out = lines(won.out);
    ASSERT_EQ(out.size(), 3u) << won.out;
    EXPECT_EQ(out[1]["panel"], "completed");
    int64_t score = out[1]["level"]["scorebuffer"];
    ASSERT_GT(score, 0);
    std::ifstream f(scratch() / "docs" / "levels.json");
    auto stored = nlohmann::json::parse(f);
    EXPECT_EQ(stored["3"]["1"]["score"], score);
    EXPECT_EQ(stored["3"]["2"]["unlocked"], "T");
    EXPECT_EQ(stored["2"]["2"]["unlocked"], "F");

    // A text among the level boxes (the logo's scattered letters stand far
    // off the screen).
    auto shows = [](const nlohmann::json& texts, const std::string& what) {
        for (const auto& t : texts["texts"])
            if (t["text"] == what && t["x"] >= 0 && t["x"] <= 320 && t["y"] >= 0 && t["y"] <= 340) return true;
        return false;
    };
    EXPECT_TRUE(shows(out[2], std::to_string(score))) << out[2].dump();
    EXPECT_TRUE(shows(out[2], "2")) << "box 2 is numbered, so open";
    EXPECT_FALSE(shows(out[2], "3")) << "box 3 is still locked";

    GameRun again = play("advance 8600\n" + toLevels);
    ASSERT_EQ(again.status, 0) << again.err;
    auto later = lines(again.out);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_TRUE(shows(later[0], std::to_string(score))) << later[0].dump();
    EXPECT_TRUE(shows(later[0], "2"));
    fs::remove_all(scratch() / "docs");
}

// The main screen's windows through the binary: the about panel, the guide
// and the quit confirmation, each named in the state while open; back on
// the main screen opens the confirmation and closes it again; "Quit" ends
// the run with status 0.
TEST(Driver, TheMainScreensWindowsOpenCloseAndQuit) {
    GameRun r = play(
        "advance 9000\n"
        "press About\nadvance 800\nstate\npress image:exit.png\nadvance 400\nstate\n"
        "press How to Play\nadvance 800\npress Next\ntexts\nstate\npress image:exit.png\nadvance 400\nstate\n"
        "key back\nstate\nkey back\nstate\npress image:exit.png\nadvance 600\nstate\n"
        "press [ Quit Please ]\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 8u) << "nothing after the quit: " << r.out;
    EXPECT_EQ(out[0]["panel"], "about");
    EXPECT_EQ(out[0]["config"]["modaled"], true);
    EXPECT_EQ(out[1]["panel"], "");
    EXPECT_EQ(out[1]["config"]["modaled"], false);
    EXPECT_NE(out[2].dump().find("How to Play - Page 2 of 14"), std::string::npos) << out[2].dump();
    EXPECT_EQ(out[3]["panel"], "howto");
    EXPECT_EQ(out[4]["panel"], "");
    EXPECT_EQ(out[5]["panel"], "exitdialog");
    EXPECT_EQ(out[5]["config"]["modaledwindow"], "exitbox");
    EXPECT_EQ(out[6]["panel"], "") << "back again closes it";
    EXPECT_EQ(out[6]["config"]["modaledwindow"], "");
    EXPECT_EQ(out[7]["panel"], "exitdialog") << "the quit icon opens it too";
}

// start reaches any level from wherever the game stands, locked or not,
// the splash first run to its end.
TEST(Driver, StartReachesALockedLevelFromTheSplashAndFromTheMenus) {
    GameRun r = play("start 5 60\nstate\nstart 2 33\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(out[0]["level"]["levelid"], 60);
    EXPECT_EQ(out[0]["level"]["levelmode"], "5");
    EXPECT_EQ(out[0]["panel"], "");
    EXPECT_EQ(out[1]["level"]["levelid"], 33);
}

TEST(Driver, UnhandledBackKeyEndsTheGame) {
    GameRun r = play("key back\nstate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "the game ended before the state line";
}

TEST(Driver, WithoutAnOpenAlertStateShowsNoneAndPressingOneIsAnError) {
    GameRun r = play("advance 100\nstate\nstart 3 1\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (auto& s : lines(r.out)) EXPECT_FALSE(s.contains("alert")) << s.dump();
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {"alert\n", "error: line 1: usage: alert BUTTON\n"},
        {"advance 100\nalert Not now\n", "error: line 2: no alert is open\n"},
        {"start 3 1\nalert OK\n", "error: line 2: no alert is open\n"},
    };
    for (const auto& c : cases) {
        GameRun e = play(c.script);
        EXPECT_EQ(e.status, 2) << c.script;
        EXPECT_NE(e.err.find(c.message), std::string::npos) << "got: " << e.err;
    }
}

// The game built as main() builds it, headless, driven by scripts in turns
// so that the test can ask for alerts between them.
struct GameInProcess : ::testing::Test {
    fs::path dir = scratch() / "in-process";
    eng::Runtime rt{3};
    eng::Files files{(dir / "docs").string(), FQ_TEST_RESOURCE_DIR};
    eng::NullAudio audio;
    eng::headless::HeadlessHost host{rt, FQ_TEST_RESOURCE_DIR, files.documentsDir()};
    app::App game{rt, files, audio};
    app::Driver driver{host, game};
    std::vector<std::string> answers;

    void SetUp() override {
        fs::create_directories(dir / "docs");
        game.gameconfig().applySettings(
            {{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(testsupport::Loopback::closedPort())}});
        std::string error;
        ASSERT_TRUE(game.loadLevels(error)) << error;
        game.start();
    }
    // Runs a script; returns its output lines, and the error text in `err`.
    std::vector<nlohmann::ordered_json> run(const std::string& script, int expectStatus = 0,
                                            std::string* err = nullptr) {
        std::istringstream in(script);
        std::ostringstream out, errors;
        EXPECT_EQ(driver.run(in, out, errors), expectStatus) << errors.str();
        if (err) *err = errors.str();
        std::vector<nlohmann::ordered_json> v;
        std::istringstream lines(out.str());
        for (std::string l; std::getline(lines, l);) v.push_back(nlohmann::ordered_json::parse(l));
        return v;
    }
    void ask(const std::string& title, std::vector<std::string> buttons) {
        game.gameconfig().alert(title, "Would you like to?", std::move(buttons),
                                [this, title](int i, const std::string& label) {
                                    answers.push_back(title + ":" + std::to_string(i) + ":" + label);
                                });
    }
    static std::vector<std::string> keys(const nlohmann::ordered_json& j) {
        std::vector<std::string> k;
        for (auto& [key, value] : j.items()) k.push_back(key);
        return k;
    }
};

TEST_F(GameInProcess, StateShowsTheOpenAlertInItsPlaceAndAlertPressesItsButton) {
    run("advance 100\n");
    ask("Rate the game", {"Not now", "Rate it"});
    ask("Second", {});
    auto out = run("state\nalert Rate it\nstate\nalert OK\nstate\n");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(keys(out[0]), (std::vector<std::string>{"time", "screen", "panel", "alert", "promotion", "ads", "config"}));
    EXPECT_EQ(out[0]["alert"].dump(),
              R"({"title":"Rate the game","message":"Would you like to?","buttons":["Not now","Rate it"]})");
    EXPECT_EQ(out[1]["alert"]["title"], "Second") << "the queued alert comes up";
    EXPECT_EQ(out[1]["alert"]["buttons"], nlohmann::json::parse(R"(["OK"])"));
    EXPECT_FALSE(out[2].contains("alert"));
    EXPECT_EQ(answers, (std::vector<std::string>{"Rate the game:1:Rate it", "Second:0:OK"}));

    run("start 3 1\n");
    ask("Quit?", {"Yes", "No"});
    out = run("state\n");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(keys(out[0]), (std::vector<std::string>{"time", "screen", "panel", "alert", "promotion", "ads", "config", "level"}));
}

TEST_F(GameInProcess, AnOpenAlertKeepsThePlayerOffTheScreenBelow) {
    run("advance 9000\n");
    ask("Wait", {"Fine"});
    std::string err;
    run("alert Later\n", 2, &err);
    EXPECT_EQ(err, "error: line 1: the alert has no button \"Later\"\n");
    // The main screen's speaker switch, and the back key, which would open
    // the quit confirmation.
    auto out = run("press image:speakon.png\nkey back\nstate\nalert Fine\npress image:speakon.png\nstate\n");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["config"]["soundstate"], "on") << "the press under the alert did nothing";
    EXPECT_EQ(out[1]["config"]["soundstate"], "off") << "the press after the answer counted";
    EXPECT_FALSE(rt.quitRequested());
    EXPECT_EQ(answers, (std::vector<std::string>{"Wait:0:Fine"}));
}

// A settings.json switch with a value the game does not know (a file edited
// by hand) is shown as it is stored and is neither on nor off: the main
// screen shows the speaker as off, and a tap on it turns all sound on and
// stores "on", the other switches as they were.
TEST_F(GameInProcess, AnUnknownStoredSwitchShowsAsStoredAndATapTurnsItOn) {
    std::ofstream(dir / "docs" / "settings.json") << R"({"soundstate":"loud","musicstate":"off","bannerstate":"on"})";
    auto out = run("advance 9000\nstate\npress image:speakoff.png\nstate\n");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["config"].dump(), R"({"soundstate":"loud","musicstate":"off","bannerstate":"on","levelstarts":0,)"
                                       R"("numchannels":0,"modaled":false,"modaledwindow":""})");
    EXPECT_EQ(out[1]["config"]["soundstate"], "on");
    EXPECT_EQ(*files.readText(eng::Folder::Documents, "settings.json"),
              R"({"soundstate":"on","musicstate":"off","bannerstate":"on"})");
    EXPECT_FALSE(files.exists(eng::Folder::Documents, "settings.json.bad")) << "the file was usable";
}

// A stored switch added to the settings table needs nothing else to be read
// from settings.json, saved there and shown in the state beside the others.
TEST_F(GameInProcess, AStoredSwitchAddedToTheTableShowsInTheState) {
    static game::Switch vibration;
    static game::SettingsTable table = [] {
        game::SettingsTable t = game::gameSettings();
        t.push_back(game::storedSwitch("vibrationstate", [](game::AppConfig&) -> game::Switch& { return vibration; },
                                       game::Switch::on(), false));
        return t;
    }();
    game.gameconfig().useSettingsTable(table);
    std::ofstream(dir / "docs" / "settings.json")
        << R"({"soundstate":"on","musicstate":"on","bannerstate":"on","vibrationstate":"off"})";
    auto out = run("advance 9000\nstate\npress image:speakon.png\n");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(keys(out[0]["config"]), (std::vector<std::string>{"soundstate", "musicstate", "bannerstate", "vibrationstate",
                                                                  "levelstarts", "numchannels", "modaled", "modaledwindow"}));
    EXPECT_EQ(out[0]["config"]["vibrationstate"], "off");
    EXPECT_EQ(*files.readText(eng::Folder::Documents, "settings.json"),
              R"({"soundstate":"off","musicstate":"on","bannerstate":"on","vibrationstate":"off"})")
        << "saved with the others";
}

// `start` and `board` answer every alert open, topmost first, each with its
// dismissing button (its last), its answer run as for a press of it; an
// alert that an answer asks for is answered in its turn.
TEST_F(GameInProcess, StartAndBoardAnswerEveryQueuedAlertWithItsDismissingButton) {
    const std::string begins[] = {"start 3 1\n", "board\na c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\nend\n"};
    for (const std::string& begin : begins) {
        SCOPED_TRACE(begin.substr(0, begin.find('\n')));
        answers.clear();
        run("advance 9000\n");
        ask("Update", {"Update now", "Update later"});
        game.gameconfig().alert("Chain", "", {"OK"}, [this](int i, const std::string& label) {
            answers.push_back("Chain:" + std::to_string(i) + ":" + label);
            ask("Asked by an answer", {"Yes", "No"});
        });
        ask("Last", {});
        auto out = run(begin + "state\n");
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(answers, (std::vector<std::string>{"Update:1:Update later", "Chain:0:OK", "Last:0:OK",
                                                     "Asked by an answer:1:No"}));
        EXPECT_FALSE(out[0].contains("alert")) << out[0].dump();
        EXPECT_EQ(out[0]["screen"], "level");
        EXPECT_EQ(out[0]["panel"], "");
        EXPECT_EQ(out[0]["level"]["status"], "playing");
    }
}

// A downloaded picture in the documents folder, as the game will show one:
// a screenshot has it, and a script presses it by its file name.
TEST_F(GameInProcess, ADocumentsPictureIsDrawnAndPressedByItsName) {
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 328, 158, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(red, (dir / "docs" / "promo.png").c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(red);
    run("advance 9000\n");
    auto promo = rt.stage().newImage(eng::Folder::Documents, "promo.png", 164, 79, 160, 240);
    int taps = 0;
    promo->setTouchListener([&](const eng::TouchEvent& e) {
        if (e.phase == eng::TouchPhase::Ended) ++taps;
        return true;
    });
    fs::path shot = dir / "promo-shot.png";
    run("press image:promo.png\nscreenshot " + shot.string() + " 1\n");
    EXPECT_EQ(taps, 1);
    SDL_Surface* s = IMG_Load(shot.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    ASSERT_NE(rgb, nullptr);
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<Uint32*>(rgb->pixels)[240 * (rgb->pitch / 4) + 160], rgb->format, &r, &g, &b);
    EXPECT_EQ(static_cast<int>(r), 255);
    EXPECT_EQ(g + b, 0);
    SDL_FreeSurface(rgb);
}

// A tapped web link: the probe runs while frames go on, and its answer opens
// the page, or, offline, shows the alert and opens nothing. The virtual
// timeline is the same either way and whatever the network's speed.
TEST(Driver, AWebLinkOpensOnlineAndAlertsOffline) {
    testsupport::Loopback online;
    const std::string fbpage = "https://www.facebook.com/quillorygames";
    const std::string script =
        "advance 9000\npress image:fb.png\nnetwait\nlinks\nstate\nadvance 100\nstate\nlinks\n";
    auto run = [&](int port) {
        return play(script, "--setting probe.host=127.0.0.1 --setting probe.port=" + std::to_string(port) +
                                " --setting fbpage=" + fbpage);
    };

    GameRun on = run(online.port());
    ASSERT_EQ(on.status, 0) << on.err;
    auto a = lines(on.out);
    ASSERT_EQ(a.size(), 5u) << on.out;
    EXPECT_EQ(a[0]["netwait"], true);
    EXPECT_EQ(a[1]["opened"], nlohmann::json::array({fbpage}));
    EXPECT_FALSE(a[2].contains("alert"));
    EXPECT_EQ(a[2]["time"], 9033) << "netwait does not move the clock";
    EXPECT_EQ(a[4]["opened"], nlohmann::json::array()) << "opened once";

    GameRun off = run(testsupport::Loopback::closedPort());
    ASSERT_EQ(off.status, 0) << off.err;
    auto b = lines(off.out);
    ASSERT_EQ(b.size(), 5u) << off.out;
    EXPECT_EQ(b[1]["opened"], nlohmann::json::array());
    EXPECT_EQ(b[2]["alert"]["title"], "Notification");
    EXPECT_EQ(b[2]["alert"]["message"], "Internet connectivity is required to go to App's FaceBook Page");
    EXPECT_EQ(b[2]["alert"]["buttons"], nlohmann::json::array({"OK"}));
    EXPECT_EQ(b[3]["alert"], b[2]["alert"]) << "the alert waits for its answer";
    EXPECT_EQ(a[3]["time"], b[3]["time"]);
}

// Without netwait the next frame waits for the probe's answer, so a script
// that only advances sees the same run; the alert is then answered.
TEST(Driver, TheProbesAnswerComesAtTheNextFrameAndTheAlertIsAnswered) {
    GameRun r = play("advance 9000\npress image:fb.png\nadvance 17\nstate\nalert OK\nstate\nlinks\n",
                     "--setting probe.host=127.0.0.1 --setting probe.port=" +
                         std::to_string(testsupport::Loopback::closedPort()));
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_TRUE(out[0].contains("alert")) << r.out;
    EXPECT_FALSE(out[1].contains("alert"));
    EXPECT_EQ(out[2]["opened"], nlohmann::json::array());
}

// An alert open when `start` or `board` comes, over whatever the game shows,
// or one whose probe answers while the level is being begun, is answered as
// a player dismissing it would answer it, and the level begins and plays.
TEST(Driver, StartAndBoardAnswerTheOpenAlertAndPlay) {
    const std::string grid = "a c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\nend\n";
    struct Case {
        const char* over;
        std::string before;
        bool openBefore;  // the alert is up when the command comes
    } cases[] = {
        {"the main screen", "advance 9000\npress image:fb.png\nadvance 100\n", true},
        {"the main screen, the probe still to answer", "advance 9000\npress image:fb.png\n", false},
        {"the about panel", "advance 9000\npress About\nadvance 800\npress image:fb.png\nadvance 100\n", true},
        {"a level's options menu", "start 3 1\npress Options\nadvance 800\npress image:fb.png\nadvance 100\n", true},
        {"the game-over dialog",
         "board moves=1 target=100000\n" + grid + "swap 8 right\nsettle\nadvance 4000\npress image:fblike.png\nadvance 100\n",
         true},
    };
    struct Begin {
        std::string command, swap;
    } begins[] = {{"start 3 1\n", "swap 40 right\n"}, {"board moves=5 target=100000\n" + grid, "swap 8 right\n"}};
    for (const auto& c : cases) {
        for (const auto& b : begins) {
            SCOPED_TRACE(std::string(c.over) + ", then " + b.command.substr(0, b.command.find('\n')));
            GameRun r = play(c.before + "state\n" + b.command + "state\n" + b.swap + "state\nsettle\nstate\nlinks\n");
            ASSERT_EQ(r.status, 0) << r.err;
            // The lines of the script's own, then those of what the case did first.
            auto all = lines(r.out);
            ASSERT_GE(all.size(), 6u) << r.out;
            std::vector<nlohmann::json> out(all.end() - 6, all.end());
            EXPECT_EQ(out[0].contains("alert"), c.openBefore) << out[0].dump();
            if (c.openBefore) {
                EXPECT_EQ(out[0]["alert"]["title"], "Notification");
            }
            EXPECT_FALSE(out[1].contains("alert")) << out[1].dump();
            EXPECT_EQ(out[1]["screen"], "level");
            EXPECT_EQ(out[1]["panel"], "");
            EXPECT_EQ(out[1]["level"]["status"], "playing");
            EXPECT_TRUE(out[2]["level"]["swapping"]) << "the swap was taken";
            EXPECT_EQ(out[3]["settled"], true);
            if (b.swap == "swap 8 right\n") {
                EXPECT_EQ(out[4]["level"]["movesleft"], 4);
                EXPECT_EQ(out[4]["level"]["scorebuffer"], 150);
            }
            EXPECT_EQ(out[5]["opened"], nlohmann::json::array());
        }
    }
}

TEST(Driver, ScreenshotHasTheAskedScale) {
    fs::path shot = scratch() / "shot.png";
    GameRun r = play("advance 100\nscreenshot " + shot.string() + " 2\n");
    ASSERT_EQ(r.status, 0) << r.err;
    SDL_Surface* s = IMG_Load(shot.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 960);
    SDL_FreeSurface(s);
}

TEST(Driver, SameSeedAndScriptGiveTheSameRun) {
    std::string script = "advance 1234\nstate\ndrag 10 10 200 300\nstate\ntexts\nadvance 77\nstate\n";
    GameRun a = play(script), b = play(script);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
}

TEST(Driver, BadCommandLineIsRefusedWithUsage) {
    GameRun r = play("state\n", "--seed banana");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--seed needs a whole number"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
}

}  // namespace

// The notice of a newer version, from a promotion feed on 127.0.0.1: `start`
// and `board` answer it "Update later", which leaves the store page shut,
// where "Update now" (pressed by a script) opens it once the probe answers.
TEST(DriverOverAFeed, StartAndBoardAnswerTheUpdateNoticeUpdateLater) {
    nlohmann::json record = testsupport::promotionRecord();
    record["appversion"] = "7.5";
    record["nag_version_update"] = "T";
    record["log_view"] = "F";
    const std::string feed = nlohmann::json{{testsupport::kPromotionKey, record}}.dump();
    testsupport::HttpServer server([&feed](httplib::Server& s) {
        s.Get("/promote/prfizzlumquirk_google.txt",
              [&feed](const httplib::Request&, httplib::Response& res) { res.set_content(feed, "text/plain"); });
    });
    const std::string settings = " --setting promotions.url=" + server.url("/promote/") +
                                 " --setting probe.host=127.0.0.1 --setting probe.port=" + std::to_string(server.port());
    const std::string notice = "Fizzlum Quirk - New Version Available";

    GameRun pressed = play("advance 13500\nstate\nalert Update now\nnetwait\nadvance 100\nlinks\n", settings);
    ASSERT_EQ(pressed.status, 0) << pressed.err;
    auto p = lines(pressed.out);
    ASSERT_EQ(p.size(), 3u) << pressed.out;
    ASSERT_EQ(p[0]["alert"]["title"], notice) << p[0].dump();
    EXPECT_EQ(p[0]["alert"]["buttons"], nlohmann::json::array({"Update now", "Update later"}));
    EXPECT_EQ(p[2]["opened"], nlohmann::json::array({"market://details?id=com.quillory.fizzlumquirk"}));

    const std::string begins[] = {"start 3 1\n", "board\na c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\nend\n"};
    for (const std::string& begin : begins) {
        SCOPED_TRACE(begin.substr(0, begin.find('\n')));
        GameRun r = play("advance 13500\nstate\n" + begin + "state\nnetwait\nadvance 2000\nstate\nlinks\n", settings);
        ASSERT_EQ(r.status, 0) << r.err;
        auto out = lines(r.out);
        ASSERT_EQ(out.size(), 5u) << r.out;
        ASSERT_EQ(out[0]["alert"]["title"], notice) << out[0].dump();
        EXPECT_FALSE(out[1].contains("alert")) << out[1].dump();
        EXPECT_EQ(out[1]["level"]["status"], "playing");
        EXPECT_FALSE(out[3].contains("alert")) << "no answer asked for the store: " << out[3].dump();
        EXPECT_EQ(out[4]["opened"], nlohmann::json::array());
    }
}

// Ads on the desktop's simulated network, through the driver: the
// interstitial prepared on the main screen is shown when a level starts and
// `start` closes it before the objectives panel; one that loads late comes
// over play, and the countdown waits under it until it is closed.
TEST(Driver, AnInterstitialCoversPlayAndTheCountdownWaitsUnderIt) {
    const std::string ads =
        " --setting adkeys.appid=sim-app --setting adkeys.interstitial_id=sim-int --setting adkeys.testmode=true";
    const std::string board = "a c d e a\nc d e a c\na b d b b\nd e a c d\ne a c d e\nend\n";
    // Loaded on the main screen, shown at once at the level start, closed by `board`.
    GameRun r = play("advance 11000\nstate\nboard time=30\n" + board + "state\n", ads);
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    // In the order the driver's page gives.
    EXPECT_NE(r.out.find(R"("ads":{"state":"active","banner":"closed","interstitial":"loaded","rewardedVideo":"closed",)"
                         R"("rewardedInterstitial":"closed","appOpen":"closed"})"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(out[1]["ads"]["interstitial"], "closed") << "the player closed it";
    EXPECT_EQ(out[1]["panel"], "");

    // Still loading at the level start: shown 2500 ms later, over play.
    r = play("advance 8100\nboard time=30\n" + board +
                 "advance 3000\nstate\ntexts\nadvance 5000\nstate\npress image:exit.png\nadvance 2050\nstate\n",
             ads + " --setting ads.sim.loadms=2000");
    ASSERT_EQ(r.status, 0) << r.err;
    out = lines(r.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]["ads"]["interstitial"], "visible");
    bool card = false, label = false;
    for (auto& t : out[1]["texts"]) {
        card = card || t["text"] == "Advertisement";
        label = label || t["text"] == "Test Ad";
    }
    EXPECT_TRUE(card && label) << out[1].dump();
    const int covered = out[0]["level"]["expires"];
    EXPECT_EQ(out[2]["level"]["expires"], covered) << "five seconds under the ad cost no time";
    EXPECT_EQ(out[3]["ads"]["interstitial"], "closed");
    EXPECT_EQ(out[3]["level"]["expires"], covered - 2) << "closed, the countdown runs on";
}

TEST(Driver, WithoutAnAppIdAdsStayOff) {
    GameRun r = play("advance 12000\nstate\nstart 3 1\nadvance 5000\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (auto& s : lines(r.out)) {
        EXPECT_EQ(s["ads"]["state"], "not-active");
        EXPECT_EQ(s["ads"]["interstitial"], "closed");
    }
}

// With banners on, the banner below the game stays from level to level, and
// `start` closes the objectives panel through the middle of its resume
// button, which the banner, below the content, leaves whole.
TEST(Driver, TheBannerStaysAcrossLevelsAndStartStillBeginsPlay) {
    GameRun r = play("advance 13000\nstate\nstart 3 2\nstate\nstart 3 1\nstate\n",
                     " --setting adkeys.appid=sim-app --setting adkeys.interstitial_id=sim-int"
                     " --setting adkeys.banner_id=sim-ban --setting adkeys.adtoshow=all");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u);
    for (auto& s : out) EXPECT_EQ(s["ads"]["banner"], "visible") << s.dump();
    EXPECT_EQ(out[1]["level"]["levelid"], 2);
    EXPECT_EQ(out[2]["level"]["levelid"], 1);
    EXPECT_EQ(out[2]["panel"], "");
}
