// The play-tester's model of the board against the game itself: a swap the
// model calls legal is one the game takes through the touch path, and one it
// calls illegal the game gives back; the effect estimate counts what the
// rules do on small boards; the greedy player is the same for the same seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "model.h"
#include "session.h"
#include "support/loopback.h"

namespace fs = std::filesystem;
using playtest::Board;
using playtest::Cell;
using playtest::Dir;
using playtest::Swap;

namespace {

Board parse(const std::vector<std::string>& rows) {
    Board b;
    std::string error;
    EXPECT_TRUE(b.parse(rows, error)) << error;
    return b;
}

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("fq-playtest-test-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir / "docs"); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::string drawn(const std::vector<std::string>& rows) {
    std::string s = "board\n";
    for (const auto& r : rows) s += r + "\n";
    return s + "end\n";
}

// Every swap of `cells` (all four directions) on the drawn board: what the
// model says against what the game does. Returns the number of swaps the
// model calls legal.
int compareWithGame(playtest::Session& game, const std::vector<std::string>& rows, const std::vector<int>& cells) {
    Board b = parse(rows);
    int legal = 0;
    for (int k : cells) {
        for (Dir d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down}) {
            if (!b.neighbour(k, d)) continue;
            const Cell& c = b.at(k);
            bool model = playtest::legal(b, {k, d});
            legal += model;
            auto before = game.command(drawn(rows) + "state\n");
            // A hole holds no piece a finger can take.
            if (c.kind == '-' || c.kind == '.') {
                EXPECT_FALSE(model) << "cell " << k;
                continue;
            }
            auto after = game.command("swap " + std::to_string(k) + " " + playtest::dirName(d) + "\nsettle\nstate\n");
            bool taken = after["level"]["board"] != before["level"]["board"];
            EXPECT_EQ(model, taken) << "swap " << k << " " << playtest::dirName(d) << " on\n"
                                    << before["level"]["board"].dump(1);
        }
    }
    return legal;
}

}  // namespace

TEST(PlaytestBoard, ReadsEveryTokenAndRefusesOthers) {
    Board b = parse({"a bV cH", "dW eX Z", "* T I", "- an^2 bm:PIE^3", "c^1 dnm:1 ."});
    ASSERT_EQ(b.columns(), 3);
    ASSERT_EQ(b.rows(), 5);
    // Row 1 is the bottom row; cells count up each column.
    EXPECT_EQ(b.at(b.index(1, 5)).colour, 'a');
    EXPECT_EQ(b.at(b.index(2, 5)).special, 'V');
    EXPECT_EQ(b.at(b.index(3, 5)).special, 'H');
    EXPECT_EQ(b.at(b.index(1, 4)).special, 'W');
    EXPECT_EQ(b.at(b.index(2, 4)).special, 'X');
    EXPECT_EQ(b.at(b.index(3, 4)).kind, 'Z');
    EXPECT_EQ(b.at(b.index(1, 3)).kind, '*');
    EXPECT_EQ(b.at(b.index(2, 3)).kind, 'T');
    EXPECT_EQ(b.at(b.index(3, 3)).kind, 'I');
    EXPECT_EQ(b.at(b.index(1, 2)).kind, '-');
    const Cell& netted = b.at(b.index(2, 2));
    EXPECT_TRUE(netted.net);
    EXPECT_EQ(netted.pulp, 2);
    const Cell& mystery = b.at(b.index(3, 2));
    EXPECT_TRUE(mystery.mystery);
    EXPECT_EQ(mystery.colour, 'b');
    EXPECT_EQ(mystery.pulp, 3);
    EXPECT_EQ(b.at(b.index(3, 1)).kind, '.');
    EXPECT_EQ(b.pulpLayers(), 6);
    EXPECT_EQ(b.pulpCells(), 3);
    EXPECT_EQ(b.twirls(), 1);
    EXPECT_EQ(b.popcorn(), 1);
    EXPECT_EQ(b.nets(), 2);

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"a b", "a q"}, {"a b", "a"}, {"aV^"}, {"ax b"}}) {
        Board x;
        std::string error;
        EXPECT_FALSE(x.parse(bad, error)) << bad.back();
    }
}

