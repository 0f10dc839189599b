// Scripts of the scenario driver made up from a fixed seed and run against the
// built game, headless: every command with good and bad arguments, numbers of
// every kind (huge, negative, NaN, fractions, past 32 and 64 bits), drawn
// boards good and broken (ragged, giant, empty, only holes), turns cut short
// by a new level or a quit, screenshots at odd scales. Whatever the script,
// the game must exit with 0 or 2 within its time, print only lines of JSON,
// name the line of a script error, and leave no sanitizer report.
//
// The generator knows which lines are sure to be refused (bad), which are
// sure to be taken (good) and which depend on what the game shows (a press,
// a start while an alert may be open), so it also checks that an error falls
// on a line that may have one, no later than the first bad line, and that
// every printing command before it printed its line.
//
// The scripts are split into shards, one test each, so ctest runs them side
// by side. The count per shard is fixed by the build (FQ_FUZZ_SCRIPTS_PER_SHARD):
// the same scripts run every time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

#ifndef FQ_FUZZ_SCRIPTS_PER_SHARD
#define FQ_FUZZ_SCRIPTS_PER_SHARD 40
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kShards = 8;
constexpr int kScriptsPerShard = FQ_FUZZ_SCRIPTS_PER_SHARD;
constexpr uint64_t kSeed = 0x5eedf122u;
// Real time one run may take; a run of the sanitizer build takes a few
// seconds at most, so this is a hang.
constexpr auto kRunLimit = std::chrono::seconds(60);

// How a line of a script must fare.
enum class Fate {
    Good,   // always taken
    Maybe,  // taken or refused, depending on what the game shows
    Bad,    // always refused
};

struct Line {
    std::string text;
    Fate fate = Fate::Good;
    bool prints = false;   // a command that prints one line of JSON
    bool mayEnd = false;   // may end the game (quit, a key, a touch ...)
    bool continues = false;  // a row or the "end" of a board block
};

// Draws from the generator without the library's distributions, whose
// results differ between standard libraries: the same seed, the same scripts.
class Dice {
public:
    explicit Dice(uint64_t seed) : gen_(seed) {}
    // 0 to n - 1.
    int below(int n) { return static_cast<int>(gen_() % static_cast<uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(below(static_cast<int>(v.size())))];
    }
    uint32_t word() { return static_cast<uint32_t>(gen_()); }

private:
    std::mt19937_64 gen_;
};

// Numbers as a script writes them, the good ones for each kind of argument
// and the ones the driver must refuse.
struct Numbers {
    Dice& d;

    std::string fraction(double lo, double hi) {
        double v = lo + (hi - lo) * d.below(10001) / 10000.0;
        std::ostringstream s;
        s << v;
        return s.str();
    }
    std::string milliseconds() {
        static const std::vector<std::string> odd = {"0", "0.5", "1", "16.6667", "+20", "1e3", "0.001", "33.3333"};
        if (d.chance(20)) return d.pick(odd);
        if (d.chance(5)) return std::to_string(d.between(10000, 200000));
        return std::to_string(d.between(0, 3000));
    }
    std::string badMilliseconds() {
        static const std::vector<std::string> bad = {
            "-1",   "-0.5",     "nan",  "NaN",   "inf",        "-inf",      "1e400",          "2e17", "1.5e17",
            "1e18", "86400001", "1e300", "x",    "12ms",       "1,000",     "9223372036854775808", "--5", "0x",
            "86400000.01"};
        return d.pick(bad);
    }
    std::string coordinate() {
        static const std::vector<std::string> odd = {"0", "-0", "320", "480", "1e6", "-1e6", "-50.5", "159.999", "1e-30"};
        if (d.chance(15)) return d.pick(odd);
        return d.chance(50) ? std::to_string(d.between(-20, 500)) : fraction(-20, 500);
    }
    std::string badCoordinate() {
        static const std::vector<std::string> bad = {"1e7", "-1000001", "nan", "inf", "1e39", "-1e300", "x", "3..5", "1e"};
        return d.pick(bad);
    }
    std::string limit() {
        static const std::vector<std::string> odd = {"-1", "0", "1", "2147483647", "+5", "007"};
        if (d.chance(30)) return d.pick(odd);
        return std::to_string(d.between(0, 50000));
    }
    std::string badLimit() {
        static const std::vector<std::string> bad = {"2147483648", "4294967295", "9223372036854775808", "-2",
                                                     "-2147483649", "1.5",        "x",                   "",
                                                     "1e3",        "+-1",        "--1",                 "99999999999999999999999"};
        return d.pick(bad);
    }
    std::string badWhole() {
        static const std::vector<std::string> bad = {"0",   "-1",   "4294967297", "-4294967295", "99999999999999999999",
                                                     "1.5", "x",    "+-3",        "1e2",         "18446744073709551617",
                                                     "",    "0x10", " "};
        return d.pick(bad);
    }
};

