// The game's own frames look the same whether the canvas batches what it
// draws or sends every piece by itself: the main screen, a level under way
// and the heaviest frame there is (two colour bombs swapped side by side on
// a full board, every particle family bursting), at scale 1 and 2.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/backends/canvas_scenes.h"
#include "support/headless_game.h"
#include "support/two_bombs.h"

namespace {

struct FramePixels : testsupport::HeadlessGame {
    FramePixels() : HeadlessGame("fq-frame-pixels") {}
    void SetUp() override { startGame(); }

    // Returns how many calls the frame took one piece at a time at scale 2.
    int expectSameBothWays(const std::string& what) {
        int calls = 0;
        for (float scale : {1.0f, 2.0f}) {
            host.setCanvasBatching(false);
            SDL_Surface* one = host.renderSurface(scale);
            int callsOne = host.canvas()->drawCalls();
            host.setCanvasBatching(true);
            SDL_Surface* batched = host.renderSurface(scale);
            int callsBatched = host.canvas()->drawCalls();
            EXPECT_NE(one, nullptr);
            EXPECT_NE(batched, nullptr);
            if (!one || !batched) return 0;
            testscenes::Difference d = testscenes::compare(one, batched, 0);
            EXPECT_EQ(d.pixels, 0) << what << " at scale " << scale << ": first at " << d.firstX << "," << d.firstY
                                   << ", largest difference " << d.largest;
            EXPECT_LT(callsBatched, callsOne) << what << " at scale " << scale;
            SDL_FreeSurface(one);
            SDL_FreeSurface(batched);
            calls = callsOne;
        }
        return calls;
    }
};

TEST_F(FramePixels, TheGamesFramesLookTheSameBatchedOrNot) {
    run("advance 9000\n");
    expectSameBothWays("the main screen");
    run("start 1 1\nadvance 500\n");
    expectSameBothWays("a level under way");
    run(twoBombsSwapped());
    // The bombs' bursts at their fullest.
    for (int frame = 0; frame < 75; ++frame) host.step();
    EXPECT_GT(expectSameBothWays("two colour bombs swapped"), 400) << "the frame is as busy as it gets";
}

}  // namespace
