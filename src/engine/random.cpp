#include "engine/random.h"

#include <utility>

namespace eng {

int Random::range(int m, int n) {
    if (m > n) std::swap(m, n);
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(n) - m) + 1;
    if (span > 0xffffffffull) return m + static_cast<int>(gen_());
    // Draws above the last whole multiple of span would favour small values.
    uint64_t limit = (0x100000000ull / span) * span;
    uint64_t v;
    do {
        v = gen_();
    } while (v >= limit);
    return static_cast<int>(m + static_cast<int64_t>(v % span));
}

}  // namespace eng
