// fq_playtest: plays levels of the table from the outside, as a player
// would, many games at once, and prints one line of JSON per game.
//
// Each game runs in a process of its own, forked from this one before any
// game exists: a fresh game on the headless host with its virtual clock,
// wired as the binary wires it, seeded from the level and the seed (the same
// board in every mode; the player's tie-breaks follow the same seed). The player
// reads the board from the driver's `state` and plays through the driver's
// `swap` (a drag through the touch path), `settle` and `advance`, so a game
// gives the same line whatever else runs beside it.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "board/levels.h"
#include "shell/modes.h"
#include "engine/backends/headless/headless_audio.h"
#include "session.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Every mode of the game's table, by the number of its code.
std::vector<int> allModes() {
    std::vector<int> modes;
    for (const game::ModeRow& row : game::modeTable()) modes.push_back(std::stoi(row.code));
    return modes;
}

struct Options {
    std::vector<int> levels;
    std::vector<int> modes = allModes();
    int seeds = 20;
    int firstSeed = 1;
    std::vector<std::string> players = {"greedy"};
    int paceMs = 5000;
    bool pacedAll = false;  // the paced player on every level, not only the timed ones
    int jobs = 0;
    int maxSwaps = 300;     // a level without a swap limit ends as stuck after this many
    std::string resources = FQ_BUILD_RESOURCE_DIR;
    std::string table = FQ_SOURCE_LEVEL_TABLE;
    std::string out;
    bool progress = false;
    // Fails the run when a level and mode is never won, or the player's
    // model and the game disagree about a swap (the suite's check).
    bool requireWins = false;
    // Plays the seeds of a level and mode one after another and stops at
    // the first win.
    bool untilWin = false;
};


const char* kUsage =
    "usage: fq_playtest [--levels LIST] [--modes LIST] [--seeds N] [--first-seed N]\n"
    "                   [--players greedy,paced] [--pace-ms MS] [--paced-all] [--jobs N]\n"
    "                   [--max-swaps N] [--table FILE] [--resources DIR] [--out FILE] [--progress]\n"
    "                   [--require-wins] [--until-win]\n"
    "  LIST: numbers and ranges, such as 1-60 or 1,5,7-9. The paced player plays only\n"
    "  the timed levels of each mode unless --paced-all. Default table: the project's\n"
    "  assets/leveldefs.json; one line of JSON per game, in (player, level, mode, seed) order.\n"
    "  --require-wins: exit 1 unless every level and mode is won at least once, and the\n"
    "  player never chose a swap the game refused nor missed every swap the game saw.\n"
    "  --until-win: a level and mode plays its seeds one after another up to the first win.\n";

// A whole number, all of the word.
int whole(const std::string& word, const std::string& what) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != word.size()) throw std::runtime_error(what + " must be a whole number, not \"" + word + "\"");
    return v;
}

std::vector<int> parseList(const std::string& s) {
    std::vector<int> v;
    std::stringstream ss(s);
    for (std::string part; std::getline(ss, part, ',');) {
        auto dash = part.find('-');
        int a = whole(part.substr(0, dash), "a list's number");
        int b = dash == std::string::npos ? a : whole(part.substr(dash + 1), "a list's number");
        for (int i = a; i <= b; ++i) v.push_back(i);
    }
    return v;
}

bool parseArgs(int argc, char** argv, Options& o) {
    std::vector<std::string> a(argv + 1, argv + argc);
    for (size_t i = 0; i < a.size(); ++i) {
        auto next = [&]() -> std::string {
            if (i + 1 >= a.size()) throw std::runtime_error(a[i] + " needs a value");
            return a[++i];
        };
        const std::string& k = a[i];
        if (k == "--levels") o.levels = parseList(next());
        else if (k == "--modes") o.modes = parseList(next());
        else if (k == "--seeds") o.seeds = whole(next(), k);
        else if (k == "--first-seed") o.firstSeed = whole(next(), k);
        else if (k == "--players") {
            o.players.clear();
            std::stringstream ss(next());
            for (std::string p; std::getline(ss, p, ',');) {
                if (p != "greedy" && p != "paced") throw std::runtime_error("unknown player " + p);
                o.players.push_back(p);
            }
        } else if (k == "--pace-ms") o.paceMs = whole(next(), k);
        else if (k == "--paced-all") o.pacedAll = true;
        else if (k == "--jobs") o.jobs = whole(next(), k);
        else if (k == "--max-swaps") o.maxSwaps = whole(next(), k);
        else if (k == "--table") o.table = next();
        else if (k == "--resources") o.resources = next();
        else if (k == "--out") o.out = next();
        else if (k == "--progress") o.progress = true;
        else if (k == "--require-wins") o.requireWins = true;
        else if (k == "--until-win") o.untilWin = true;
        else if (k == "--help" || k == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else throw std::runtime_error("unknown option " + k);
    }
    // A mode is given by its number, the code the driver's `start` takes.
    for (int m : o.modes)
        if (!game::modeOfCode(std::to_string(m))) throw std::runtime_error("modes are 1 to 5");
    if (o.seeds < 1) throw std::runtime_error("--seeds must be at least 1");
    if (o.paceMs < 0 || o.paceMs > 600000) throw std::runtime_error("--pace-ms must be from 0 to 600000");
    if (o.jobs < 0) throw std::runtime_error("--jobs must not be negative");
    if (o.maxSwaps < 1) throw std::runtime_error("--max-swaps must be at least 1");
    return true;
}

// A folder like the resource folder, with the chosen level table in it.
void overlayResources(const fs::path& from, const fs::path& table, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        if (e.path().filename() == "leveldefs.json") continue;
        fs::create_symlink(fs::absolute(e.path()), to / e.path().filename());
    }
    fs::create_symlink(fs::absolute(table), to / "leveldefs.json");
}

