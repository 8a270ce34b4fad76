// The taker's identity goes into line-based files (the results file, the
// item log). Readers split lines not only at CR and LF but also at VT, FF and
// 0x1C-0x1E, and NUL or 0x1A ends a text for some of them, so the identity
// holds no control character: each becomes one blank, whether typed, pasted
// or set. Colons and blanks stay, as the record's layout expects.
#pragma once

#include <string>
#include <string_view>

namespace qvox {

// C0 controls (U+0000..U+001F), DEL (U+007F) and C1 controls (U+0080..U+009F).
constexpr bool isControlCharacter(char32_t c) noexcept {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The identity's bytes (Windows-1252) with each byte that stands for a
// control character turned into a blank: C0, DEL, and the five bytes the
// code page leaves undefined, which stand for C1 controls.
std::string blankControls(std::string_view identity);

}  // namespace qvox
