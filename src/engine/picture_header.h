// What a picture file says about itself before anything decodes it: its kind
// and its size in pixels, read from its header (PNG's IHDR, JPEG's first
// frame header, GIF's screen and first image, BMP's info header, WebP's
// frame or canvas header). A decoder takes the memory that size asks for (a
// 1.5 MB PNG may say 40,000 by 40,000 pixels: 6.4 GB decoded), so a picture
// is measured first and refused when it is larger than any the game shows.
// Only these five kinds are measured; a file of any other kind is refused,
// since its size cannot be known without decoding it.
//
// Cheap and without state: a few small reads of the file, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

enum class PictureKind { Unknown, Png, Jpeg, Gif, Bmp, WebP };

// The widest and tallest picture the game decodes, each way. The promotion
// card is 164 by 79 units and the pages 640 by 960 pixels at their largest.
inline constexpr uint32_t kMostPicturePixels = 4096;

struct PictureHeader {
    PictureKind kind = PictureKind::Unknown;
    // As the header states them; 0 when it states none.
    uint32_t width = 0, height = 0;
    // Why the picture is not to be decoded; empty when it may be.
    std::string problem;

    bool fits() const { return problem.empty(); }
};

// The header of the picture whose bytes are given (the whole file, or as
// much of its start as holds the header).
PictureHeader readPictureHeader(std::string_view bytes);
// The header of the picture file at `path`, reading only what it needs.
PictureHeader readPictureHeaderOf(const std::string& path);
// Why the picture file at `path` is not to be decoded; empty when it may be.
std::string pictureHeaderProblem(const std::string& path);

const char* pictureKindName(PictureKind kind);

}  // namespace eng
