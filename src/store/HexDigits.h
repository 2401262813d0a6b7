#pragma once

#include <array>

// The value of every byte read as a hexadecimal digit (upper or lower case), -1 for any other byte.
namespace HexDigits {

constexpr std::array<signed char, 256> makeTable() {
    std::array<signed char, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<signed char>(c - 'a' + 10);
    return t;
}

inline constexpr std::array<signed char, 256> kValue = makeTable();

} // namespace HexDigits
