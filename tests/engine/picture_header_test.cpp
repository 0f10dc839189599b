// A picture's kind and size read from its header, before any decoding: for
// each kind the loader takes, the size is the one its decoder would make,
// the largest allowed side passes and one pixel more is refused, and broken
// or unknown files are refused with a reason.
#include "engine/picture_header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace eng;

namespace {

// Each cast to char keeps the low eight bits, so 4097 (0x1001) gives the bytes 10 01. A value
// above 65535 would silently lose its upper part, which is why callers stay within the field's
// range.
std::string be16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Takes values up to 0xFFFFFF: the low sixteen bits go first, then bits 16 to 23 as the third
// byte.
std::string le24(uint32_t v) { return le16(v & 0xFFFF) + static_cast<char>(v >> 16); }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The headers of each kind, as their encoders write them (the picture data
// after them left out: it is never looked at).
std::string png(uint32_t w, uint32_t h) {
    // The chunk length 13 is the two sizes of four bytes and the five bytes after them. Those five
    // need an explicit length, since the literal holds zero bytes and would otherwise end at the
    // first. Four zero bytes stand where the chunk's checksum goes, so these tests pass only while
    // the reader does not verify it.
    return std::string("\x89PNG\r\n\x1a\n") + be32(13) + "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5) +
           be32(0);
}
std::string segment(unsigned char marker, const std::string& body) {
    // The stated length counts its own two bytes but not the marker: a body of 14 bytes states 16.
    // A body may be at most 65533 bytes, or the length would wrap.
    return std::string{'\xFF', static_cast<char>(marker)} + be16(static_cast<uint32_t>(body.size() + 2)) + body;
}
// Puts the caller's extra segments between the JFIF segment and the tables, so a test can push the
// frame header further into the file. The frame states the height before the width. With nothing
// extra, the frame's marker starts at byte 89 and its height at byte 94, so a cut to 95 bytes
// leaves only half of the height.
std::string jpegWith(unsigned char sof, uint32_t w, uint32_t h, const std::string& before = "") {
    return std::string("\xFF\xD8", 2) + segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) + before +
           segment(0xDB, std::string(65, '\1')) +
           segment(sof, std::string("\x08", 1) + be16(h) + be16(w) + std::string("\x03\x01\x22\0\x02\x11\1\x03\x11\1", 10)) +
           segment(0xDA, std::string("\x03\x01\0\x02\x11\x03\x11\0\x3f\0", 10)) + "\x12\x34";
}
std::string jpeg(uint32_t w, uint32_t h) { return jpegWith(0xC0, w, h); }
// Takes the screen's size and the image's size apart, because a GIF states both and they may
// differ. The image block starts at byte 27, after 13 bytes of header and screen, 6 of colours and
// 8 of extension, so a cut to 25 bytes ends inside the extension.
std::string gifWith(uint32_t sw, uint32_t sh, uint32_t fw, uint32_t fh) {
    // A global colour table of two colours, a graphic control extension,
    // then the image.
    return "GIF89a" + le16(sw) + le16(sh) + std::string("\x80\0\0", 3) + std::string(6, '\0') +
           std::string("\x21\xF9\x04\x01\0\0\0\0", 8) + "\x2C" + le16(0) + le16(0) + le16(fw) + le16(fh) +
           std::string("\0\x02\x02\x44\x01\0\x3B", 7);
}
std::string gif(uint32_t w, uint32_t h) { return gifWith(w, h, w, h); }
// Signed sizes, since a negative height means that the top row is stored first. The cast keeps the
// bit pattern, so -480 is written as 0xFFFFFE20. The 54 is where the pixels would start: 14 bytes
// of file header and 40 of info header.
std::string bmpInfo(int32_t w, int32_t h) {
    return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(static_cast<uint32_t>(w)) +
           le32(static_cast<uint32_t>(h)) + le16(1) + le16(24) + std::string(24, '\0');
}
std::string bmp(uint32_t w, uint32_t h) { return bmpInfo(static_cast<int32_t>(w), static_cast<int32_t>(h)); }
// The RIFF size counts the four letters WEBP and the chunk, but not the eight bytes before them.
std::string riff(const std::string& chunk) { return "RIFF" + le32(static_cast<uint32_t>(chunk.size() + 4)) + "WEBP" + chunk; }
std::string webpLossy(uint32_t w, uint32_t h) {
    // The sizes follow a three-byte frame tag and the start code 9D 01 2A. Each has fourteen bits,
    // the two above them being a scale, so a side over 16383 cannot be stated.
    return riff("VP8 " + le32(10) + std::string("\x10\x02\0\x9D\x01\x2A", 6) + le16(w) + le16(h));
}
std::string webpLossless(uint32_t w, uint32_t h) {
    // Both sides are stored less one, in fourteen bits each, so 16384 is the largest. For 164 by
    // 79 this is 163 | 78 << 14, or 1278115; the shift binds before the or. A side of 0 would wrap
    // round, so it must be at least 1.
    uint32_t bits = (w - 1) | (h - 1) << 14;
    return riff("VP8L" + le32(5) + "\x2F" + le32(bits));
}
// The sides are stored less one here too, but in 24 bits each, which allows 1 << 24. The four zero
// bytes before them are the flags.
std::string webpExtended(uint32_t w, uint32_t h) { return riff("VP8X" + le32(10) + le32(0) + le24(w - 1) + le24(h - 1)); }

struct Kind {
    const char* name;
    PictureKind kind;
    // Called with width, then height; gives the file's bytes with that size in its header.
    std::function<std::string(uint32_t, uint32_t)> make;
    uint32_t largest;  // the largest side the kind can state
};

// Every row runs through the same list of sizes, so a new kind or variant needs only a builder and
// its limit here. Progressive JPEG has a row of its own because its frame has another marker, 0xC2
// instead of 0xC0.
const Kind kKinds[] = {
    {"PNG", PictureKind::Png, png, 0x7FFFFFFF},
    {"JPEG", PictureKind::Jpeg, jpeg, 65535},
    {"JPEG, progressive", PictureKind::Jpeg, [](uint32_t w, uint32_t h) { return jpegWith(0xC2, w, h); }, 65535},
    {"GIF", PictureKind::Gif, gif, 65535},
    {"BMP", PictureKind::Bmp, bmp, 0x7FFFFFFF},
    {"WebP, lossy", PictureKind::WebP, webpLossy, 16383},
    {"WebP, lossless", PictureKind::WebP, webpLossless, 16384},
    {"WebP, extended", PictureKind::WebP, webpExtended, 1 << 24},
};

TEST(PictureHeader, EachKindIsMeasuredAndRefusedAboveTheLargestSide) {
    // 4097 appears on each side alone as well as beside 4096, so a check that looked at one side
    // only, or at the area, would fail: 4097 by 1 is a small picture and still refused.
    const struct {
        uint32_t w, h;
        bool fits;
    } sizes[] = {
        {1, 1, true},         {164, 79, true},       {4096, 4096, true},     {4097, 4096, false},
        {4096, 4097, false},  {4097, 1, false},      {1, 4097, false},       {16383, 16383, false},
        {40000, 40000, false}, {65535, 65535, false},
    };
    for (const Kind& k : kKinds)
        for (const auto& s : sizes) {
            // A side beyond the kind's limit would be cut to fit its field and state another size:
            // 40000 in the fourteen bits of a lossy WebP would read as 7232.
            if (s.w > k.largest || s.h > k.largest) continue;
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
            PictureHeader h = readPictureHeader(k.make(s.w, s.h));
            EXPECT_EQ(h.kind, k.kind);
            EXPECT_EQ(h.width, s.w);
            EXPECT_EQ(h.height, s.h);
            EXPECT_EQ(h.fits(), s.fits) << h.problem;
            if (!s.fits) {
                // The whole sentence is compared, so swapped sides or a changed limit show up here
                // too.
                EXPECT_EQ(h.problem, "it is " + std::to_string(s.w) + " by " + std::to_string(s.h) +
                                         " pixels, more than 4096 by 4096");
            }
        }
}

// What decoders do with a file that the plain cases above do not show: the
// size they take is the one measured, and what they could not decode (or
// whose size no header gives) is refused.
TEST(PictureHeader, TheSizeIsTheOneTheDecoderTakes) {
    // Each is 3008 bytes with its marker and length, so two of them put the frame more than 6000
    // bytes into the file.
    const std::string app1 = segment(0xE1, "Exif" + std::string(3000, '\0'));
    // A complete frame header with a single component, 40 wide and 30 high. The sides differ so
    // that a reader taking them in the wrong order is caught.
    const std::string grey = segment(0xC0, std::string("\x08", 1) + be16(30) + be16(40) + std::string("\x01\x01\x11\0", 4));
    // The GIF rows expect the larger of screen and image on each axis: an image of 5000 by 40 on a
    // screen of 100 by 100 measures 5000 by 100. The most negative BMP height is expected as
    // 0x80000000, a magnitude that a signed 32-bit number cannot hold.
    const struct {
        const char* what;
        std::string bytes;
        PictureKind kind;
        uint32_t w, h;
        bool fits;
    } cases[] = {
        {"a JPEG with long segments before its frame", jpegWith(0xC1, 640, 480, app1 + app1), PictureKind::Jpeg, 640, 480,
         true},
        {"a JPEG with fill bytes and stray bytes before a marker",
         std::string("\xFF\xD8\xFF\xFF\xFF", 5) + segment(0xE0, "JFIF") + "junk\xFF\x00" + grey, PictureKind::Jpeg, 40,
         30, true},
        {"a JPEG whose frame comes after a restart marker", std::string("\xFF\xD8\xFF\xD3", 4) + grey,
         PictureKind::Jpeg, 40, 30, true},
        {"a JPEG whose second frame is huge: the first counts",
         std::string("\xFF\xD8", 2) + grey + segment(0xC0, std::string("\x08", 1) + be16(40000) + be16(40000)),
         PictureKind::Jpeg, 40, 30, true},
        {"a JPEG with its height left to a later marker", jpeg(640, 0), PictureKind::Jpeg, 640, 0, false},
        {"a JPEG whose image data comes before any frame",
         std::string("\xFF\xD8", 2) + segment(0xDA, "x") + grey, PictureKind::Jpeg, 0, 0, false},
        {"a JPEG that ends before its frame", std::string("\xFF\xD8", 2) + segment(0xE0, "JFIF") + "\xFF\xD9",
         PictureKind::Jpeg, 0, 0, false},
        {"a JPEG with a segment of no length", std::string("\xFF\xD8\xFF\xE0\x00\x01", 6) + grey, PictureKind::Jpeg, 0,
         0, false},
        {"a JPEG cut in its frame header", jpeg(640, 480).substr(0, 95), PictureKind::Jpeg, 0, 0, false},
        {"a GIF whose image is larger than its screen", gifWith(100, 100, 5000, 40), PictureKind::Gif, 5000, 100,
         false},
        {"a GIF whose image is smaller than its screen", gifWith(300, 200, 10, 10), PictureKind::Gif, 300, 200, true},
        {"a GIF whose screen is huge", gifWith(40000, 40000, 1, 1), PictureKind::Gif, 40000, 40000, false},
        {"a GIF with an image of no size", gifWith(100, 100, 0, 10), PictureKind::Gif, 0, 10, false},
        {"a GIF with no image", "GIF87a" + le16(10) + le16(10) + std::string("\0\0\0\x3B", 4), PictureKind::Gif, 10,
         10, false},
        {"a GIF cut before its image", gif(10, 10).substr(0, 25), PictureKind::Gif, 10, 10, false},
        {"a BMP stored top row first", bmpInfo(640, -480), PictureKind::Bmp, 640, 480, true},
        {"a BMP of the oldest kind", "BM" + std::string(12, '\0') + le32(12) + le16(300) + le16(200) + le32(0),
         PictureKind::Bmp, 300, 200, true},
        {"a BMP whose height is the most negative number", bmpInfo(10, INT32_MIN), PictureKind::Bmp, 10, 0x80000000u,
         false},
        {"a BMP with an info header of no known kind", "BM" + std::string(12, '\0') + le32(8) + std::string(8, '\0'),
         PictureKind::Bmp, 0, 0, false},
        {"a PNG whose first chunk is not its header",
         std::string("\x89PNG\r\n\x1a\n") + be32(0) + "IDAT" + be32(100) + be32(100), PictureKind::Png, 0, 0, false},
        {"a PNG cut in its header", png(100, 100).substr(0, 20), PictureKind::Png, 0, 0, false},
        {"a PNG of no width", png(0, 100), PictureKind::Png, 0, 100, false},
        {"a WebP of some other chunk", riff("ALPH" + le32(4) + "abcd"), PictureKind::WebP, 0, 0, false},
        {"a lossy WebP without its start code", riff("VP8 " + le32(10) + std::string(10, '\0')), PictureKind::WebP, 0,
         0, false},
        {"an empty file", "", PictureKind::Unknown, 0, 0, false},
        {"an error page", "<html>503 Service Unavailable</html>", PictureKind::Unknown, 0, 0, false},
        {"a TIFF, which cannot be measured here", std::string("II*\0", 4) + std::string(100, '\0'),
         PictureKind::Unknown, 0, 0, false},
        {"a Targa, which has no signature", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0", 12) + le16(40000) + le16(40000),
         PictureKind::Unknown, 0, 0, false},
        {"a QOI picture", "qoif" + be32(10) + be32(10) + "\x04\x00", PictureKind::Unknown, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureHeader h = readPictureHeader(c.bytes);
        // The kind is checked for refused files as well: a PNG or JPEG with a broken header still
        // has to be named as such, and only bytes of no accepted signature are Unknown.
        EXPECT_EQ(h.kind, c.kind) << pictureKindName(h.kind);
        // A refused row of 0 by 0 has no size to expect, so its size is left unchecked. One
        // nonzero side is enough to compare both, as for the JPEG of 640 by 0.
        if (c.fits || c.w || c.h) {
            EXPECT_EQ(h.width, c.w);
            EXPECT_EQ(h.height, c.h);
        }
        EXPECT_EQ(h.fits(), c.fits) << h.problem;
    }
}

// From a file, only what is needed is read, and a header far into the file
// (a JPEG's frame after long segments) is found as in memory.
TEST(PictureHeader, AFileIsMeasuredAsItsBytesAre) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("fq-picture-header-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string longSegments;
    // Twenty segments of 60004 bytes put the frame more than 1.2 million bytes into the file.
    // Their fill bytes run from 0 to 19, so none can be taken for the 0xFF that starts a marker.
    for (int i = 0; i < 20; ++i) longSegments += segment(0xE2, std::string(60000, static_cast<char>(i)));
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"far.jpg", jpegWith(0xC0, 800, 600, longSegments)},
        {"huge.jpg", jpegWith(0xC0, 5000, 600, longSegments)},
        {"p.png", png(4096, 10)},
        {"g.gif", gif(20, 30)},
        {"cut.png", png(10, 10).substr(0, 12)},
        {"empty.png", ""},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the next line reads it. Binary mode and writing a std::string keep the
        // zero bytes.
        std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
        PictureHeader fromFile = readPictureHeaderOf((dir / f.name).string()), inMemory = readPictureHeader(f.bytes);
        EXPECT_EQ(fromFile.kind, inMemory.kind);
        EXPECT_EQ(fromFile.width, inMemory.width);
        EXPECT_EQ(fromFile.height, inMemory.height);
        EXPECT_EQ(fromFile.problem, inMemory.problem);
    }
    // Fixed expectations beside the comparison above, which would also hold if both readers missed
    // the distant frame in the same way.
    EXPECT_EQ(readPictureHeaderOf((dir / "far.jpg").string()).width, 800u);
    EXPECT_FALSE(readPictureHeaderOf((dir / "huge.jpg").string()).fits());
    // Nothing wrote this name, so opening it fails. The result must still be a header that does
    // not fit and carries a reason.
    PictureHeader missing = readPictureHeaderOf((dir / "missing.png").string());
    EXPECT_FALSE(missing.fits());
    EXPECT_EQ(missing.problem, "it cannot be read");
    // Reached even after a failed check, since EXPECT records a failure and goes on.
    std::filesystem::remove_all(dir);
}

}  // namespace
