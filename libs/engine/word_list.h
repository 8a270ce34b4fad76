// The word file: lines of six 15-character items, each a level digit, a word
// and blanks. WordList holds its lines as bytes (Windows-1252), read once and
// shuffled once per program run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/seeded_random.h"

namespace qvox {

inline constexpr const char* kWordFilePath = "q_vox_res/english10k.txt";
inline constexpr std::size_t kShuffledLines = 120;
inline constexpr std::size_t kItemsPerLine = 6;
inline constexpr std::size_t kItemWidth = 15;
// The most text the list takes. A word file is about 11 KB; the limit keeps a
// huge file or one with no end (a link to a device or a /proc file) from
// freezing the window and exhausting memory.
inline constexpr std::size_t kWordListCapacity = std::size_t{16} << 20;

class WordList {
public:
    // Replaces the lines with those of the file at path. Throws EFOpenError
    // (anything but a readable regular file) or EInvalidOperation (a file
    // larger than kWordListCapacity, or no memory for it); either way the
    // list keeps what it had. Reads at most the capacity and one byte more.
    void load(const std::string& path);

    // Replaces the lines with those of an in-memory text, cut the same way,
    // under the same capacity.
    void setText(std::string_view text);

    // The start shuffle: for i = 0..119, exchange i with draw(120). The run
    // never shuffles a list of fewer than 120 lines; such a list throws
    // ProgrammingError and stays as it was.
    void shuffle(SeededRandom& random);

    // The line at a position, or an empty line at or beyond the end.
    std::string_view lineAt(std::size_t position) const noexcept;

    std::size_t size() const noexcept { return lines_.size(); }
    // A copy of every line, in order.
    std::vector<std::string> lines() const;

private:
    // A line as a part of text_; the capacity keeps both within 32 bits.
    struct Line {
        std::uint32_t offset;
        std::uint32_t length;
    };
    void assign(std::string text);

    // Shared by copies: a shuffle moves lines, never their text, and a server
    // copies the list for every replay of a test.
    std::shared_ptr<const std::string> text_;
    std::vector<Line> lines_;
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