// What a wave does by the model's count, on boards small enough to count by hand.
TEST(PlaytestBoard, EstimatesWhatAWaveDoes) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Swap swap;
        int cleared, pulpHits, twirlHits, netsFreed, popcornDrop, striped, bombs;
    };
    // Cells: column 1 is 1..rows, column 2 follows, and so on.
    const std::vector<Case> cases = {
        {"a run of three", {"b c d e", "a a c b", "c d a f"}, {8, Dir::Down}, 3, 0, 0, 0, 0, 0, 0},
        {"pulp under the run", {"b c d e", "a^1 a^2 c b", "c d a f"}, {8, Dir::Down}, 3, 2, 0, 0, 0, 0, 0},
        {"a run of four makes a striped balloon", {"b c d e f", "a a c a b", "c d a f b"}, {8, Dir::Down}, 4, 0, 0, 0, 0, 1, 0},
        {"a run of five makes a colour bomb", {"b c d e f", "a a c a a", "c d a f b"}, {8, Dir::Down}, 5, 0, 0, 0, 0, 0, 1},
        {"a twirl beside the run breaks", {"b T d e", "a a c b", "c d a f"}, {8, Dir::Down}, 4, 0, 1, 0, 0, 0, 0},
        {"a netted balloon in the run is freed", {"b c d e", "an a c b", "c d a f"}, {8, Dir::Down}, 3, 0, 0, 1, 0, 0, 0},
        {"popcorn falls by the cells cleared under it", {"* c d e", "a a c b", "c d a f"}, {8, Dir::Down}, 3, 0, 0, 0, 1, 0, 0},
        {"a striped balloon in the run clears its column", {"b c d e", "a aV c b", "c d a f"}, {8, Dir::Down}, 5, 0, 0, 0, 0, 0, 0},
        {"a colour bomb swapped with a balloon takes its colour", {"b c a e", "Z a c d", "a d e f"}, {2, Dir::Right}, 3, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Board b = parse(c.rows);
        ASSERT_TRUE(playtest::legal(b, c.swap)) << c.what;
        playtest::Effect e = playtest::estimate(b, c.swap);
        EXPECT_EQ(e.cleared, c.cleared) << c.what;
        EXPECT_EQ(e.pulpHits, c.pulpHits) << c.what;
        EXPECT_EQ(e.twirlHits, c.twirlHits) << c.what;
        EXPECT_EQ(e.netsFreed, c.netsFreed) << c.what;
        EXPECT_EQ(e.popcornDrop, c.popcornDrop) << c.what;
        EXPECT_EQ(e.stripedMade, c.striped) << c.what;
        EXPECT_EQ(e.bombsMade, c.bombs) << c.what;
    }
}

// The model and the game agree on every swap of a board with every kind of
// piece on it, and on a sample of the swaps of boards from real levels.
TEST(PlaytestModel, AgreesWithTheGameOnWhichSwapsAreTaken) {
    Scratch scratch;
    int port = testsupport::Loopback::closedPort();
    playtest::Session game(7, FQ_TEST_RESOURCE_DIR, (scratch.dir / "docs").string(), port);
    // No run anywhere; a bomb beside popcorn and beside balloons (six
    // swaps either way), two stripes side by side (two), a wrapped balloon,
    // a net, a twirl, an icing, a hole and a mystery balloon.
    const std::vector<std::string> rows = {
        "a b c d e f",
        "c Z * e f b",
        "d e bH aV an c",
        "e T a I b d",
        "f a - b cW e",
        "a bm:1 d c d f",
    };
    std::vector<int> all;
    for (int k = 1; k <= 36; ++k) all.push_back(k);
    EXPECT_GE(compareWithGame(game, rows, all), 8);

    // Boards the game dealt, a few swaps in: every cell of a band of rows.
    for (int level : {50, 60}) {
        auto s = game.command("start 3 " + std::to_string(level) + "\nstate\n");
        std::vector<std::string> dealt = s["level"]["board"];
        Board b = parse(dealt);
        std::vector<int> band;
        for (int col = 1; col <= b.columns(); ++col)
            for (int r = 4; r <= 6; ++r) band.push_back(b.index(col, r));
        EXPECT_GT(compareWithGame(game, dealt, band), 0) << "level " << level;
    }
}

TEST(PlaytestModel, AGameIsTheSameForTheSameSeed) {
    Scratch scratch;
    int port = testsupport::Loopback::closedPort();
    playtest::GameSpec spec{14, 3, 2, "greedy", 0};
    auto first = playtest::playGame(spec, FQ_TEST_RESOURCE_DIR, (scratch.dir / "docs").string(), port, 300);
    fs::remove_all(scratch.dir / "docs");
    fs::create_directories(scratch.dir / "docs");
    auto again = playtest::playGame(spec, FQ_TEST_RESOURCE_DIR, (scratch.dir / "docs").string(), port, 300);
    EXPECT_EQ(first.dump(), again.dump());
    EXPECT_GT(first["swaps"].get<int>(), 0);
    EXPECT_EQ(first["refused"].get<int>(), 0);
}

// The paced player makes the greedy one's choices, each after its wait on
// the game's clock: on a level against the clock it spends at least the
// wait on every swap it makes, and the greedy player spends less.
TEST(PlaytestModel, ThePacedPlayerWaitsBeforeEachSwap) {
    Scratch scratch;
    int port = testsupport::Loopback::closedPort();
    auto play = [&](const playtest::GameSpec& spec) {
        fs::remove_all(scratch.dir / "docs");
        fs::create_directories(scratch.dir / "docs");
        return playtest::playGame(spec, FQ_TEST_RESOURCE_DIR, (scratch.dir / "docs").string(), port, 300);
    };
    auto greedy = play({27, 3, 1, "greedy", 0});
    auto paced = play({27, 3, 1, "paced", 5000});
    ASSERT_GT(greedy["time_limit_ms"].get<int>(), 0) << "level 27 is played against the clock";
    ASSERT_GT(paced["swaps"].get<int>(), 0);
    EXPECT_GE(paced["time_ms"].get<int64_t>(), 5000LL * paced["swaps"].get<int64_t>());
    EXPECT_LT(greedy["time_ms"].get<int64_t>(), 5000LL * greedy["swaps"].get<int64_t>());
    EXPECT_LE(paced["time_ms"].get<int64_t>(), paced["time_limit_ms"].get<int64_t>() + 1000);
}
