// Whether two tests are one taker's: the results window's attempt column,
// the command line's first and latest attempts, the reports' retakes and a
// class's one-attempt rule all ask it, and must all answer alike, or a class
// counts one student twice in one place and once in another. The answer is
// the equality of two keys:
//
//   - blanks at the ends are dropped and every inner run of blanks is one
//     space; blanks are space, tab, no-break space, U+2000..U+200A, U+3000
//     and every control character (the files keep each control as a blank);
//   - letters are case-folded one character to one character (Unicode's
//     simple folding) in Latin (Basic, Latin-1, Extended-A and -B, Extended
//     Additional, so Vietnamese), Greek, Cyrillic and Armenian; the dotted
//     capital and the dotless small i fold to "i" too, so that a Turkish
//     name matches itself typed on a Turkish keyboard and on another;
//   - nothing else changes: accents stay (Élodie and Elodie are two
//     people), and scripts without case (Chinese, Arabic, ...) stay as typed.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qvox {

// The folded form of one character; itself where it has none.
char32_t foldedCase(char32_t c) noexcept;

// Blank for a name: see above.
bool isNameBlank(char32_t c) noexcept;

// The key of a name typed (UTF-8).
std::string takerKey(std::string_view utf8);
// The key of a name as a results line holds it (Windows-1252 bytes): the
// same as the key of the name those bytes stand for, typed.
std::string takerKeyOfCodePage(std::string_view bytes);
// Both into out, which is cleared first, so that a caller that makes many
// keys reuses one buffer.
void takerKeyInto(std::string& out, std::string_view utf8);
void takerKeyOfCodePageInto(std::string& out, std::string_view bytes);

// The part of a key that one byte of a results line (Windows-1252) gives:
// its character folded, in UTF-8 (one to three bytes), or nothing for a
// blank, which the key drops at the ends and merges inside. Callers that fold
// many line names (a million-record load) hash through this table instead of
// making each key; takerKeyOfCodePage() reads through it too.
struct CodePageKey {
    unsigned char size;  // 0: a blank
    char bytes[3];
};
const std::array<CodePageKey, 256>& codePageKeys() noexcept;

}  // namespace qvox
