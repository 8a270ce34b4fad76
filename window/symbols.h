// Symbol captions are single-byte codes of a picture font. We keep the codes
// as bytes (they are what the program compares and rotates) and draw them
// through Symbola, which has the same pictures at Unicode code points.
#pragma once

#include <QFont>
#include <QString>
#include <string_view>

namespace qvox::symbols {

inline constexpr char kSmile = '\x4A';
inline constexpr char kFrown = '\x4C';
inline constexpr char kRightArrow = '\xF0';
inline constexpr char kUpArrow = '\xF1';
inline constexpr char kDownArrow = '\xF2';
inline constexpr char kLeftRightArrow = '\xF3';
inline constexpr char kUpDownArrow = '\xF4';

// The picture of each code; a code without a picture of ours shows as the
// replacement character, so a wrong code is visible rather than silent.
char32_t toUnicode(char code);
QString toQString(std::string_view codes);

// A font for symbol captions whose character height is given in pixels, as
// for the text fonts. Symbola's line is taller than the picture font's, so
// its size is chosen to give the line height a text font of that height has;
// the self-sizing labels then keep the size the layout expects.
QFont font(int height, bool bold = true);

}  // namespace qvox::symbols
