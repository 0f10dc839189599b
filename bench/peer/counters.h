// What the benchmark counts on the calling thread: heap allocations (a
// replacement of malloc and operator new in this binary only), and the SDL
// render calls made by anything linked into it, with the time and the
// allocations spent inside SDL_RenderPresent, so that a frame's drawing can
// be told from its present.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace peer {

// False where the allocator cannot be replaced (a sanitizer build): the
// counts then stay at zero.
bool countsAllocations();

struct Counts {
    uint64_t mallocs = 0;  // every malloc, calloc, realloc and aligned allocation
    uint64_t news = 0;     // of which through operator new
    uint64_t clears = 0;
    uint64_t copies = 0;      // SDL_RenderCopy* (one textured rectangle each)
    uint64_t geometries = 0;  // SDL_RenderGeometry*, textured or not
    uint64_t rects = 0;       // SDL_RenderFillRect* and SDL_RenderDraw*
    uint64_t presents = 0;
    // Device pixels the calls ask the rasteriser to cover, each triangle or
    // copied rectangle clipped to the renderer's output first (a count of
    // area, not a time).
    double sentArea = 0;
    // The same calls' area whole, not clipped: what the frame asks for
    // before the rasteriser's own clipping.
    double sentWholeArea = 0;
    // Spent inside SDL_RenderPresent: this thread's CPU time, wall time and
    // allocations.
    int64_t presentCpuNs = 0, presentWallNs = 0;
    uint64_t presentMallocs = 0;

    uint64_t drawCalls() const { return copies + geometries + rects; }
};

// Running totals of this thread since it started.
Counts counts();
Counts operator-(const Counts& a, const Counts& b);

// Whether sentArea is counted (on by default). Counting clips every
// triangle on the calling thread, which would be timed with the frame: the
// timed frames go without it, and the area is taken from a frame of its own.
void countArea(bool on);

// The sent area (as sentArea counts it) by what was drawn, for the calls
// made on this thread while the tally is on: a picture by its file's name
// (the file IMG_Load read for the surface its texture was made from), any
// other texture as "(texts)" (the game's other textures are its texts), and
// untextured triangles as "(fills)". Largest first. The tally allocates, so
// it is kept off in the timed frames.
void tallyByTexture(bool on);
std::vector<std::pair<std::string, double>> sentByTexture();

int64_t threadCpuNs();
int64_t processCpuNs();
int64_t wallNs();

}  // namespace peer
