// The window's look in one place: its palette, its text fonts and the three
// kinds of edge its controls draw (raised, lowered, flat).
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QRgb>

class QPainter;

namespace qvox::window::components::style {

inline constexpr QRgb kNavy = qRgb(0, 0, 128);
inline constexpr QRgb kSilver = qRgb(192, 192, 192);
inline constexpr QRgb kYellow = qRgb(255, 255, 0);
inline constexpr QRgb kBlue = qRgb(0, 0, 255);
inline constexpr QRgb kRed = qRgb(255, 0, 0);
inline constexpr QRgb kBlack = qRgb(0, 0, 0);
// The light and dark sides of every edge.
inline constexpr QRgb kHighlight = qRgb(255, 255, 255);
inline constexpr QRgb kShadow = qRgb(128, 128, 128);
// The inner ring of a sunken box.
inline constexpr QRgb kDarkShadow = qRgb(64, 64, 64);
inline constexpr QRgb kLight = qRgb(212, 208, 200);
// Text of a disabled field on navy: dimmer than the enabled silver, yet about
// 5.6 : 1 against navy (the desktop's grey, 128, gives only 4 : 1).
inline constexpr QRgb kDisabledFieldText = qRgb(153, 153, 153);

// Heights are character heights in pixels. Liberation Sans' em is close
// enough to the character height that the pixel size can be taken as it.
QFont textFont(int height, bool bold = true);
// The window font, which every control without a font of its own takes.
QFont windowFont();

// A one-pixel edge on the rectangle's outermost pixels: light above and at
// the left, dark below and at the right (raised), or the other way (lowered).
void drawRaisedEdge(QPainter& painter, const QRect& r);
void drawLoweredEdge(QPainter& painter, const QRect& r);
// A sunken box: the lowered edge with a darker ring inside it.
void drawSunkenEdge(QPainter& painter, const QRect& r);
// The thin one-pixel border of a flat field.
void drawFlatBorder(QPainter& painter, const QRect& r);

}  // namespace qvox::window::components::style
