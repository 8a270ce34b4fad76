// The taker's identity goes into line-based files (the results file, the
// item log). Readers split lines not only at CR and LF but also at VT, FF and
// 0x1C-0x1E, and NUL or 0x1A ends a text for some of them, so the identity
// holds no control character: each becomes one blank, whether typed, pasted
// or set. Colons and blanks stay, as the record's layout expects.
#pragma once

#include <cstddef>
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

// The most characters of an identity a record keeps. Readers take lines of
// up to 1 MiB; an identity pasted by mistake from a whole file would make a
// line none of them reads, and 120 such rows in the item log.
inline constexpr std::size_t kIdentityLimit = 1000;

// The identity as the files keep it: its controls made blanks and, past
// kIdentityLimit characters, cut, with the cut shown in the text itself:
// "<first 1000 characters> [... 1199000 more characters]".
std::string recordedIdentity(std::string_view identity);

// The identity as typed (UTF-8) kept the same way, character by character,
// so that its Windows-1252 form is exactly recordedIdentity's: each control
// a blank, the same cut and note. Empty when the text is not UTF-8 or would
// not give the recorded bytes: the bytes then stand for what was typed.
std::string recordedTypedIdentity(std::string_view utf8);

}  // namespace qvox
