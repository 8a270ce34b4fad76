// Whether a short text holds a given byte, looked at eight bytes at a time:
// the texts of a record (a name, a label) are a few dozen bytes, and a call
// of memchr for each cost more than looking at them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qvox::results {

inline constexpr std::uint64_t kEveryByteOne = 0x0101010101010101ull;
inline constexpr std::uint64_t kEveryByteHigh = 0x8080808080808080ull;

// Non-zero when a byte of word is zero (the borrow trick: exact about
// whether there is one, though not about which).
inline std::uint64_t zeroBytes(std::uint64_t word) {
    return (word - kEveryByteOne) & ~word & kEveryByteHigh;
}

// Non-zero when a byte of word equals byte.
inline std::uint64_t bytesEqual(std::uint64_t word, char byte) {
    return zeroBytes(word ^ (kEveryByteOne * static_cast<unsigned char>(byte)));
}

inline bool holdsByte(std::string_view text, char byte) {
    const char* s = text.data();
    const std::size_t n = text.size();
    if (n < 8) {
        bool found = false;
        for (std::size_t i = 0; i < n; ++i) found |= s[i] == byte;
        return found;
    }
    // The last word overlaps the one before it.
    std::uint64_t word;
    for (std::size_t at = 0;; at += 8) {
        std::memcpy(&word, s + std::min(at, n - 8), 8);
        if (bytesEqual(word, byte) != 0) return true;
        if (at + 8 >= n) return false;
    }
}

// Whether two short texts are the same bytes: the texts a reader keeps from
// line to line (a time, a name, a label) are a few dozen bytes, and a call
// of memcmp for each line cost more than comparing them here.
inline bool sameBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (b.size() != n) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n < 8) {
        bool same = true;
        for (std::size_t i = 0; i < n; ++i) same &= x[i] == y[i];
        return same;
    }
    if (n > 32) return std::memcmp(x, y, n) == 0;
    // Eight bytes at a time, the last word overlapping the one before.
    std::uint64_t u, v, differ = 0;
    for (std::size_t at = 0; at + 8 < n; at += 8) {
        std::memcpy(&u, x + at, 8);
        std::memcpy(&v, y + at, 8);
        differ |= u ^ v;
    }
    std::memcpy(&u, x + n - 8, 8);
    std::memcpy(&v, y + n - 8, 8);
    return (differ | (u ^ v)) == 0;
}

}  // namespace qvox::results
