// The command line: every option, and clear refusals of bad ones.
#include "app/cli.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(CommandLine, ReadsEveryOption) {
    app::Options o;
    std::string err;
    // Asserted, not just expected: without a parsed seed, the dereference below would be
    // undefined.
    ASSERT_TRUE(app::parseCommandLine({"--headless", "--seed", "42", "--documents", "/tmp/d", "--resources", "/r",
                                       "--script", "-", "--setting", "promotions.url=http://x/?a=b"},
                                      o, err))
        << err;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(*o.seed, 42u);
    EXPECT_EQ(o.documentsDir, "/tmp/d");
    EXPECT_EQ(o.resourceDir, "/r");
    EXPECT_EQ(o.scriptPath, "-");
    // The value holds an equals sign of its own, so this proves that the split is at the first
    // one.
    EXPECT_EQ(o.settings.at("promotions.url"), "http://x/?a=b");
}

// Each case checks a fragment of the message, not its full wording. 99999999999 is all digits but
// larger than 4294967295, the most 32 bits hold, so it is refused for its size.
TEST(CommandLine, RefusesBadInputWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "-3"}, "whole number"},
        {{"--seed", "12x"}, "whole number"},
        {{"--seed", "99999999999"}, "whole number"},
        {{"--script"}, "--script needs a value"},
        {{"--setting", "novalue"}, "NAME=VALUE"},
        {{"--fullscreen"}, "unknown option"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by one cannot satisfy the next.
        app::Options o;
        std::string err;
        EXPECT_FALSE(app::parseCommandLine(c.args, o, err)) << c.args[0];
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

TEST(CommandLine, DocumentsFolderFollowsXdgThenHome) {
    // Copied into strings because setenv may invalidate the pointer that getenv returned.
    std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(app::defaultDocumentsDir(), "/data/fizzlum-quirk");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/pat", 1);
    EXPECT_EQ(app::defaultDocumentsDir(), "/home/pat/.local/share/fizzlum-quirk");
    // A relative base directory is invalid by the XDG rule: the home one is used.
    setenv("XDG_DATA_HOME", "data", 1);
    EXPECT_EQ(app::defaultDocumentsDir(), "/home/pat/.local/share/fizzlum-quirk");
    // An empty value counts as unset, so it falls back to the home folder too.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(app::defaultDocumentsDir(), "/home/pat/.local/share/fizzlum-quirk");
    unsetenv("XDG_DATA_HOME");
    // The variable is unset by now, so one that was missing before the test stays missing.
    if (!oldXdg.empty()) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
}

namespace fs = std::filesystem;

// Expects exactly one candidate, so a build that also listed an installed folder would fail.
TEST(ResourceFolder, TheBuiltBinaryTakesTheBuildsFolderOnly) {
    EXPECT_EQ(app::resourceCandidates(FQ_TEST_BINARY_DIR), std::vector<std::string>{FQ_TEST_RESOURCE_DIR});
    // The same folder spelled another way is still the build's.
    EXPECT_EQ(app::resourceCandidates(std::string(FQ_TEST_BINARY_DIR) + "/./src/.."),
              std::vector<std::string>{FQ_TEST_RESOURCE_DIR});
}

TEST(ResourceFolder, AnInstalledBinaryLooksBesideItselfThenInThePrefix) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path tmp = fs::temp_directory_path() / ("fq_cli_" + std::to_string(getpid()));
    // Only bin is created. The share folder expected below is not, so a candidate is listed
    // whether or not it exists.
    fs::create_directories(tmp / "bin");
    auto c = app::resourceCandidates((tmp / "bin").string());
    // front and back are undefined on an empty vector, so the test has to stop here if there are
    // no candidates.
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), (tmp / "share" / "fizzlum-quirk").string());
    EXPECT_EQ(c.back(), std::string(FQ_TEST_INSTALL_DATA_DIR));
    // Never the build's folder, which an installed binary must not pick up by chance.
    EXPECT_EQ(std::find(c.begin(), c.end(), std::string(FQ_TEST_RESOURCE_DIR)), c.end());
    // A binary in a folder beside the build's is no build binary either.
    c = app::resourceCandidates((fs::path(FQ_TEST_BINARY_DIR) / "tests").string());
    // Only the build's own binary folder counts; a folder inside it gets no build resources.
    EXPECT_EQ(std::find(c.begin(), c.end(), std::string(FQ_TEST_RESOURCE_DIR)), c.end());
    fs::remove_all(tmp);
}

// The window's icon, from the icon theme folder beside the resource folder:
// an installation's share/icons, the build's icons/, or, for a resource
// folder given elsewhere, beside the folders the binary would take.
TEST(WindowIcon, FoundBesideTheResourceFolderAtTheSizeItPrefers) {
    const fs::path tmp = fs::temp_directory_path() / ("fq_icon_" + std::to_string(getpid()));
    const fs::path prefix = tmp / "prefix", themes = prefix / "share" / "icons" / "hicolor";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "fizzlum-quirk");
    auto draw = [&](const char* size) {
        fs::create_directories(themes / size / "apps");
        std::ofstream(themes / size / "apps" / "fizzlum-quirk.png") << "png";
        return (themes / size / "apps" / "fizzlum-quirk.png").string();
    };
    const std::string res = (prefix / "share" / "fizzlum-quirk").string(), bin = (prefix / "bin").string();
    std::string at48 = draw("48x48"), at256 = draw("256x256");
    EXPECT_EQ(app::findIcon(res, bin), at256) << "the larger one over 48";
    draw("64x64");
    std::string at128 = draw("128x128");
    EXPECT_EQ(app::findIcon(res, bin), at128) << "128 first";
    EXPECT_EQ(app::findIcon(res + "/", bin), at128) << "the folder spelt with a slash";
    EXPECT_EQ(app::findIcon((prefix / "bin" / ".." / "share" / "fizzlum-quirk").string(), bin), at128);
    // A resource folder elsewhere: the icon the binary's own folders have.
    EXPECT_EQ(app::findIcon((tmp / "mine").string(), bin), at128);

    // The build's icon, beside the build's resources.
    const std::string built = (fs::path(FQ_TEST_BINARY_DIR) / "icons/hicolor/128x128/apps/fizzlum-quirk.png").string();
    EXPECT_EQ(app::findIcon(FQ_TEST_RESOURCE_DIR, FQ_TEST_BINARY_DIR), built);
    EXPECT_EQ(app::findIcon((tmp / "mine").string(), FQ_TEST_BINARY_DIR), built);

    // None: the theme folders looked in, the given resource folder's first.
    std::vector<std::string> looked;
    std::string found = app::findIcon((tmp / "nowhere" / "res").string(), (tmp / "bare" / "bin").string(), &looked);
    ASSERT_GE(looked.size(), 2u);
    EXPECT_EQ(looked[0], (tmp / "nowhere" / "icons").string());
    EXPECT_EQ(looked[1], (tmp / "bare" / "share" / "icons").string());
    if (!fs::exists(fs::path(FQ_TEST_INSTALL_DATA_DIR).parent_path() / "icons")) EXPECT_EQ(found, "");
    fs::remove_all(tmp);
}

}  // namespace