// One game in this (forked) process; the line goes into `slot`.
void runGame(const playtest::GameSpec& g, const std::string& resources, const fs::path& scratch, int probePort, int maxSwaps,
             char* slot, size_t slotSize) {
    fs::path docs = scratch / ("docs-" + std::to_string(::getpid()));
    std::string line;
    try {
        fs::create_directories(docs);
        TTF_Init();
        IMG_Init(IMG_INIT_PNG);
        line = playtest::playGame(g, resources, docs.string(), probePort, maxSwaps).dump();
    } catch (const std::exception& e) {
        json r = {{"level", g.level}, {"mode", g.mode}, {"seed", g.seed}, {"player", g.player}, {"error", e.what()}};
        line = r.dump();
    }
    std::error_code ec;
    fs::remove_all(docs, ec);
    if (line.size() + 1 > slotSize) line = json({{"level", g.level}, {"mode", g.mode}, {"seed", g.seed}, {"player", g.player}, {"error", "line too long"}}).dump();
    std::memcpy(slot, line.c_str(), line.size() + 1);
}

// Plays the games, `jobs` processes at a time, and returns their lines in
// the order of `games`. A game whose process dies gets a line with an error.
std::vector<std::string> playAll(const std::vector<playtest::GameSpec>& games, int jobs, const std::string& resources,
                                 const fs::path& scratch, int probePort, int maxSwaps, bool progress, int& crashed) {
    constexpr size_t kSlot = 8192;
    std::vector<std::string> lines(games.size());
    if (games.empty()) return lines;
    size_t bytes = games.size() * kSlot;
    char* slots = static_cast<char*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (slots == MAP_FAILED) throw std::runtime_error("no memory for the results");
    std::memset(slots, 0, bytes);
    std::map<pid_t, size_t> running;
    size_t next = 0, done = 0;
    auto lastReport = std::chrono::steady_clock::now();
    while (done < games.size()) {
        while (next < games.size() && static_cast<int>(running.size()) < jobs) {
            std::cout.flush();
            std::cerr.flush();
            pid_t pid = ::fork();
            if (pid == 0) {
                runGame(games[next], resources, scratch, probePort, maxSwaps, slots + next * kSlot, kSlot);
                ::_exit(0);
            }
            if (pid < 0) throw std::runtime_error("fork failed");
            running[pid] = next++;
        }
        int status = 0;
        pid_t pid = ::wait(&status);
        if (pid < 0) break;
        auto it = running.find(pid);
        if (it == running.end()) continue;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || slots[it->second * kSlot] == '\0') {
            const playtest::GameSpec& g = games[it->second];
            std::string line = json({{"level", g.level}, {"mode", g.mode}, {"seed", g.seed}, {"player", g.player},
                                     {"error", "the game's process ended abnormally"}})
                                   .dump();
            std::memcpy(slots + it->second * kSlot, line.c_str(), line.size() + 1);
            crashed += 1;
        }
        running.erase(it);
        done += 1;
        auto now = std::chrono::steady_clock::now();
        if (progress && now - lastReport > std::chrono::seconds(5)) {
            lastReport = now;
            std::cerr << "fq_playtest: " << done << " of " << games.size() << " games\n";
        }
    }
    for (size_t i = 0; i < games.size(); ++i) lines[i] = slots + i * kSlot;
    ::munmap(slots, bytes);
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        parseArgs(argc, argv, o);
    } catch (const std::exception& e) {
        std::cerr << "fq_playtest: " << e.what() << "\n" << kUsage;
        return 2;
    }
    // The table, read as the game reads it, says which levels there are and which are timed.
    game::Levels table;
    {
        std::ifstream in(o.table);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string error;
        if (!in || !table.load(ss.str(), error)) {
            std::cerr << "fq_playtest: the level table " << o.table << ": " << (in ? error : "cannot be read") << "\n";
            return 2;
        }
    }
    if (o.levels.empty())
        for (int l = 1; l <= table.count(); ++l) o.levels.push_back(l);
    for (int l : o.levels)
        if (!table.lookup(l)) {
            std::cerr << "fq_playtest: no level " << l << " in the table\n";
            return 2;
        }

    // Each (player, level, mode) with its games, seed by seed.
    std::vector<std::vector<playtest::GameSpec>> groups;
    for (const std::string& p : o.players)
        for (int l : o.levels)
            for (int m : o.modes) {
                bool timed = game::adjustForMode(*table.lookup(l), *game::modeOfCode(std::to_string(m))).expires > 0;
                if (p == "paced" && !timed && !o.pacedAll) continue;
                groups.emplace_back();
                for (int s = o.firstSeed; s < o.firstSeed + o.seeds; ++s)
                    groups.back().push_back({l, m, s, p, p == "paced" ? o.paceMs : 0});
            }

    int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    fs::path scratch = fs::temp_directory_path() / ("fq-playtest-" + std::to_string(::getpid()));
    fs::path resources = scratch / "resources";
    try {
        overlayResources(o.resources, o.table, resources);
    } catch (const std::exception& e) {
        std::cerr << "fq_playtest: " << e.what() << "\n";
        return 2;
    }
    // Every sound is measured here once, before the games are forked: each
    // game's device finds the lengths (the decoding of the MP3 files is
    // otherwise most of a game's work).
    {
        eng::Runtime rt(1);
        eng::headless::HeadlessAudio audio(rt);
        for (const auto& e : fs::directory_iterator(resources)) {
            auto ext = e.path().extension();
            if (ext == ".mp3" || ext == ".wav") audio.load(resources.string() + "/" + e.path().filename().string());
        }
    }
    // A loopback port bound and never listened on: a connect to it is refused at once.
    int probeFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probeFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(probeFd, reinterpret_cast<sockaddr*>(&addr), &len);
    int probePort = ntohs(addr.sin_port);

    // Every game at once; or, with --until-win, seed after seed, each round
    // only for the groups not won yet.
    auto began = std::chrono::steady_clock::now();
    std::vector<std::vector<std::string>> lines(groups.size());
    int crashed = 0;
    size_t played = 0;
    try {
        size_t rounds = o.untilWin ? static_cast<size_t>(o.seeds) : 1;
        std::vector<char> won(groups.size(), 0);
        for (size_t round = 0; round < rounds; ++round) {
            std::vector<playtest::GameSpec> batch;
            std::vector<size_t> owner;
            for (size_t g = 0; g < groups.size(); ++g) {
                if (won[g]) continue;
                if (o.untilWin) {
                    batch.push_back(groups[g][round]);
                    owner.push_back(g);
                } else {
                    for (const auto& spec : groups[g]) batch.push_back(spec), owner.push_back(g);
                }
            }
            auto got = playAll(batch, jobs, resources.string(), scratch, probePort, o.maxSwaps, o.progress, crashed);
            played += got.size();
            for (size_t i = 0; i < got.size(); ++i) {
                json r = json::parse(got[i]);
                if (r.value("won", false)) won[owner[i]] = 1;
                lines[owner[i]].push_back(std::move(got[i]));
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "fq_playtest: " << e.what() << "\n";
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ::close(probeFd);
    std::error_code ec;
    fs::remove_all(scratch, ec);

    std::ofstream file;
    std::ostream* out = &std::cout;
    if (!o.out.empty()) {
        file.open(o.out);
        if (!file) {
            std::cerr << "fq_playtest: cannot write " << o.out << "\n";
            return 1;
        }
        out = &file;
    }
    int errors = 0, failures = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        int wins = 0;
        for (const std::string& line : lines[g]) {
            *out << line << '\n';
            json r = json::parse(line);
            if (r.contains("error")) {
                errors += 1;
                std::cerr << "fq_playtest: " << line << "\n";
                continue;
            }
            wins += r["won"].get<bool>();
            if (o.requireWins && (r["refused"].get<int>() > 0 || r["no_move"].get<int>() > 0)) {
                std::cerr << "fq_playtest: level " << r["level"] << " mode " << r["mode"] << " seed " << r["seed"] << " ("
                          << r["player"].get<std::string>() << "): the game refused " << r["refused"]
                          << " swaps the player took for legal, and " << r["no_move"]
                          << " times the player saw no swap where the game saw one\n";
                failures += 1;
            }
        }
        if (o.requireWins && wins == 0) {
            const playtest::GameSpec& spec = groups[g].front();
            std::cerr << "fq_playtest: level " << spec.level << " mode " << spec.mode << " (" << spec.player
                      << ") was won in none of its " << lines[g].size() << " games\n";
            failures += 1;
        }
    }
    out->flush();
    std::cerr << "fq_playtest: " << played << " games in " << std::fixed << std::setprecision(1) << seconds << " s ("
              << std::setprecision(0) << (seconds > 0 ? static_cast<double>(played) / seconds : 0) << " games/s, "
              << jobs << " jobs)";
    if (errors) std::cerr << ", " << errors << " with errors (" << crashed << " crashed)";
    std::cerr << "\n";
    return errors || failures ? 1 : 0;
}
