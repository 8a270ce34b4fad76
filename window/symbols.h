// Symbol captions are single-byte codes of a picture font. We keep the codes
// as bytes (they are what the program compares and rotates) and draw them
// through Symbola, which has the same pictures at Unicode code points.
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <string_view>

class QPainter;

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

// The family the pictures are drawn from, and whether it has the picture of
// a code (empty when the font is not installed).
QString faceFamily();
bool hasPicture(char code);

// The window shows symbols at six heights. They are drawn as the outlines of
// one Symbola face, scaled, rather than through a font engine per size: that
// would cost start-up time and memory for a dozen pictures. A height is the
// character height in pixels, as for the text fonts; Symbola's line is
// taller than the picture font's, so the scale is chosen to give the line
// height that a text font of that height has.
QSize captionSize(std::string_view codes, int height);
// Draws the codes in box: at its top-left corner, or centred in both
// directions. Symbol captions are bold; the outlines are thickened to match.
void drawCaption(QPainter& painter, const QRect& box, std::string_view codes, int height, const QColor& color,
                 bool centred);

}  // namespace qvox::symbols
