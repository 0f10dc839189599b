// Patching the encoder delay and padding of lame's gapless (LAME/Info) header.
#include "gapless.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace sg {

// Works from the low bit up, so 0xA001 is the mirrored polynomial. No bytes give 0; the single
// byte 0x01 gives 0xC0C1.
unsigned crc16(const unsigned char* data, std::size_t size) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
  }
  return crc & 0xFFFFu;
}

// The whole file is held in memory and all header checks come before out is opened, so a refused
// input leaves out untouched. Audio data is copied unchanged.
std::string hideEdgeSamples(const std::string& in, const std::string& out, int before,
                            int after) {
  std::ifstream src(in, std::ios::binary);
  if (!src) return "cannot read " + in;
  std::vector<unsigned char> mp3((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());

  // lame writes the header into the first frame, right after the side info.
  if (mp3.size() < 4 || mp3[0] != 0xFF || (mp3[1] & 0xE0) != 0xE0) return "no MP3 frame at the start";
  const bool mpeg1 = (mp3[1] & 0x18) == 0x18;
  const bool mono = (mp3[3] & 0xC0) == 0xC0;
  // Skips the 4-byte frame header and the side info, whose size depends on version and channel
  // mode: MPEG-1 stereo gives 4 + 32 = 36.
  const std::size_t tag = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  if (mp3.size() < tag + 8) return "file too short";
  const std::string id(mp3.begin() + static_cast<long>(tag), mp3.begin() + static_cast<long>(tag) + 4);
  if (id != "Info" && id != "Xing") return "no Info/Xing header (encode without --nogap)";
  const std::uint32_t flags = (std::uint32_t{mp3[tag + 4]} << 24) | (std::uint32_t{mp3[tag + 5]} << 16) |
                              (std::uint32_t{mp3[tag + 6]} << 8) | mp3[tag + 7];
  // Optional fields are stored only when their flag is set, so the LAME part moves. With all four
  // it starts 120 bytes after tag.
  std::size_t lame = tag + 8;
  if (flags & 1u) lame += 4;    // frame count
  if (flags & 2u) lame += 4;    // byte count
  if (flags & 4u) lame += 100;  // seek table
  if (flags & 8u) lame += 4;    // quality
  const std::size_t delays = lame + 21;
  const std::size_t crcAt = lame + 34;
  if (mp3.size() < crcAt + 2 || std::string(mp3.begin() + static_cast<long>(lame), mp3.begin() + static_cast<long>(lame) + 4) != "LAME")
    return "no LAME extension in the header";
  // Refuse to touch a header whose CRC we would not have computed the same way.
  if (crc16(mp3.data(), crcAt) != ((unsigned{mp3[crcAt]} << 8) | mp3[crcAt + 1]))
    return "LAME header CRC does not match";

  // Two 12-bit values share three bytes. Delay 576 and padding 1200 are 24 04 B0; adding 1536 to
  // both gives 2112 and 2736, stored as 84 0A B0.
  const int delay = (mp3[delays] << 4) | (mp3[delays + 1] >> 4);
  const int padding = ((mp3[delays + 1] & 0x0F) << 8) | mp3[delays + 2];
  const int newDelay = delay + before;
  const int newPadding = padding + after;
  if (before < 0 || after < 0 || newDelay > 0xFFF || newPadding > 0xFFF)
    return "delay or padding does not fit the header's 12 bits";
  mp3[delays] = static_cast<unsigned char>(newDelay >> 4);
  mp3[delays + 1] = static_cast<unsigned char>(((newDelay & 0x0F) << 4) | (newPadding >> 8));
  mp3[delays + 2] = static_cast<unsigned char>(newPadding & 0xFF);
  // Must follow the three writes above, because the checksum covers them; its own two bytes lie
  // just past the range.
  const unsigned crc = crc16(mp3.data(), crcAt);
  mp3[crcAt] = static_cast<unsigned char>(crc >> 8);
  mp3[crcAt + 1] = static_cast<unsigned char>(crc & 0xFF);

  std::ofstream dst(out, std::ios::binary | std::ios::trunc);
  dst.write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
  // Closing before the test flushes the buffer, so a late write error is reported too.
  dst.close();
  if (!dst) return "cannot write " + out;
  return {};
}

}  // namespace sg
