// fq_soundgen: writes the game's synthesised sounds.
//   fq_soundgen NAME OUT.wav       an effect stem, or "ambience2" for the music
//                                  (written with kLoopContext samples of
//                                  wrap-around on each side, for the encoder)
//   fq_soundgen --hide-loop-context IN.mp3 OUT.mp3
//                                  marks that context as encoder delay and
//                                  padding, so decoders play just the loop
//   fq_soundgen --list             prints every stem it knows
#include <cstdio>
#include <string>

#include "gapless.h"
#include "sounds.h"

namespace {

// The loop with the last `context` samples in front and the first `context`
// samples behind, so the encoder codes the seam as the music it is.
sg::Mono withWrapAround(const sg::Mono& loop, std::size_t context) {
  sg::Mono out(loop.size() + 2 * context);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = loop[(i + loop.size() - context % loop.size()) % loop.size()];
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--list") {
    std::puts("ambience2");
    for (const std::string& n : sg::effectNames()) std::puts(n.c_str());
    return 0;
  }
  if (argc == 4 && first == "--hide-loop-context") {
    const std::string error = sg::hideEdgeSamples(argv[2], argv[3], sg::kLoopContext, sg::kLoopContext);
    if (!error.empty()) {
      std::fprintf(stderr, "fq_soundgen: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 3 || first.starts_with("--")) {
    std::fprintf(stderr, "usage: %s NAME OUT.wav | --hide-loop-context IN.mp3 OUT.mp3 | --list\n", argv[0]);
    return 2;
  }
  const std::string path = argv[2];
  bool written = false;
  if (first == "ambience2") {
    const sg::Stereo music = sg::makeAmbience();
    const auto context = static_cast<std::size_t>(sg::kLoopContext);
    const sg::Mono left = withWrapAround(music.left, context);
    const sg::Mono right = withWrapAround(music.right, context);
    written = sg::writeWav(path, {&left, &right});
  } else {
    sg::Mono effect;
    if (!sg::makeEffect(first, effect)) {
      std::fprintf(stderr, "fq_soundgen: unknown sound '%s'\n", first.c_str());
      return 2;
    }
    written = sg::writeWav(path, {&effect});
  }
  if (!written) {
    std::fprintf(stderr, "fq_soundgen: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
