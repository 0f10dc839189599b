// Random numbers (ranges, seeding) and the two folders (plain names only,
// atomic writes).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/files.h"
#include "engine/random.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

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
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(r.random(1), 1);
    EXPECT_EQ(r.range(4, 4), 4);
}

TEST(Random, SameSeedSameDraws) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        int x = a.random(1000);
        EXPECT_EQ(x, b.random(1000));
        differs |= x != c.random(1000);
    }
    EXPECT_TRUE(differs);
    a.seed(5);
    b.seed(5);
    EXPECT_EQ(a.random(100), b.random(100));
}

struct FilesFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-files-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "res");
        std::ofstream(root / "res" / "settings.json") << "{\"soundstate\":\"on\"}";
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(FilesFixture, CreatesDocumentsReadsAndWritesWholeFiles) {
    Files files((root / "docs" / "deep").string(), (root / "res").string());
    EXPECT_TRUE(fs::is_directory(root / "docs" / "deep"));
    EXPECT_TRUE(files.exists(Folder::Resources, "settings.json"));
    EXPECT_FALSE(files.exists(Folder::Documents, "settings.json"));
    EXPECT_EQ(*files.readText(Folder::Resources, "settings.json"), "{\"soundstate\":\"on\"}");
    EXPECT_FALSE(files.readText(Folder::Documents, "nothing.json").has_value());
    ASSERT_TRUE(files.writeText("levels.json", "first"));
    ASSERT_TRUE(files.writeText("levels.json", "second, longer"));
    EXPECT_EQ(*files.readText(Folder::Documents, "levels.json"), "second, longer");
    // No temporary file is left behind.
    int count = 0;
    for (auto& e : fs::directory_iterator(root / "docs" / "deep")) count += e.is_regular_file();
    EXPECT_EQ(count, 1);
}

TEST_F(FilesFixture, NamesThatLeaveTheFolderAreRefused) {
    Files files((root / "docs").string(), (root / "res").string());
    for (const char* bad : {"../escape.json", "/etc/passwd", "a/b.json", "..", "", "."}) {
        EXPECT_FALSE(files.writeText(bad, "x")) << bad;
        EXPECT_FALSE(files.readText(Folder::Resources, bad).has_value()) << bad;
        EXPECT_EQ(files.path(Folder::Documents, bad), "") << bad;
    }
    EXPECT_FALSE(fs::exists(root / "escape.json"));
}

TEST_F(FilesFixture, FailedWriteLeavesThePreviousFileIntact) {
    Files files((root / "docs").string(), (root / "res").string());
    ASSERT_TRUE(files.writeText("settings.json", "kept"));
    // A directory where the temporary file would go makes the write fail.
    fs::create_directories(root / "docs" / ("settings.json.tmp" + std::to_string(::getpid())));
    EXPECT_FALSE(files.writeText("settings.json", "lost"));
    EXPECT_EQ(*files.readText(Folder::Documents, "settings.json"), "kept");
}

}  // namespace
