// Every symbol code the window draws, by name, and the cell each one takes.
// Symbol captions are single-byte codes of a picture font; the program keeps
// and compares the codes, and draws each as the same picture from another
// face (see symbol_painter.h).
//
// A code's cell is what the picture font gives it: its advance width and its
// line height, in thousandths of the character height. The layout's stored
// sizes come from these: three up arrows at 27 are 69 x 30, the up-down arrow
// at 19 is 16 x 21, the ring symbol 0xC3 at 48 is 44 x 53. A self-sizing
// label takes the sum of its codes' cells, and each picture is drawn centred
// in its own cell.
#pragma once

#include <QSize>
#include <array>
#include <string_view>

namespace qvox::window::components::symbols {

inline constexpr char kSmile = '\x4A';            // YES
inline constexpr char kFrown = '\x4C';            // NO
inline constexpr char kRightArrow = '\xF0';       // nextwd; phase once started
inline constexpr char kUpArrow = '\xF1';          // beside the raw score
inline constexpr char kDownArrow = '\xF2';        // beside the adjusted score
inline constexpr char kLeftRightArrow = '\xF3';   // phase while answering
inline constexpr char kUpDownArrow = '\xF4';      // beside the code field
inline constexpr char kRibbonDownLeft = '\xC3';   // idok; phase at start; the ring's first
inline constexpr char kRibbonUpRight = '\xC6';    // the ring's third
inline constexpr char kRibbonLeftUp = '\xC7';     // the ring's second
inline constexpr char kRibbonRightDown = '\xCA';  // quit; the ring's fourth

// The closing animation's four symbols in the order they are shown.
inline constexpr char kRingCodes[] = {kRibbonDownLeft, kRibbonLeftUp, kRibbonUpRight, kRibbonRightDown};
inline constexpr std::string_view kRing(kRingCodes, std::size(kRingCodes));

struct Metrics {
    char code;
    char32_t picture;  // the Unicode character with the same picture
    int advance;       // thousandths of the character height
    int lineHeight;    // thousandths of the character height
};

// The picture font's line is 1.11 times its character height, for every code.
inline constexpr int kLineHeight = 1110;

// Codes the layout does not size are given cells in proportion to their
// pictures, wide enough for the picture at its height and no wider than the
// frame phase is drawn in.
inline constexpr std::array<Metrics, 11> kTable = {{
    {kSmile, U'\u263A', 1000, kLineHeight},
    {kFrown, U'\u2639', 1000, kLineHeight},
    {kRightArrow, U'\u21E8', 1000, kLineHeight},
    {kUpArrow, U'\u21E7', 852, kLineHeight},
    {kDownArrow, U'\u21E9', 852, kLineHeight},
    {kLeftRightArrow, U'\u2B04', 1104, kLineHeight},
    {kUpDownArrow, U'\u21F3', 852, kLineHeight},
    {kRibbonDownLeft, U'\u2BB0', 917, kLineHeight},
    {kRibbonUpRight, U'\u2BB3', 917, kLineHeight},
    {kRibbonLeftUp, U'\u2BB4', 917, kLineHeight},
    {kRibbonRightDown, U'\u2BB7', 917, kLineHeight},
}};

// The entry of a code, or nullptr for a code the window never draws.
constexpr const Metrics* find(char code) {
    for (const Metrics& m : kTable)
        if (m.code == code) return &m;
    return nullptr;
}

// A code's cell in pixels at a character height. A code without an entry has
// an empty cell (and so shows nothing) but the line's height.
QSize cellSize(char code, int height);
// The cells of a caption side by side.
QSize captionSize(std::string_view codes, int height);

}  // namespace qvox::window::components::symbols