// The cell tokens a board is drawn with.
std::string goodToken(Dice& d) {
    static const std::vector<std::string> plain = {"a", "b", "c", "d", "e", "f"};
    static const std::vector<std::string> other = {"aV", "bH", "cW", "dX", "Z",     "*",     "T",       "I",    "-",
                                                   ".",  "an", "Zn", "bm", "cm:1",  "dm:L",  "em:w",    "fm:PIE",
                                                   "am:CRATE", "bm:LOCK", "c^1", "d^2", "T^3", "I^1", "*^2", "aHn^2",
                                                   "bm:PIE^3", "."};
    return d.chance(80) ? d.pick(plain) : d.pick(other);
}

std::string badToken(Dice& d) {
    static const std::vector<std::string> bad = {"q",  "aHH", "Tn",     "aVm", "am:GOLD", "a^4", "-^1", "a^",
                                                 "A",  "ab",  "m",      "n",   "*n",      "In",  "^2",  "am:",
                                                 "Zm", "anm", "a^1^2",  "é",   "a,",      "--",  "aX^0"};
    return d.pick(bad);
}

// Whether three cells side by side, none a hole, exist: the rule every board
// has to meet.
bool roomForARun(const std::vector<std::vector<std::string>>& grid) {
    int rows = static_cast<int>(grid.size()), cols = static_cast<int>(grid[0].size());
    auto open = [&](int r, int c) { return grid[static_cast<size_t>(r)][static_cast<size_t>(c)] != "-"; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (!open(r, c)) continue;
            if (r + 2 < rows && open(r + 1, c) && open(r + 2, c)) return true;
            if (c + 2 < cols && open(r, c + 1) && open(r, c + 2)) return true;
        }
    return false;
}

class ScriptMaker {
public:
    ScriptMaker(uint64_t seed, const fs::path& dir) : d_(seed), n_{d_}, dir_(dir) {}

    std::vector<Line> make() {
        lines_.clear();
        cells_ = 0;
        pressable_ = kBeforeLevel;
        alertLikely_ = false;
        int commands = d_.between(1, 14);
        // Most scripts keep to good lines; some end in a bad one, and some
        // have one anywhere.
        int badAt = d_.chance(45) ? d_.below(commands) : -1;
        bool openBoard = false;
        for (int i = 0; i < commands && !openBoard; ++i) {
            if (d_.chance(8)) blank();
            if (i == badAt)
                openBoard = bad();
            else
                good();
        }
        if (!openBoard && d_.chance(70)) add("state", Fate::Good, true);
        return lines_;
    }

private:
    void add(const std::string& text, Fate fate, bool prints = false, bool mayEnd = false) {
        lines_.push_back({text, fate, prints, mayEnd, false});
    }
    void addRow(const std::string& text) { lines_.push_back({text, Fate::Good, false, false, true}); }

    void blank() {
        static const std::vector<std::string> filler = {"", "   ", "# a note", "  # indented note", "\t"};
        lines_.push_back({d_.pick(filler), Fate::Good, false, false, false});
    }

    std::string mode() { return std::to_string(d_.between(1, 5)); }

    std::string shotPath() { return (dir_ / ("shot" + std::to_string(shots_++) + ".png")).string(); }

