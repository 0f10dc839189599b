// PNG files of any stated size, made for tests: an 8-bit grey picture whose
// header (IHDR) says width by height, and whose image data holds the first
// `rows` of its rows, black, compressed. With every row it is a whole
// picture (a 4096 by 4096 one is some 20 KB); with few, it is small whatever
// size it states, as a picture made to take a decoder's memory is: the
// decoder takes the memory its header asks for before it finds rows missing.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

namespace png_detail {

inline void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

inline void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                           static_cast<uInt>(typed.size()))));
}

}  // namespace png_detail

inline std::string greyPng(uint32_t width, uint32_t height, uint32_t rows) {
    using namespace png_detail;
    std::string ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter kind, not interlaced

    // Each row: its filter byte (none) and its pixels, all 0.
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("zlib will not start");
    std::vector<unsigned char> row(static_cast<size_t>(width) + 1, 0);
    std::string packed;
    unsigned char out[65536];
    for (uint32_t r = 0; r <= rows; ++r) {
        bool last = r == rows;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(reinterpret_cast<char*>(out), sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);

    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace testsupport
