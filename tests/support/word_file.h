// Word files whose every word says where it came from. The word of field f on
// line n with level digit d reads "l<d>n<nnn>f<f>" ("l3n042f3": level 3, line
// 42, field 3), so a test can tell from a shown word which line, field and
// level it was, whatever layout of levels the file uses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qvox::testing {

// The level of each field on every line, field 1 first: the shipped word
// file's order, one item of each level a line.
inline constexpr std::string_view kStandardLevels = "123450";

// A 15-character item: the level character, the word, blanks to the end.
// A longer word is cut at 15 characters.
std::string item(char level, std::string_view word);

std::string numberedWord(int line, int field, char level);

struct WordOrigin {
    char level = 0;
    int line = 0;
    int field = 0;
    bool operator==(const WordOrigin&) const = default;
};

// Where a numbered word came from; empty for any other text.
std::optional<WordOrigin> originOf(std::string_view word);

// Line n of a numbered file, without its line end: six items whose levels
// are levels[0..5].
std::string numberedLine(int line, std::string_view levels = kStandardLevels);

// A word file of numbered lines 1..lines, each ended by CR LF.
std::string numberedWordFile(int lines, std::string_view levels = kStandardLevels);

// A word file whose line n (1..lines) is makeLine(n), each ended by CR LF.
std::string wordFile(int lines, const std::function<std::string(int line)>& makeLine);

}  // namespace qvox::testing