    // A grid of good tokens, now and then giant or full of holes; `fits` says
    // whether it leaves room for a run.
    std::vector<std::vector<std::string>> grid(bool& fits) {
        int cols = d_.chance(10) ? d_.between(13, 30) : d_.between(3, 9);
        int rows = d_.chance(10) ? d_.between(13, 30) : d_.between(3, 11);
        bool holey = d_.chance(15);
        std::vector<std::vector<std::string>> g(static_cast<size_t>(rows));
        for (auto& row : g)
            for (int c = 0; c < cols; ++c) row.push_back(holey && d_.chance(70) ? "-" : goodToken(d_));
        fits = roomForARun(g);
        return g;
    }

    void boardBlock(const std::string& args, const std::vector<std::vector<std::string>>& g, Fate fate,
                    bool withEnd = true) {
        add("board" + args, fate);
        for (const auto& row : g) {
            std::string text;
            for (size_t c = 0; c < row.size(); ++c) text += (c ? " " : "") + row[c];
            if (d_.chance(5)) text = "  " + text + " ";
            addRow(text);
        }
        if (withEnd) addRow(d_.chance(10) ? " end " : "end");
    }

    std::string boardArgs() {
        std::string a;
        if (d_.chance(50)) a += " mode=" + mode();
        if (d_.chance(50)) a += " moves=" + n_.limit();
        if (d_.chance(30)) a += " time=" + n_.limit();
        if (d_.chance(50)) a += " target=" + n_.limit();
        return a;
    }

    // A swap of some cell, good in form; what it does depends on the board.
    void swap() {
        static const std::vector<std::string> dirs = {"left", "right", "up", "down"};
        add("swap " + std::to_string(d_.between(1, std::max(cells_, 9))) + " " + d_.pick(dirs), Fate::Maybe);
    }

    void start() {
        add("start " + mode() + " " + std::to_string(d_.between(1, 60)), Fate::Maybe);
        cells_ = 99;
        pressable_ = kInLevel;
    }

    void drawnBoard(const std::string& args) {
        bool fits = true;
        auto g = grid(fits);
        boardBlock(args, g, fits ? Fate::Maybe : Fate::Bad);
        cells_ = static_cast<int>(g.size() * g[0].size());
        pressable_ = kInLevel;
    }

    // A turn cut short: a new level, a drawn board, the end, or a frame.
    void interrupt() {
        switch (d_.below(5)) {
            case 0: start(); break;
            case 1: drawnBoard(""); break;
            case 2: add("quit", Fate::Good, false, true); break;
            case 3: add("key back", Fate::Good, false, true); break;
            default: add("advance " + std::to_string(d_.between(1, 200)), Fate::Good); break;
        }
    }

    // What a press may find: the menus' controls before any level, the
    // level's own after; now and then something that is nowhere.
    inline static const std::vector<std::string> kBeforeLevel = {
        "image:playbtn.png", "image:fb.png",         "image:speakon.png", "Hard",          "Relaxed Mode",
        "image:homebtn2.png", "image:rightarrow.png", "image:leftarrow.png", "image:homebtn.png",
        "More Apps by this developer"};
    inline static const std::vector<std::string> kInLevel = {"Options", "image:settings.png", "image:resume.png"};
    inline static const std::vector<std::string> kNowhere = {"Nobody Here", "Score", "image:nothing.png"};

