// The word file: lines of six 15-character items, each a level digit, a word
// and blanks. WordList holds its lines as bytes (Windows-1252), read once and
// shuffled once per program run.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/seeded_random.h"

namespace qvox {

inline constexpr const char* kWordFilePath = "q_vox_res/english10k.txt";
inline constexpr std::size_t kShuffledLines = 120;
inline constexpr std::size_t kItemsPerLine = 6;
inline constexpr std::size_t kItemWidth = 15;

class WordList {
public:
    // Replaces the lines with those of the file at path. Throws EFOpenError
    // (anything but a readable regular file) or EInvalidOperation (no memory
    // for the text); either way the list keeps what it had.
    void load(const std::string& path);

    // Replaces the lines with those of an in-memory text, cut the same way.
    void setText(std::string_view text);

    // The start shuffle: for i = 0..119, exchange i with draw(120). A list of
    // fewer than 120 lines is first padded with empty lines to 120, so that no
    // line is lost to a position beyond the end.
    void shuffle(SeededRandom& random);

    // The line at a position, or an empty line at or beyond the end.
    const std::string& lineAt(std::size_t position) const noexcept;

    std::size_t size() const noexcept { return lines_.size(); }
    const std::vector<std::string>& lines() const noexcept { return lines_; }

private:
    std::vector<std::string> lines_;
};

// Cuts a text into lines: CR LF, a lone CR and a lone LF each end a line; a
// final break adds no empty line; a NUL byte ends the text.
std::vector<std::string> splitLines(std::string_view text);

// The six fields of a line, at characters 1, 16, 31, 46, 61 and 76; a field
// cut short by the line's end is shorter, one beyond it is empty.
std::array<std::string, kItemsPerLine> itemFields(std::string_view line);

// The item's first character, or empty for an empty item.
std::string levelText(std::string_view item);

// The characters between the level character and the first blank; empty when
// the first blank is missing or comes at position 1 or 2.
std::string wordText(std::string_view item);

}  // namespace qvox
