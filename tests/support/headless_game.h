// The game wired as main() wires it, on the headless host with no sound and
// the network probe pointed at a closed loopback port, with a documents
// folder of its own: a fixture for tests that play the game through the
// scenario driver and look at what it draws.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/driver.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/null_audio.h"
#include "support/loopback.h"

namespace testsupport {

struct HeadlessGame : ::testing::Test {
    explicit HeadlessGame(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {}

    std::filesystem::path dir;
    eng::Runtime rt{7};
    eng::Files files{(dir / "docs").string(), FQ_TEST_RESOURCE_DIR};
    eng::NullAudio audio;
    eng::headless::HeadlessHost host{rt, FQ_TEST_RESOURCE_DIR, files.documentsDir()};
    app::App game{rt, files, audio};
    app::Driver driver{host, game};

    // Loads the level table and starts the game (its splash first).
    void startGame() {
        game.gameconfig().applySettings(
            {{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(Loopback::closedPort())}});
        std::string error;
        ASSERT_TRUE(game.loadLevels(error)) << error;
        game.start();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, errors;
        ASSERT_EQ(driver.run(in, out, errors), 0) << errors.str();
    }
};

}  // namespace testsupport
