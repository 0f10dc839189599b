// A stand-in level for the windows over a level: it keeps the goals, the
// outcome and the layers a test gives it, and writes down every call the
// window makes, in order.
#pragma once

#include <string>
#include <vector>

#include "board/level_control.h"
#include "engine/display.h"

struct FakeLevel : game::LevelControl {
    game::LevelIdentity which{"2", "Easy", 4};
    game::LevelOutcome::Result result = game::LevelOutcome::Result::Undecided;
    std::string message;
    game::LevelGoals goalsNow;
    // The layers, on the stage so that the window's tweens move them.
    eng::Ref<eng::Group> board, tiles, pieces, optionsButton, hud;
    std::vector<std::string> calls;

    explicit FakeLevel(const eng::Ref<eng::Group>& stage) {
        board = stage->newGroup();
        tiles = board->newGroup();
        pieces = board->newGroup();
        optionsButton = stage->newGroup();
        hud = stage->newGroup();
    }

    game::LevelIdentity identity() const override { return which; }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    void leave() override { calls.push_back("leave"); }
    game::LevelOutcome outcome() const override {
        return {result, message, goalsNow.score(), goalsNow.scoreTotal()};
    }
    const game::LevelGoals& goals() const override { return goalsNow; }
    void addBonus(int64_t points) override {
        calls.push_back("bonus " + std::to_string(points));
        goalsNow.addPoints(points);
    }
    void closeAwards() override {
        calls.push_back("close awards");
        goalsNow.closeAwards();
    }
    bool tickScore() override { return goalsNow.tickScore(); }
    game::LevelViews views() const override {
        return {board, tiles, pieces, optionsButton, hud, {board, optionsButton, hud}};
    }

    // The calls so far that start with `prefix`.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};
