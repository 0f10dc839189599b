// The one source of random numbers. Every random draw of the game goes
// through it, so a seed reproduces a run exactly. The mapping onto a range is
// our own (rejection sampling), because the standard distributions differ
// between library implementations.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    explicit Random(uint32_t seed = 1) : gen_(seed) {}
    void seed(uint32_t s) { gen_.seed(s); }
    // A whole number from 1 to n, both included (1 when n < 1).
    int random(int n) { return n < 1 ? 1 : range(1, n); }
    // A whole number from m to n, both included.
    int range(int m, int n);
    // random(n) - random(n), drawn in that order (in one expression the
    // order of the two draws would be the compiler's choice): -(n-1)..n-1,
    // values near 0 the likeliest.
    int jitter(int n) {
        int first = random(n);
        return first - random(n);
    }

private:
    std::mt19937 gen_;
};

}  // namespace eng
