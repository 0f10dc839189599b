#include "engine/picture_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace eng {

namespace {

// Bytes by their place in a picture: a string in memory, or a file read a
// block at a time (a JPEG's header may lie past segments of any length).
class Bytes {
public:
    virtual ~Bytes() = default;
    // The byte at `at`, or -1 past the end.
    int at(uint64_t at) {
        if (at < blockStart_ || at >= blockStart_ + blockLength_) {
            if (!fill(at)) return -1;
        }
        return block_[at - blockStart_];
    }
    // n bytes from `at` into out; false when the picture ends first.
    bool copy(uint64_t from, unsigned char* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            int b = at(from + i);
            if (b < 0) return false;
            out[i] = static_cast<unsigned char>(b);
        }
        return true;
    }

protected:
    // Makes the block hold `at`; false when it lies past the end.
    virtual bool fill(uint64_t at) = 0;
    const unsigned char* block_ = nullptr;
    uint64_t blockStart_ = 0;
    size_t blockLength_ = 0;
};

class MemoryBytes : public Bytes {
public:
    explicit MemoryBytes(std::string_view s) : s_(s) {}

private:
    bool fill(uint64_t at) override {
        if (at >= s_.size()) return false;
        block_ = reinterpret_cast<const unsigned char*>(s_.data());
        blockStart_ = 0;
        blockLength_ = s_.size();
        return true;
    }
    std::string_view s_;
};

class FileBytes : public Bytes {
public:
    explicit FileBytes(std::FILE* f) : f_(f) {}

private:
    bool fill(uint64_t at) override {
        if (at > static_cast<uint64_t>(INT64_MAX)) return false;
        if (std::fseek(f_, static_cast<long>(at), SEEK_SET) != 0) return false;
        size_t n = std::fread(buffer_, 1, sizeof buffer_, f_);
        if (n == 0) return false;
        block_ = buffer_;
        blockStart_ = at;
        blockLength_ = n;
        return true;
    }
    std::FILE* f_;
    unsigned char buffer_[4096];
};

uint32_t be16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
uint32_t le16(const unsigned char* p) { return static_cast<uint32_t>(p[1]) << 8 | p[0]; }
uint32_t le24(const unsigned char* p) { return static_cast<uint32_t>(p[2]) << 16 | le16(p); }
uint32_t le32(const unsigned char* p) { return static_cast<uint32_t>(p[3]) << 24 | le24(p); }

constexpr const char* kCutShort = "its header is cut short";

bool startsWith(Bytes& b, const char* text, uint64_t from = 0) {
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i)
        if (b.at(from + i) != static_cast<unsigned char>(text[i])) return false;
    return true;
}

void measurePng(Bytes& b, PictureHeader& h) {
    // The signature, then the IHDR chunk, which must come first: its length,
    // its type, the width and the height.
    unsigned char ihdr[16];
    if (!b.copy(8, ihdr, sizeof ihdr)) {
        h.problem = kCutShort;
        return;
    }
    if (std::memcmp(ihdr + 4, "IHDR", 4) != 0) {
        h.problem = "its first chunk is not its header";
        return;
    }
    h.width = be32(ihdr + 8);
    h.height = be32(ihdr + 12);
}

