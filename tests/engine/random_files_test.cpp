// Random numbers (ranges, seeding) and the two folders (plain names only,
// atomic writes, reads with a size cap, renames that never replace, named
// pipes refused at once, what a name stands for, the order of a write's
// steps, and the leftovers of killed writes).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/random.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A fixed seed makes every run draw the same values, and 2000 draws over six values leave
// practically no chance that one of them is missed.
TEST(Random, RangesIncludeBothEndsAndNothingElse) {
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.random(6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen.insert(v);
        int w = r.range(-5, -3);
        ASSERT_GE(w, -5);
        ASSERT_LE(w, -3);
    }
    // Six distinct values, each already checked to lie in 1 to 6, mean that both ends came up as
    // well as everything between.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(r.random(1), 1);
    EXPECT_EQ(r.range(4, 4), 4);
}

// Equal seeds must give equal sequences, so a and b are compared draw by draw. A single draw of a
// and c may coincide, which is why one difference in 100 draws is enough.
TEST(Random, SameSeedSameDraws) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        int x = a.random(1000);
        EXPECT_EQ(x, b.random(1000));
        // The comparison binds tighter than the assignment, and c is drawn on each pass, so the
        // three generators stay at the same position.
        differs |= x != c.random(1000);
    }
    EXPECT_TRUE(differs);
    a.seed(5);
    b.seed(5);
    EXPECT_EQ(a.random(100), b.random(100));
}