    void good() {
        // Weights of the kinds of line, in tenths.
        enum Kind { Advance, Tap, Drag, Press, Key, Print, Start, Board, Swap, Settle, Net, Shot, TinyShot, Seed, Alert, Quit };
        static const std::vector<std::pair<Kind, int>> weights = {
            {Advance, 30}, {Tap, 10}, {Drag, 10}, {Press, 10}, {Key, 4},   {Print, 20}, {Start, 15}, {Board, 15},
            {Swap, 40},    {Settle, 20}, {Net, 4}, {Shot, 8},  {TinyShot, 2}, {Seed, 4}, {Alert, 3},  {Quit, 2}};
        int total = 0;
        for (const auto& w : weights) total += w.second;
        int roll = d_.below(total);
        Kind kind = Advance;
        for (const auto& w : weights) {
            if (roll < w.second) {
                kind = w.first;
                break;
            }
            roll -= w.second;
        }
        switch (kind) {
            case Advance:
                // Now and then long enough to see the splash out and reach the menus.
                add("advance " + (d_.chance(15) ? std::string("8600") : n_.milliseconds()), Fate::Good);
                break;
            case Tap: add("tap " + n_.coordinate() + " " + n_.coordinate(), Fate::Good, false, true); break;
            case Drag:
                add("drag " + n_.coordinate() + " " + n_.coordinate() + " " + n_.coordinate() + " " + n_.coordinate(),
                    Fate::Good, false, true);
                break;
            case Press:
                add("press " + d_.pick(d_.chance(10) ? kNowhere : pressable_), Fate::Maybe, false, true);
                if (pressable_ == kBeforeLevel && (lines_.back().text == "press image:fb.png" ||
                                                   lines_.back().text == "press More Apps by this developer"))
                    alertLikely_ = true;
                break;
            case Key: add(d_.chance(50) ? "key back" : "key menu", Fate::Good, false, true); break;
            case Print: {
                static const std::vector<std::string> printers = {"state", "texts", "sounds", "links"};
                add(d_.pick(printers), Fate::Good, true);
                break;
            }
            case Start: start(); break;
            case Board: drawnBoard(boardArgs()); break;
            case Swap:
                if (cells_ == 0) {
                    if (d_.chance(50))
                        start();
                    else
                        drawnBoard(boardArgs());
                }
                swap();
                if (d_.chance(40)) {
                    add(d_.chance(70) ? "settle" : "settle " + std::to_string(d_.between(0, 2000)), Fate::Good, true);
                    if (d_.chance(50)) add("state", Fate::Good, true);
                } else if (d_.chance(50)) {
                    interrupt();
                }
                break;
            case Settle: {
                std::string max = d_.chance(30) ? "" : " " + std::to_string(d_.between(0, 20000));
                add("settle" + max, Fate::Good, true);
                break;
            }
            case Net: add(d_.chance(50) ? "netwait" : "netwait " + std::to_string(d_.between(0, 500)), Fate::Good, true); break;
            case Shot: {
                static const std::vector<std::string> scales = {"", " 1", " 0.5", " 2", " 0.25", " 1.37", " 0.1",
                                                                " 3", " 0.05", " 0.0125"};
                std::string scale = d_.chance(5) ? " 8" : d_.pick(scales);
                add("screenshot " + shotPath() + scale, Fate::Good);
                break;
            }
            case TinyShot: {
                // Scales that leave a picture of a pixel, and none.
                static const std::vector<std::string> pixel = {" 0.0016", " 0.003", " 0.003125", " 0.0031"};
                static const std::vector<std::string> none = {" 0.001", " 0.0015", " 1e-30", " 4.9e-324"};
                bool nothing = d_.chance(50);
                add("screenshot " + shotPath() + d_.pick(nothing ? none : pixel), nothing ? Fate::Bad : Fate::Good);
                break;
            }
            case Seed: {
                static const std::vector<std::string> seeds = {"0", "1", "4294967295", "+7", "0042"};
                add("seed " + (d_.chance(50) ? d_.pick(seeds) : std::to_string(d_.word())), Fate::Good);
                break;
            }
            case Alert: {
                static const std::vector<std::string> buttons = {"OK", "Cancel", "Yes", "No", "Settings"};
                if (alertLikely_ || d_.chance(20)) add("alert " + d_.pick(buttons), Fate::Maybe, false, true);
                break;
            }
            case Quit: add("quit", Fate::Good, false, true); break;
        }
    }

