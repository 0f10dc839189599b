// A driver script for the game's heaviest frame: a full 9 by 9 board without
// a run of three, two colour bombs side by side at the bottom left (cells 1
// and 10), swapped.
#pragma once

#include <sstream>
#include <string>

inline std::string twoBombsSwapped() {
    std::ostringstream s;
    s << "board moves=30 target=100000\n";
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) s << (c ? " " : "") << (r == 8 && c < 2 ? 'Z' : "abcde"[(c + 2 * r) % 5]);
        s << '\n';
    }
    s << "end\nswap 1 right\n";
    return s.str();
}
