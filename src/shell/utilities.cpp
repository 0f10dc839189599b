/*
 * Turns numbers and text into display or address form with no shared state; the integer and double
 * forms of comma_value both end in the string one, which alone places the commas.
 */
#include "shell/utilities.h"

#include <cmath>
#include <cstdio>

namespace game {

std::string comma_value(const std::string& v) {
    std::string s = v;
    // Each pass ends its run at the comma just inserted: 1234567 becomes 1234,567, then 1,234,567.
    for (;;) {
        size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
        size_t end = start;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        if (end - start < 4) return s;
        s.insert(end - 3, ",");
    }
}

std::string comma_value(int64_t v) { return comma_value(std::to_string(v)); }

std::string comma_value(double v) {
    // The range is checked before the cast, which is undefined for a double that does not fit.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return comma_value(static_cast<int64_t>(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return comma_value(std::string(buf));
}

std::string FormatTime(int64_t s) {
    if (s < 0) s = 0;
    auto two = [](int64_t n) {
        // Keeps the last two characters: 5 gives "05", 123 gives "23".
        std::string t = "0" + std::to_string(n);
        return t.substr(t.size() - 2);
    };
    return two(s / 3600) + ":" + two((s / 60) % 60) + ":" + two(s % 60);
}

std::string queryEscaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up give a hex index of 8 to 15, not a negative one.
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace game
