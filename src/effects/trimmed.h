// Trimmed pictures: the particle pictures (the fragments of a burst and the
// snowflake) fly by the dozen and were mostly clear margin, so the image
// generator writes them cut down to the box of what shows, and the game
// places that box where it lay in the whole picture. Each is shown as if the
// whole picture were there: the same size, turned and scaled about the same
// point, and the pixels that show land where they did.
//
// The boxes are those the generator prints ("kept WxH at (X, Y) of ..."); the
// tests of the resource folder check them against the files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace eng {
class Group;
class ImageObject;
}  // namespace eng

namespace game {

struct TrimmedPicture {
    std::string_view file;
    // The whole picture and the kept box within it, in the picture's own
    // units (pixels of the base file; the "@2x" file holds twice as many).
    int wholeWidth, wholeHeight;
    int left, top, width, height;
};

inline constexpr TrimmedPicture kTrimmedPictures[] = {
    {"pop.png", 100, 100, 12, 13, 70, 76},  {"popa.png", 75, 75, 4, 20, 62, 41}, {"popb.png", 75, 75, 4, 19, 62, 43},
    {"popc.png", 75, 75, 4, 20, 60, 41},    {"popd.png", 75, 75, 4, 20, 60, 42}, {"pope.png", 75, 75, 4, 20, 60, 41},
    {"popf.png", 75, 75, 3, 19, 62, 44},    {"snow.png", 100, 100, 33, 33, 34, 34},
};

constexpr const TrimmedPicture* trimmedPicture(std::string_view file) {
    for (const TrimmedPicture& t : kTrimmedPictures)
        if (t.file == file) return &t;
    return nullptr;
}

// The quad and anchor that show `file` as its whole picture would show at
// w by h units with its anchor at (anchorX, anchorY) of that size.
struct Placement {
    float width, height;
    float anchorX, anchorY;
};
constexpr Placement placeWhole(std::string_view file, float w, float h, float anchorX = 0.5f, float anchorY = 0.5f) {
    const TrimmedPicture* t = trimmedPicture(file);
    if (!t) return {w, h, anchorX, anchorY};
    return {w * static_cast<float>(t->width) / static_cast<float>(t->wholeWidth),
            h * static_cast<float>(t->height) / static_cast<float>(t->wholeHeight),
            (anchorX * static_cast<float>(t->wholeWidth) - static_cast<float>(t->left)) / static_cast<float>(t->width),
            (anchorY * static_cast<float>(t->wholeHeight) - static_cast<float>(t->top)) / static_cast<float>(t->height)};
}

// Group::newImage for a picture that may be trimmed: shown as the whole
// picture at w by h units centred on (x, y).
std::shared_ptr<eng::ImageObject> newWholeImage(eng::Group& group, const std::string& file, float w, float h,
                                                float x = 0, float y = 0);

}  // namespace game