    // A line the driver must refuse. True when it opened a board that never
    // ends, which takes the rest of the script.
    bool bad() {
        switch (d_.below(19)) {
            case 0: add("advance " + n_.badMilliseconds(), Fate::Bad); break;
            case 1: add(d_.chance(50) ? "advance" : "advance 5 5", Fate::Bad); break;
            case 2: add("tap " + n_.badCoordinate() + " " + n_.coordinate(), Fate::Bad); break;
            case 3:
                add("drag " + n_.coordinate() + " " + n_.coordinate() + " " + n_.coordinate() + " " + n_.badCoordinate(),
                    Fate::Bad);
                break;
            case 4: {
                static const std::vector<std::string> wrong = {"start 0 1", "start 6 1", "start 33 1", "start a 1",
                                                               "start 3", "start 3 1 1", "start", "start 3 0",
                                                               "start 3 61", "start 3 4294967297", "start 3 -1",
                                                               "start 3 1.0", "start 3 x", "start 3 99999999999999999999"};
                add(d_.pick(wrong), Fate::Bad);
                break;
            }
            case 5: {
                // A form of board that is refused before any row is read.
                static const std::vector<std::string> keys = {" moves=", " time=", " target="};
                static const std::vector<std::string> forms = {" mode=0", " mode=6", " mode=", " colour=3", " moves", " =5"};
                std::string args = d_.chance(70) ? d_.pick(keys) + n_.badLimit() : d_.pick(forms);
                bool fits = true;
                auto g = grid(fits);
                boardBlock(args, g, Fate::Bad);
                break;
            }
            case 6: {
                // A broken grid: a bad token, ragged rows, too few or too many.
                bool fits = true;
                auto g = grid(fits);
                switch (d_.below(6)) {
                    case 0: {
                        auto& row = g[static_cast<size_t>(d_.below(static_cast<int>(g.size())))];
                        row[static_cast<size_t>(d_.below(static_cast<int>(row.size())))] = badToken(d_);
                        break;
                    }
                    case 1: g[static_cast<size_t>(d_.below(static_cast<int>(g.size())))].pop_back(); break;
                    case 2: g[static_cast<size_t>(d_.below(static_cast<int>(g.size())))].push_back("a"); break;
                    case 3: g.resize(static_cast<size_t>(d_.below(3))); break;
                    case 4:
                        for (auto& row : g) row.resize(31, "b");
                        break;
                    default: g.resize(31, g[0]); break;
                }
                if (g.empty()) {
                    add("board", Fate::Bad);
                    addRow("end");
                } else {
                    boardBlock(boardArgs(), g, Fate::Bad);
                }
                break;
            }
            case 7: {
                // Only holes, or holes that leave no three in a line.
                int cols = d_.between(3, 12), rows = d_.between(3, 12);
                std::vector<std::vector<std::string>> g(static_cast<size_t>(rows));
                bool checker = d_.chance(50);
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c)
                        g[static_cast<size_t>(r)].push_back(checker && (r + c) % 2 ? (d_.chance(50) ? "a" : "b") : "-");
                boardBlock(boardArgs(), g, roomForARun(g) ? Fate::Maybe : Fate::Bad);
                break;
            }
            case 8: {
                bool fits = true;
                auto g = grid(fits);
                boardBlock(boardArgs(), g, Fate::Bad, false);
                return true;
            }
            case 9: add("swap " + n_.badWhole() + " up", Fate::Bad); break;
            case 10: {
                static const std::vector<std::string> dirs = {"sideways", "Up", "", "north", "left right"};
                add("swap " + std::to_string(d_.between(1, 99)) + " " + d_.pick(dirs), Fate::Bad);
                break;
            }
            case 11: {
                static const std::vector<std::string> wrong = {"key home", "key", "key back menu", "key BACK"};
                add(d_.pick(wrong), Fate::Bad);
                break;
            }
            case 12: {
                static const std::vector<std::string> wrong = {"seed -1", "seed 4294967296", "seed 18446744073709551617",
                                                               "seed 1e3", "seed x", "seed", "seed 1 2", "seed 1.5"};
                add(d_.pick(wrong), Fate::Bad);
                break;
            }
            case 13: {
                std::string max = n_.badMilliseconds();
                add((d_.chance(50) ? "settle " : "netwait ") + max, Fate::Bad);
                break;
            }
            case 14: {
                static const std::vector<std::string> scales = {" 0", " -1", " 9", " nan", " 1e300", " 8.0001", " inf",
                                                                " x", " 1 2"};
                add("screenshot " + shotPath() + d_.pick(scales), Fate::Bad);
                break;
            }
            case 15: add("screenshot " + (dir_ / "no-such-folder" / "shot.png").string(), Fate::Bad); break;
            case 16: {
                static const std::vector<std::string> wrong = {"press", "alert", "state now", "texts 1", "sounds x",
                                                               "links all", "quit now", "settle 1 2", "netwait 1 2",
                                                               "screenshot"};
                add(d_.pick(wrong), Fate::Bad);
                break;
            }
            case 17: {
                static const std::vector<std::string> unknown = {"fly", "Advance 10", "quitt", "end", "STATE", "tap",
                                                                 "boards", "-", "a b c"};
                add(d_.pick(unknown), Fate::Bad);
                break;
            }
            default: {
                // A bad line straight after a swap, mid-turn.
                swap();
                add("advance " + n_.badMilliseconds(), Fate::Bad);
                break;
            }
        }
        return false;
    }

    Dice d_;
    Numbers n_;
    fs::path dir_;
    std::vector<Line> lines_;
    int shots_ = 0;
    int cells_ = 0;  // of the board last started, 0 before any
    std::vector<std::string> pressable_ = kBeforeLevel;
    bool alertLikely_ = false;
};

