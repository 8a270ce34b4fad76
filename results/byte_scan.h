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

}  // namespace qvox::results