// The frame header's markers (SOF0 to SOF15, but DHT, JPG and DAC).
bool isFrameHeader(int m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

void measureJpeg(Bytes& b, PictureHeader& h) {
    // Marker by marker from the start, as the decoder reads them: the first
    // frame header gives the size the decoder takes. Bytes between segments
    // that are no marker are passed over, as the decoder passes them over.
    uint64_t at = 2;
    for (int segments = 0; segments < 65536; ++segments) {
        int c = b.at(at);
        while (c >= 0 && c != 0xFF) c = b.at(++at);
        while (c == 0xFF) c = b.at(++at);
        if (c < 0) break;
        ++at;
        if (c == 0x00) continue;  // a stuffed 0xFF, not a marker
        if (isFrameHeader(c)) {
            unsigned char sof[7];  // length, precision, height, width
            if (!b.copy(at, sof, sizeof sof)) break;
            h.height = be16(sof + 3);
            h.width = be16(sof + 5);
            return;
        }
        if (c == 0xD8 || c == 0xD9 || c == 0xDA) {
            h.problem = "it holds no frame before its image data";
            return;
        }
        if ((c >= 0xD0 && c <= 0xD7) || c == 0x01) continue;  // markers without a segment
        unsigned char length[2];
        if (!b.copy(at, length, 2)) break;
        if (be16(length) < 2) {
            h.problem = "it has a segment of no length";
            return;
        }
        at += be16(length);
    }
    h.problem = kCutShort;
}

void measureGif(Bytes& b, PictureHeader& h) {
    // The logical screen, then block by block to the first image, whose own
    // size counts too: the decoder makes a picture of it.
    unsigned char screen[7];
    if (!b.copy(6, screen, sizeof screen)) {
        h.problem = kCutShort;
        return;
    }
    h.width = le16(screen);
    h.height = le16(screen + 2);
    uint64_t at = 13;
    if (screen[4] & 0x80) at += 3u << ((screen[4] & 7) + 1);
    for (int blocks = 0; blocks < 65536; ++blocks) {
        int c = b.at(at);
        if (c == 0x2C) {
            unsigned char image[8];  // left, top, width, height
            if (!b.copy(at + 1, image, sizeof image)) break;
            uint32_t w = le16(image + 4), hh = le16(image + 6);
            // Whichever is larger, the screen or the image, is what is
            // measured; an image of no size is no picture.
            if (w == 0 || hh == 0) {
                h.width = w;
                h.height = hh;
            } else {
                h.width = std::max(h.width, w);
                h.height = std::max(h.height, hh);
            }
            return;
        }
        if (c != 0x21) {
            h.problem = c < 0 ? kCutShort : c == 0x3B ? "it holds no image" : "it has a block of no known kind";
            return;
        }
        // An extension: its label, then sub-blocks up to one of no length.
        at += 2;
        for (int n = b.at(at); n != 0; n = b.at(at)) {
            if (n < 0) {
                h.problem = kCutShort;
                return;
            }
            at += 1 + static_cast<uint64_t>(n);
        }
        ++at;
    }
    h.problem = kCutShort;
}

void measureBmp(Bytes& b, PictureHeader& h) {
    unsigned char info[12];  // the info header's size, then the width and height
    if (!b.copy(14, info, sizeof info)) {
        h.problem = kCutShort;
        return;
    }
    uint32_t size = le32(info);
    if (size == 12) {  // the oldest header: 16-bit sides
        h.width = le16(info + 4);
        h.height = le16(info + 6);
        return;
    }
    if (size < 16) {
        h.problem = "its info header is of no known kind";
        return;
    }
    // Signed: a negative height is a picture stored top row first.
    auto side = [](uint32_t v) { return v & 0x80000000u ? ~v + 1 : v; };
    h.width = side(le32(info + 4));
    h.height = side(le32(info + 8));
}

void measureWebP(Bytes& b, PictureHeader& h) {
    unsigned char chunk[30];  // the first chunk's type and length, and its start
    if (!b.copy(12, chunk, 8)) {
        h.problem = kCutShort;
        return;
    }
    const unsigned char* data = chunk + 8;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        // The frame tag, the start code, then 14-bit sides.
        if (!b.copy(20, chunk + 8, 10)) {
            h.problem = kCutShort;
            return;
        }
        if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) {
            h.problem = "its frame has no start code";
            return;
        }
        h.width = le16(data + 6) & 0x3FFF;
        h.height = le16(data + 8) & 0x3FFF;
    } else if (std::memcmp(chunk, "VP8L", 4) == 0) {
        // The signature, then the sides less one, 14 bits each.
        if (!b.copy(20, chunk + 8, 5)) {
            h.problem = kCutShort;
            return;
        }
        if (data[0] != 0x2F) {
            h.problem = "its lossless frame has no signature";
            return;
        }
        uint32_t bits = le32(data + 1);
        h.width = (bits & 0x3FFF) + 1;
        h.height = ((bits >> 14) & 0x3FFF) + 1;
    } else if (std::memcmp(chunk, "VP8X", 4) == 0) {
        // The canvas: its sides less one, 24 bits each, after the flags.
        if (!b.copy(20, chunk + 8, 10)) {
            h.problem = kCutShort;
            return;
        }
        h.width = le24(data + 4) + 1;
        h.height = le24(data + 7) + 1;
    } else {
        h.problem = "its first chunk is no frame";
    }
}

PictureHeader measure(Bytes& b) {
    PictureHeader h;
    if (startsWith(b, "\x89PNG\r\n\x1a\n")) {
        h.kind = PictureKind::Png;
        measurePng(b, h);
    } else if (b.at(0) == 0xFF && b.at(1) == 0xD8) {
        h.kind = PictureKind::Jpeg;
        measureJpeg(b, h);
    } else if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) {
        h.kind = PictureKind::Gif;
        measureGif(b, h);
    } else if (startsWith(b, "BM")) {
        h.kind = PictureKind::Bmp;
        measureBmp(b, h);
    } else if (startsWith(b, "RIFF") && startsWith(b, "WEBP", 8)) {
        h.kind = PictureKind::WebP;
        measureWebP(b, h);
    } else {
        h.problem = b.at(0) < 0 ? "it is empty" : "it is not a PNG, JPEG, GIF, BMP or WebP picture";
        return h;
    }
    if (!h.problem.empty()) return h;
    if (h.width == 0 || h.height == 0) {
        h.problem = "its header gives it no size";
    } else if (h.width > kMostPicturePixels || h.height > kMostPicturePixels) {
        h.problem = "it is " + std::to_string(h.width) + " by " + std::to_string(h.height) + " pixels, more than " +
                    std::to_string(kMostPicturePixels) + " by " + std::to_string(kMostPicturePixels);
    }
    return h;
}

}  // namespace

PictureHeader readPictureHeader(std::string_view bytes) {
    MemoryBytes b(bytes);
    return measure(b);
}

PictureHeader readPictureHeaderOf(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        PictureHeader h;
        h.problem = "it cannot be read";
        return h;
    }
    FileBytes b(f.get());
    return measure(b);
}

std::string pictureHeaderProblem(const std::string& path) { return readPictureHeaderOf(path).problem; }

const char* pictureKindName(PictureKind kind) {
    switch (kind) {
        case PictureKind::Png: return "PNG";
        case PictureKind::Jpeg: return "JPEG";
        case PictureKind::Gif: return "GIF";
        case PictureKind::Bmp: return "BMP";
        case PictureKind::WebP: return "WebP";
        case PictureKind::Unknown: break;
    }
    return "unknown";
}

}  // namespace eng
