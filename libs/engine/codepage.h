// The engine keeps text as Windows-1252 bytes, as the results file holds it.
// These are the crossings to Unicode for every edge that speaks it (the
// window, the CSV files, the reports).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvox::codepage {

// Every byte maps to one character. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same
// number, as Windows itself does, so that any byte string survives a round trip.
char32_t toUnicode(unsigned char byte) noexcept;

// The byte for a character, or '?' for a character the code page lacks.
char toByte(char32_t c) noexcept;

std::string toUtf8(std::string_view bytes);

// The character that starts at utf8[i], with i moved past it. A malformed,
// overlong or cut-short sequence, or a surrogate, reads as U+FFFD and moves
// i past the bytes it spans, so a caller that loops until the end always ends.
char32_t nextCodePoint(std::string_view utf8, std::size_t& i) noexcept;

void appendUtf8(std::string& out, char32_t c);

// Decodes UTF-8 and maps each character with toByte; a malformed sequence
// counts as one character the code page lacks.
std::string fromUtf8(std::string_view utf8);

}  // namespace qvox::codepage
