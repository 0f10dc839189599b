// The peer: a hand-written SDL2 drawing of a recorded frame, the yardstick
// for the game's own walk and canvas. Every texture is loaded before the
// first frame; a frame is then one SDL_RenderCopyExF per upright (or turned,
// or mirrored) sprite, one SDL_RenderGeometry per sheared sprite and one per
// run of fills, in the recorded order, with nothing batched, looked up or
// allocated.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "peer/draw_list.h"

namespace peer {

// Where a sprite's pixels come from: a key naming the texture, and a new
// surface with its pixels (null when there are none), freed by the caller.
struct SpriteSource {
    std::function<std::string(const DrawItem&)> key;
    std::function<SDL_Surface*(const DrawItem&)> load;
};

class PeerFrame {
public:
    PeerFrame(SDL_Renderer* renderer, const DrawList& list, const SpriteSource& source);
    ~PeerFrame();
    PeerFrame(const PeerFrame&) = delete;
    PeerFrame& operator=(const PeerFrame&) = delete;

    // The whole frame but the present: clear, then every sprite and fill.
    void draw();

    int copies() const { return copies_; }
    int sheared() const { return sheared_; }
    int fillRuns() const { return fillRuns_; }
    int textures() const { return static_cast<int>(textures_.size()); }
    // Sprites whose picture could not be loaded (left out, as the game does).
    int missing() const { return missing_; }

private:
    struct Op {
        enum class Kind { Copy, Geometry } kind = Kind::Copy;
        SDL_Texture* texture = nullptr;  // null: a fill
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_FRect dst{};
        double angle = 0;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        SDL_Color tint{255, 255, 255, 255};
        int first = 0, count = 0;  // vertices
    };
    SDL_Renderer* renderer_;
    SDL_Color clear_{};
    std::map<std::string, SDL_Texture*> textures_;
    std::vector<Op> ops_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> quadIndices_;
    int copies_ = 0, sheared_ = 0, fillRuns_ = 0, missing_ = 0;
};

// The sources a game at `scale` draws from: resource images with the same
// "@2x" choice as the window's canvas, and texts set by the game's fonts.
SpriteSource gameSources(const std::string& resourceDir, const std::string& documentsDir, eng::sdl::FontLibrary& fonts,
                         float scale);

// Writes the list into `dir` (list.txt, and a PNG for each text) so that a
// process of its own can replay it; the images are named by their path.
bool saveList(const DrawList& list, const SpriteSource& source, const std::string& dir, std::string& error);
// Reads a saved list; its source loads each sprite from the path it names.
bool loadList(const std::string& dir, DrawList& list, SpriteSource& source, std::string& error);

}  // namespace peer
