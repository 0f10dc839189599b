// A level on a drawn board, run frame by frame on the engine clock with a
// recording audio device: the board tests start a level, close its
// objectives panel as a player would and drag pieces.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../sound/fake_audio.h"
#include "board/board_tokens.h"
#include "board/level.h"

struct LevelFixture : ::testing::Test {
    eng::Runtime rt{17};
    FakeAudio audio;
    game::GameConfig gameconfig{nullptr, &rt};
    game::UiKit kit{rt};
    game::KeySound keysound{rt, audio, gameconfig, "/res"};
    game::Levels levels;
    std::unique_ptr<game::Level> level;
    long frame = 0;

    void SetUp() override {
        gameconfig.console = [](const std::string&) {};
        keysound.preloadDefaults();
        level = std::make_unique<game::Level>(rt, gameconfig, kit, keysound, levels);
    }

    void step() {
        ++frame;
        rt.frame(frame * 1000.0 / 60);
        // Sounds end at once here, so the effect counter never fills up.
        audio.stop(0);
        audio.deliver();
    }
    void advance(double ms) {
        double end = rt.now() + ms;
        while ((frame + 1) * 1000.0 / 60 <= end + 1e-9) step();
    }
    void touch(float x1, float y1, float x2, float y2) {
        rt.input().queueTouch(eng::TouchPhase::Began, 0, x1, y1);
        step();
        if (x1 != x2 || y1 != y2) rt.input().queueTouch(eng::TouchPhase::Moved, 0, x2, y2);
        rt.input().queueTouch(eng::TouchPhase::Ended, 0, x2, y2);
        step();
    }

    // Starts a level drawn as rows of tokens (top row first), closes the
    // objectives panel and waits until the board has landed. The default
    // target keeps the level going (with none, the first settle wins it).
    void startDrawn(const std::vector<std::string>& rows, int moves = -1, int time = -1, int target = 1000000,
                    bool closePanel = true) {
        game::DrawnBoard b;
        std::string error;
        ASSERT_TRUE(game::parseBoard(rows, b, error)) << error;
        b.def.movesleft = moves;
        b.def.expires = time;
        b.def.scorecap = target;
        level->jumpstart("3", b.def, &b.cells);
        if (closePanel) closeObjectives();
    }
    void closeObjectives() {
        advance(600);  // the panel drops in
        touch(160, 433, 160, 433);
        for (int i = 0; i < 300 && !level->boardLanded(); ++i) step();
        ASSERT_TRUE(level->boardLanded());
    }
    eng::Vec2 pieceCentre(int cellIndex) {
        return level->pieceAt(cellIndex)->view->localToContent(0, 0);
    }
    // A player's drag from the centre of the piece, `distance` units that way.
    void drag(int cellIndex, const std::string& dir, float distance = 30) {
        eng::Vec2 p = pieceCentre(cellIndex);
        float dx = dir == "left" ? -distance : dir == "right" ? distance : 0;
        float dy = dir == "up" ? -distance : dir == "down" ? distance : 0;
        touch(p.x, p.y, p.x + dx, p.y + dy);
    }
    // Runs until the turn has settled (or a limit is reached).
    bool settle(double maxMs = 20000) {
        double end = rt.now() + maxMs;
        do {
            step();
            if (level->settled()) return true;
        } while (rt.now() < end);
        return false;
    }
    std::vector<std::string> board() { return level->boardRows(); }
};