struct GameRun {
    bool finished = false;  // false: killed at the time limit
    bool exited = false;
    int status = -1;
    int signal = 0;
    double seconds = 0;
    std::string out, err;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

GameRun runGame(const std::vector<std::string>& args, const fs::path& dir) {
    fs::path outFile = dir / "out.txt", errFile = dir / "err.txt";
    auto start = std::chrono::steady_clock::now();
    // Nothing buffered here may be written twice by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid == 0) {
        FILE* o = std::freopen(outFile.c_str(), "w", stdout);
        FILE* e = std::freopen(errFile.c_str(), "w", stderr);
        if (!o || !e) ::_exit(127);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    GameRun r;
    int st = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &st, WNOHANG);
        if (done == pid) {
            r.finished = true;
            break;
        }
        if (std::chrono::steady_clock::now() - start > kRunLimit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : -1;
    r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    return r;
}

std::string numbered(const std::vector<Line>& script) {
    std::string s;
    for (size_t i = 0; i < script.size(); ++i) s += std::to_string(i + 1) + "| " + script[i].text + "\n";
    return s;
}

// Every occurrence of `what` in `s` replaced by `with`.
std::string replaced(std::string s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); !what.empty() && at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

// FQ_RECORD_FUZZ_RUNS=DIR keeps each run, its command line, script, exit and
// output, in a file of DIR, so that two builds can be compared run by run.
// The scratch folder and the closed port, which differ from run to run, are
// written as DIR and PORT.
void recordRun(const fs::path& into, int shard, int i, const std::vector<std::string>& args,
               const std::vector<Line>& script, const GameRun& r, const fs::path& dir, int port) {
    // The port only where it can stand: the command line and the messages,
    // and only as a number of its own (a seed may hold its digits).
    auto ported = [&](std::string s) {
        const std::string digits = std::to_string(port);
        auto isDigit = [&](size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
        for (size_t at = s.find(digits); at != std::string::npos; at = s.find(digits, at + 1)) {
            if ((at > 0 && isDigit(at - 1)) || isDigit(at + digits.size())) continue;
            s.replace(at, digits.size(), "PORT");
        }
        return s;
    };
    std::string line = "args:";
    for (size_t k = 1; k < args.size(); ++k) line += " " + args[k];
    std::string text = ported(line) + "\n--- script ---\n" + numbered(script) + "--- exit: " +
                       (r.finished ? std::to_string(r.status) + " signal " + std::to_string(r.signal) : "killed") +
                       " ---\n--- stdout ---\n" + r.out + "--- stderr ---\n" + ported(r.err);
    text = replaced(text, dir.string(), "DIR");
    fs::create_directories(into);
    std::ofstream(into / ("fuzz-" + std::to_string(shard) + "-" + std::to_string(i) + ".txt"), std::ios::binary) << text;
}

std::string tail(const std::string& s, size_t n = 2000) { return s.size() <= n ? s : "..." + s.substr(s.size() - n); }

// What a run of `script` must show; empty when it does.
std::string judge(const std::vector<Line>& script, const GameRun& r) {
    if (!r.finished) return "the run did not end within its time limit";
    if (!r.exited) return "the game died of signal " + std::to_string(r.signal);
    if (r.status != 0 && r.status != 2) return "exit status " + std::to_string(r.status);
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
        if (r.err.find(report) != std::string::npos) return std::string("a sanitizer report (") + report + ")";

    size_t printed = 0;
    std::istringstream out(r.out);
    for (std::string l; std::getline(out, l); ++printed) {
        auto j = nlohmann::json::parse(l, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return "stdout line " + std::to_string(printed + 1) + " is no JSON object: " + l;
    }
    if (!r.out.empty() && r.out.back() != '\n') return "stdout does not end in a newline";

    int firstBad = 0;
    for (size_t i = 0; i < script.size() && !firstBad; ++i)
        if (!script[i].continues && script[i].fate == Fate::Bad) firstBad = static_cast<int>(i + 1);
    // Printing commands and possible ends before line n (1-based).
    auto printsBefore = [&](int n) {
        size_t count = 0;
        for (int i = 0; i < n - 1 && i < static_cast<int>(script.size()); ++i) count += script[static_cast<size_t>(i)].prints;
        return count;
    };
    auto mayEndBefore = [&](int n) {
        for (int i = 0; i < n - 1 && i < static_cast<int>(script.size()); ++i)
            if (script[static_cast<size_t>(i)].mayEnd) return true;
        return false;
    };

    if (r.status == 2) {
        // The first "error: line N: " names a line where an error may stand.
        size_t at = r.err.find("error: line ");
        if (at == std::string::npos) return "exit status 2 without \"error: line N:\"";
        size_t p = at + 12, q = p;
        while (q < r.err.size() && std::isdigit(static_cast<unsigned char>(r.err[q]))) ++q;
        if (q == p || q + 2 > r.err.size() || r.err.compare(q, 2, ": ") != 0) return "a malformed error line";
        int n = std::stoi(r.err.substr(p, q - p));
        if (n < 1 || n > static_cast<int>(script.size())) return "the error names line " + std::to_string(n) + ", off the script";
        const Line& line = script[static_cast<size_t>(n - 1)];
        if (line.continues) return "the error names line " + std::to_string(n) + ", inside a board";
        if (line.fate == Fate::Good) return "the error names line " + std::to_string(n) + ", which must be taken";
        if (firstBad && n > firstBad) return "bad line " + std::to_string(firstBad) + " was taken; the error came at " + std::to_string(n);
        if (printed != printsBefore(n))
            return std::to_string(printed) + " lines printed before the error, " + std::to_string(printsBefore(n)) + " expected";
        return "";
    }
    if (r.err.find("error: line ") != std::string::npos) return "exit status 0 after an error line";
    int lines = static_cast<int>(script.size()) + 1;
    if (firstBad) {
        // Only a game that ended first can have left a bad line unread.
        if (!mayEndBefore(firstBad)) return "bad line " + std::to_string(firstBad) + " was taken";
        if (printed > printsBefore(firstBad))
            return "bad line " + std::to_string(firstBad) + " was taken: lines printed after it";
    } else if (!mayEndBefore(lines) && printed != printsBefore(lines)) {
        return std::to_string(printed) + " lines printed, " + std::to_string(printsBefore(lines)) + " expected";
    }
    if (printed > printsBefore(lines)) return "more lines printed than printing commands";
    return "";
}

class DriverFuzz : public ::testing::TestWithParam<int> {};

TEST_P(DriverFuzz, EveryScriptEndsCleanly) {
    const int shard = GetParam();
    fs::path root = fs::temp_directory_path() / ("fq-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(shard));
    fs::create_directories(root);
    const std::string binary = std::string(FQ_TEST_BINARY_DIR) + "/fizzlum-quirk";
    const int closedPort = testsupport::Loopback::closedPort();
    int failures = 0;
    double slowest = 0;
    for (int i = 0; i < kScriptsPerShard && failures < 3; ++i) {
        uint64_t seed = kSeed ^ (static_cast<uint64_t>(shard) << 32) ^ static_cast<uint64_t>(i);
        fs::path dir = root / std::to_string(i);
        fs::create_directories(dir);
        ScriptMaker maker(seed, dir);
        std::vector<Line> script = maker.make();
        Dice d(seed + 1);
        bool crlf = d.chance(5);
        {
            std::ofstream f(dir / "script.txt", std::ios::binary);
            for (const auto& l : script) f << l.text << (crlf ? "\r\n" : "\n");
        }
        std::vector<std::string> args = {binary,
                                         "--headless",
                                         "--seed",
                                         std::to_string(d.word()),
                                         "--documents",
                                         (dir / "docs").string(),
                                         "--setting",
                                         "probe.host=127.0.0.1",
                                         "--setting",
                                         "probe.port=" + std::to_string(closedPort),
                                         "--script",
                                         (dir / "script.txt").string()};
        // Every other script runs with the simulated ad network on, quick
        // and sometimes failing, so that ads come over whatever the script
        // is doing.
        if (d.chance(50)) {
            std::vector<std::string> ads = {"--setting", "adkeys.appid=sim-app", "--setting",
                                            "adkeys.interstitial_id=sim-int", "--setting", "adkeys.banner_id=sim-ban",
                                            "--setting", "adkeys.adtoshow=" + std::string(d.chance(50) ? "all" : "interstitial"),
                                            "--setting", "ads.sim.loadms=" + std::to_string(100 * d.below(40)),
                                            "--setting", "ads.sim.initms=" + std::to_string(100 * d.below(20))};
            if (d.chance(25)) ads.insert(ads.end(), {"--setting", "ads.sim.fail=interstitial"});
            args.insert(args.end() - 2, ads.begin(), ads.end());
        }
        GameRun r = runGame(args, dir);
        slowest = std::max(slowest, r.seconds);
        std::string fault = judge(script, r);
        if (const char* into = std::getenv("FQ_RECORD_FUZZ_RUNS"))
            recordRun(into, shard, i, args, script, r, dir, closedPort);
        // FQ_FUZZ_LOG=1 shows how each script ended, to see what the scripts
        // reach; FQ_FUZZ_LOG=2 shows the scripts too.
        const char* log = std::getenv("FQ_FUZZ_LOG");
        if (log && std::string(log) == "2") std::printf("%s", numbered(script).c_str());
        if (log)
            std::printf("shard %d script %d: status %d, %zu lines, %.2f s%s%s\n", shard, i, r.status, script.size(),
                        r.seconds, r.status == 2 ? ", " : "",
                        r.status == 2 ? r.err.substr(r.err.find("error: line "), r.err.find('\n', r.err.find("error: line ")) - r.err.find("error: line ")).c_str() : "");
        if (!fault.empty()) {
            ++failures;
            ADD_FAILURE() << "script " << i << " of shard " << shard << " (seed " << args[3] << "): " << fault
                          << "\n--- script ---\n"
                          << numbered(script) << "--- status " << r.status << ", " << r.seconds << " s ---\n--- stdout ---\n"
                          << tail(r.out) << "\n--- stderr ---\n"
                          << tail(r.err);
        }
        fs::remove_all(dir);
    }
    fs::remove_all(root);
    RecordProperty("slowest_run_ms", static_cast<int>(slowest * 1000));
}

INSTANTIATE_TEST_SUITE_P(Shards, DriverFuzz, ::testing::Range(0, kShards));

}  // namespace
