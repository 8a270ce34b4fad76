/*
 * Converts between single-byte Windows-1252 text and UTF-8. Bytes below 0x80 and from 0xA0 up are
 * the code point of the same number; only 0x80..0x9F go through a 32-entry table, which toByte
 * also searches to map a character back to its byte. toUtf8 runs each byte through toUnicode and
 * appendUtf8, and fromUtf8 walks the text with nextCodePoint and maps each result through toByte.
 */
#include "engine/codepage.h"

#include <array>

namespace qvox::codepage {
namespace {

// 0x80..0x9F; the rest of the code page coincides with Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// Only a byte in 0x80..0x9F is looked up, at index byte - 0x80; 0x41 stays U+0041 and 0xE9 stays
// U+00E9.
char32_t toUnicode(unsigned char byte) noexcept {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t{byte};
}

char toByte(char32_t c) noexcept {
    // A code point in 0x80..0x9F does not pass straight through: it maps back only if the table
    // holds it, so that toByte(toUnicode(b)) == b for every byte b.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // Index i stands for byte 0x80 + i, so a match at i = 5 gives 0x85.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// Worked example: U+00E9 takes two bytes, 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) =
// 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Requires i < utf8.size(), since utf8[i] is read unchecked; callers loop while i is below the
// size.
char32_t nextCodePoint(std::string_view utf8, std::size_t& i) noexcept {
    constexpr char32_t kReplacement = 0xFFFD;
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // Leads 0xC2..0xDF take one continuation byte, 0xE0..0xEF two and 0xF0..0xF4 three; a stray
    // continuation byte, 0xC0, 0xC1 and 0xF5 upward consume one byte and read as U+FFFD.
    const int extra = b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : -1;
    if (extra < 0) {
        ++i;
        return kReplacement;
    }
    // 0x3F >> extra keeps the lead's payload bits, 5, 4 or 3 of them; for 0xC3 that is 0xC3 & 0x1F
    // = 3.
    char32_t c = b & (0x3F >> extra);
    std::size_t j = 1;
    // Stops at a byte that is not a continuation or at the end of the text; j counts the lead plus
    // the continuations taken.
    for (; j <= static_cast<std::size_t>(extra) && i + j < utf8.size(); ++j) {
        const auto cont = static_cast<unsigned char>(utf8[i + j]);
        if ((cont & 0xC0) != 0x80) break;
        c = (c << 6) | (cont & 0x3F);
    }
    // Only the bytes read are skipped, so a byte that cut a sequence short is read again as the
    // start of the next character.
    i += j;
    if (j != static_cast<std::size_t>(extra) + 1) return kReplacement;
    // Two-byte overlongs were already refused by requiring a lead of at least 0xC2; E0 80 80
    // decodes to 0, below 0x800, and is refused here.
    const bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    return c;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    // The size is a lower bound: each byte of 0x80 or more grows to two or three.
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) out.push_back(ch);
        else appendUtf8(out, toUnicode(b));
    }
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) out.push_back(toByte(nextCodePoint(utf8, i)));
    return out;
}

}  // namespace qvox::codepage