struct FilesFixture : ::testing::Test {
    // The process id keeps test processes that run side by side out of each other's folders. Tests
    // within one process share the path and rely on SetUp and TearDown to empty it.
    fs::path root = fs::temp_directory_path() / ("fq-files-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(root);
        // Only the resources folder is made here. The documents folder is left for the Files
        // constructor to create.
        fs::create_directories(root / "res");
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before a test reads the file.
        std::ofstream(root / "res" / "settings.json") << "{\"soundstate\":\"on\"}";
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(FilesFixture, CreatesDocumentsReadsAndWritesWholeFiles) {
    // Neither docs nor docs/deep exists yet, so the constructor has to create both levels.
    Files files((root / "docs" / "deep").string(), (root / "res").string());
    EXPECT_TRUE(fs::is_directory(root / "docs" / "deep"));
    EXPECT_TRUE(files.exists(Folder::Resources, "settings.json"));
    EXPECT_FALSE(files.exists(Folder::Documents, "settings.json"));
    EXPECT_EQ(*files.readText(Folder::Resources, "settings.json"), "{\"soundstate\":\"on\"}");
    EXPECT_FALSE(files.readText(Folder::Documents, "nothing.json").has_value());
    ASSERT_TRUE(files.writeText("levels.json", "first"));
    // The second write goes to a name that already exists and must replace the text, not append to
    // it or be turned away.
    ASSERT_TRUE(files.writeText("levels.json", "second, longer"));
    EXPECT_EQ(*files.readText(Folder::Documents, "levels.json"), "second, longer");
    // No temporary file is left behind.
    int count = 0;
    // Each entry adds 0 or 1. Two writes to one name leave one file, so a higher count would mean
    // a leftover.
    for (auto& e : fs::directory_iterator(root / "docs" / "deep")) count += e.is_regular_file();
    EXPECT_EQ(count, 1);
}

TEST_F(FilesFixture, NamesThatLeaveTheFolderAreRefused) {
    Files files((root / "docs").string(), (root / "res").string());
    // A slash is refused even where the result would stay inside the folder, as with a/b.json. The
    // absolute name matters because joining it to a std::filesystem path discards the folder in
    // front.
    for (const char* bad : {"../escape.json", "/etc/passwd", "a/b.json", "..", "", "."}) {
        EXPECT_FALSE(files.writeText(bad, "x")) << bad;
        EXPECT_FALSE(files.readText(Folder::Resources, bad).has_value()) << bad;
        EXPECT_EQ(files.path(Folder::Documents, bad), "") << bad;
    }
    // This is where docs/../escape.json would have landed.
    EXPECT_FALSE(fs::exists(root / "escape.json"));
}

// Every change made to the documents folder moves its change count, which is
// how what shows a downloaded picture knows to look at its file again; reads
// and refused names leave it.
TEST_F(FilesFixture, ChangesToTheDocumentsMoveTheirChangeCount) {
    Files files((root / "docs").string(), (root / "res").string());
    ASSERT_TRUE(files.writeText("a.png", "one"));
    // The cases depend on their order: a.png becomes b.png, then c.png, and is then removed.
    // Moving one would leave a later step without its source file, and its count might then not
    // move.
    const struct {
        const char* what;
        std::function<void()> act;
        bool moves;
    } cases[] = {
        {"a write", [&] { files.writeText("a.png", "two"); }, true},
        {"a rename", [&] { files.rename("a.png", "b.png"); }, true},
        {"a rename to a free name", [&] { files.renameIfFree("b.png", "c.png"); }, true},
        {"a removal", [&] { files.remove("c.png"); }, true},
        {"a read", [&] { (void)files.readText(Folder::Documents, "c.png"); }, false},
        {"a check", [&] { (void)files.exists(Folder::Documents, "c.png"); }, false},
        {"a write under a name that is refused", [&] { files.writeText("../a.png", "x"); }, false},
    };
    for (const auto& c : cases) {
        // The count is static, shared by the whole process, so only the change across one action
        // is compared and not an absolute value or the size of the step.
        uint64_t before = Files::documentsGeneration();
        c.act();
        EXPECT_EQ(Files::documentsGeneration() != before, c.moves) << c.what;
    }
}

// The downloads folder lies inside the documents folder and is made only
// when asked for; names in it are plain names there, and the game's writes,
// renames and removals never reach into it.
TEST_F(FilesFixture, TheDownloadsFolderIsOneOfItsOwn) {
    Files files((root / "docs").string(), (root / "res").string());
    const fs::path downloads = root / "docs" / "downloads";
    EXPECT_EQ(files.downloadsDir(), downloads.string());
    EXPECT_EQ(Files::downloadsDirOf((root / "docs").string()), downloads.string());
    EXPECT_FALSE(fs::exists(downloads)) << "made only when a download needs it";
    EXPECT_EQ(files.path(Folder::Downloads, "levels.json"), (downloads / "levels.json").string());
    for (const char* bad : {"../levels.json", "a/b.png", "..", "", "."})
        EXPECT_EQ(files.path(Folder::Downloads, bad), "") << bad;
    ASSERT_TRUE(files.makeDownloadsFolder());
    EXPECT_TRUE(fs::is_directory(downloads));
    EXPECT_TRUE(files.makeDownloadsFolder()) << "a second time: it is there";
    std::ofstream(downloads / "levels.json") << "a picture";
    ASSERT_TRUE(files.writeText("levels.json", "the progress"));
    EXPECT_EQ(*files.readText(Folder::Documents, "levels.json"), "the progress");
    EXPECT_EQ(*files.readText(Folder::Downloads, "levels.json"), "a picture");
    EXPECT_TRUE(files.remove("levels.json"));
    EXPECT_TRUE(files.exists(Folder::Downloads, "levels.json"));

    // A file, or a link, of the folder's name is no downloads folder.
    Files other((root / "other").string(), (root / "res").string());
    std::ofstream(root / "other" / "downloads") << "a file of the player's";
    EXPECT_FALSE(other.makeDownloadsFolder());
    fs::remove(root / "other" / "downloads");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", root / "other" / "downloads");
    EXPECT_FALSE(other.makeDownloadsFolder());
}

TEST_F(FilesFixture, FailedWriteLeavesThePreviousFileIntact) {
    Files files((root / "docs").string(), (root / "res").string());
    ASSERT_TRUE(files.writeText("settings.json", "kept"));
    // A directory where the temporary file would go makes the write fail.
    fs::create_directories(root / "docs" / ("settings.json.tmp" + std::to_string(::getpid())));
    EXPECT_FALSE(files.writeText("settings.json", "lost"));
    EXPECT_EQ(*files.readText(Folder::Documents, "settings.json"), "kept");
}

TEST_F(FilesFixture, ACappedReadStopsPastTheCap) {
    Files files((root / "docs").string(), (root / "res").string());
    ASSERT_TRUE(files.writeText("ten.json", "0123456789"));
    // A gigabyte with nothing in it: refused after reading a few bytes.
    { std::ofstream(root / "docs" / "huge.json"); }
    // Growing the file fills it with zero bytes, which common filesystems store as a hole, so the
    // gigabyte costs hardly any disk space.
    fs::resize_file(root / "docs" / "huge.json", 1ull << 30);
    fs::create_directories(root / "docs" / "folder.json");
    using S = Files::CappedText::Status;
    // The cap is inclusive: ten bytes pass a cap of 10 and are too large for 9. An absent file is
    // Missing, while a folder or a refused name is Unreadable.
    struct Case {
        const char* name;
        size_t cap;
        S status;
        const char* text;
    } cases[] = {
        {"ten.json", 10, S::Read, "0123456789"}, {"ten.json", 9, S::TooLarge, ""},
        {"ten.json", 0, S::TooLarge, ""},        {"huge.json", 65536, S::TooLarge, ""},
        {"absent.json", 10, S::Missing, ""},     {"folder.json", 10, S::Unreadable, ""},
        {"../ten.json", 10, S::Unreadable, ""},
    };
    for (const auto& c : cases) {
        Files::CappedText got = files.readTextUpTo(Folder::Documents, c.name, c.cap);
        EXPECT_EQ(got.status, c.status) << c.name << " capped at " << c.cap;
        EXPECT_EQ(got.text, c.text) << c.name << " capped at " << c.cap;
    }
}

// What a name holds, to compare before and after.
std::string holding(const fs::path& p) {
    // symlink_status looks at the link itself, so a link whose target is absent is reported as a
    // link and not as nothing.
    auto st = fs::symlink_status(p);
    if (fs::is_symlink(st)) return "link to " + fs::read_symlink(p).string();
    if (fs::is_regular_file(st)) return "file: " + *Files::readFile(p.string());
    if (!fs::is_directory(st)) return "nothing";
    std::string d = "folder:";
    // Folders are described recursively: one with a single file gives "folder: inside=file:
    // earlier". Directory order is unspecified, so descriptions compare reliably only while a
    // folder holds at most one entry, as here.
    for (auto& e : fs::directory_iterator(p)) d += " " + e.path().filename().string() + "=" + holding(e.path());
    return d;
}

// A name counts as taken whatever holds it. The link to nowhere is the subtle case, since
// fs::exists follows links and would call that name free.
TEST_F(FilesFixture, ARenameIfFreeNeverReplacesWhatHasTheName) {
    Files files((root / "docs").string(), (root / "res").string());
    const fs::path docs = root / "docs";
    using R = Files::RenameOutcome;
    struct Case {
        const char* inTheWay;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a file", [](const fs::path& p) { std::ofstream(p) << "earlier"; }},
        {"an empty folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"a folder with a file",
         [](const fs::path& p) {
             fs::create_directories(p);
             std::ofstream(p / "inside") << "earlier";
         }},
        {"a link to nowhere", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, because the previous one left both its source
        // file and its obstacle in place.
        fs::remove_all(docs);
        fs::create_directories(docs);
        std::ofstream(docs / "from.json") << "moving";
        c.make(docs / "to.json");
        const std::string before = holding(docs / "to.json");
        EXPECT_EQ(files.renameIfFree("from.json", "to.json"), R::NameTaken) << c.inTheWay;
        EXPECT_EQ(holding(docs / "to.json"), before) << c.inTheWay;
        EXPECT_EQ(holding(docs / "from.json"), "file: moving") << c.inTheWay;
    }
    // The source is the from.json of the last pass, which the refused rename left where it was.
    EXPECT_EQ(files.renameIfFree("from.json", "free.json"), R::Renamed);
    EXPECT_EQ(holding(docs / "free.json"), "file: moving");
    EXPECT_EQ(holding(docs / "from.json"), "nothing");

    std::string reason;
    // The reason is an optional out parameter, and its text is the system's message for ENOENT.
    EXPECT_EQ(files.renameIfFree("absent.json", "other.json", &reason), R::Failed);
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(files.renameIfFree("free.json", "../escape.json"), R::Failed);
    EXPECT_EQ(holding(docs / "free.json"), "file: moving");
}

// A process that has ended, for the name of a temporary file it left.
pid_t endedProcess() {
    pid_t child = ::fork();
    // _exit skips the exit handlers and stdio buffers inherited from the test program, which would
    // otherwise run or be printed a second time.
    if (child == 0) ::_exit(0);
    // Until it is waited for, an ended child remains as a zombie whose id still counts as an
    // existing process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(FilesFixture, OnlyTheLeftoversOfEndedProcessesAreRemoved) {
    Files files((root / "docs").string(), (root / "res").string());
    const fs::path docs = root / "docs";
    const std::string ended = std::to_string(endedProcess());
    ASSERT_NE(ended, "-1");
    const std::string gone[] = {"settings.json.tmp" + ended, "levels.json.tmp" + ended};
    const std::string stay[] = {
        "settings.json",
        Files::temporaryName("settings.json"),              // ours: a write of this run
        "levels.json.tmp" + std::to_string(::getppid()),   // a live process writing
        "levels.json.tmp1",
        "notes.tmp",
        "settings.json.tmpx",
        "settings.json.tmp" + ended + "x",
        "settings.json.tmp0" + ended,
        ".tmp" + ended,
    };
    for (const auto& name : gone) std::ofstream(docs / name) << "left";
    for (const auto& name : stay) std::ofstream(docs / name) << "kept";
    fs::create_directories(docs / ("pictures.tmp" + ended));
    fs::create_symlink("settings.json", docs / ("link.json.tmp" + ended));
    EXPECT_EQ(files.removeLeftoverTemporaries(), 2);
    for (const auto& name : gone) EXPECT_FALSE(fs::exists(docs / name)) << name;
    for (const auto& name : stay) EXPECT_TRUE(fs::exists(docs / name)) << name;
    EXPECT_TRUE(fs::is_directory(docs / ("pictures.tmp" + ended))) << "only plain files are removed";
    EXPECT_TRUE(fs::is_symlink(docs / ("link.json.tmp" + ended))) << "only plain files are removed";
    EXPECT_EQ(files.removeLeftoverTemporaries(), 0);

    // Downloads leave theirs beside their targets, in the downloads folder.
    ASSERT_TRUE(files.makeDownloadsFolder());
    const fs::path downloads = docs / "downloads";
    std::ofstream(downloads / ("promo1.png.dl3.tmp" + ended)) << "half a picture";
    std::ofstream(downloads / Files::temporaryName("promo1.png.dl4")) << "a download of this run";
    std::ofstream(downloads / "promo1.png") << "a picture";
    EXPECT_EQ(files.removeLeftoverTemporaries(), 1);
    EXPECT_FALSE(fs::exists(downloads / ("promo1.png.dl3.tmp" + ended)));
    EXPECT_TRUE(fs::exists(downloads / Files::temporaryName("promo1.png.dl4")));
    EXPECT_TRUE(fs::exists(downloads / "promo1.png"));
}

// What a name stands for, told without following a link; and nothing Files
// opens can wait: a named pipe under the name read, behind a link, or where
// a write's temporary file goes is refused at once. A child process does
// the opening, under an alarm that ends it should anything wait.
TEST_F(FilesFixture, KindsAreToldWithoutFollowingLinksAndPipesNeverHoldTheGameUp) {
    Files files((root / "docs").string(), (root / "res").string());
    const fs::path docs = root / "docs";
    std::ofstream(docs / "plain.json") << "{}";
    fs::create_directories(docs / "folder.json");
    fs::create_symlink("plain.json", docs / "link.json");
    fs::create_symlink("nowhere.json", docs / "dangling.json");
    ASSERT_EQ(::mkfifo((docs / "pipe.json").c_str(), 0644), 0);
    fs::create_symlink("pipe.json", docs / "pipelink.json");
    using K = Files::Kind;
    const struct {
        const char* name;
        K kind;
    } kinds[] = {
        {"plain.json", K::File},    {"folder.json", K::Folder},  {"link.json", K::Link},   {"dangling.json", K::Link},
        {"pipe.json", K::Pipe},     {"pipelink.json", K::Link},  {"absent.json", K::Missing}, {"../plain.json", K::Unknown},
    };
    for (const auto& k : kinds) EXPECT_EQ(files.kindOf(Folder::Documents, k.name), k.kind) << k.name;

    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        const std::string tmp = (docs / Files::temporaryName("levels.json")).string();
        bool ok = ::mkfifo(tmp.c_str(), 0644) == 0;
        ok = ok && !files.readText(Folder::Documents, "pipe.json");
        ok = ok && files.readTextUpTo(Folder::Documents, "pipelink.json", 100).status == Files::CappedText::Status::Unreadable;
        ok = ok && !files.writeText("levels.json", "never");
        ok = ok && !fs::exists(docs / "levels.json");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "a named pipe held the process until its alarm (signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

std::vector<std::string>* gStepsSeen = nullptr;

int seeStep(const char* step, const char* path) {
    if (gStepsSeen) gStepsSeen->push_back(std::string(step) + " " + fs::path(path).filename().string());
    return 0;
}

// The steps of a write, a rename and a rename to a free name as the test
// hook sees them: the temporary file is written and synced before its
// rename, and the folder is synced after every rename, so that a save lasts
// through a power cut and not only through a crash.
TEST_F(FilesFixture, TheFolderIsSyncedAfterEveryRename) {
    Files files((root / "docs").string(), (root / "res").string());
    std::vector<std::string> seen;
    gStepsSeen = &seen;
    Files::setStepHookForTests(&seeStep);
    const std::string tmp = Files::temporaryName("save.json");
    const struct {
        const char* what;
        std::function<bool()> act;
        std::vector<std::string> steps;
    } cases[] = {
        {"a write", [&] { return files.writeText("save.json", "one"); },
         {"open to write " + tmp, "write " + tmp, "sync " + tmp, "close " + tmp, "rename save.json", "sync folder docs"}},
        {"a rename", [&] { return files.rename("save.json", "moved.json"); }, {"rename moved.json", "sync folder docs"}},
        {"a rename to a free name",
         [&] { return files.renameIfFree("moved.json", "kept.json") == Files::RenameOutcome::Renamed; },
         {"rename kept.json", "sync folder docs"}},
    };
    for (const auto& c : cases) {
        seen.clear();
        EXPECT_TRUE(c.act()) << c.what;
        EXPECT_EQ(seen, c.steps) << c.what;
    }
    Files::setStepHookForTests(nullptr);
    gStepsSeen = nullptr;
    EXPECT_EQ(*files.readText(Folder::Documents, "kept.json"), "one");
}

}  // namespace
