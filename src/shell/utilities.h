// Small shared helpers of gameconfig: thousands separators for scores, the
// clock format of time limits, values escaped for addresses.
#pragma once

#include <cstdint>
#include <string>

namespace game {

// Commas between thousands of the leading run of digits (after an optional
// minus sign); whatever follows the first non-digit stays as it is.
std::string comma_value(const std::string& v);
std::string comma_value(int64_t v);
std::string comma_value(double v);

// Whole seconds as "hh:mm:ss", two digits each (hours past 99 keep their
// last two digits).
std::string FormatTime(int64_t seconds);

// A value as it may stand in an address's query or path: letters, digits
// and -._~ as they are, every other byte as %XX ("a b&c" -> "a%20b%26c").
std::string queryEscaped(const std::string& text);

}  // namespace game
