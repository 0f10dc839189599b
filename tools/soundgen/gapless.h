// Hiding extra samples at the ends of an MP3 behind lame's gapless header.
//
// An MP3 encoder sees silence before the first sample and after the last,
// so the frames at the ends of a loop are coded around a step that is not
// in the music, and the decoded loop crunches at its seam. The music is
// therefore encoded with some of its own end before its start and some of
// its start after its end; this raises the header's encoder delay and
// padding by those amounts, so a gapless decoder (mpg123, which SDL_mixer
// uses) drops them again and plays exactly the loop.
#pragma once

#include <cstddef>
#include <string>

namespace sg {

// Samples of wrap-around context the music is encoded with on each side.
inline constexpr int kLoopContext = 1536;

// Reads the MP3 `in`, adds `before` to the delay and `after` to the padding
// of its LAME header, fixes the header's CRC and writes `out`. Returns an
// empty string on success, else what went wrong.
std::string hideEdgeSamples(const std::string& in, const std::string& out, int before,
                            int after);

// CRC-16 (polynomial 0x8005, reflected, start 0) that guards the LAME header.
unsigned crc16(const unsigned char* data, std::size_t size);

}  // namespace sg
