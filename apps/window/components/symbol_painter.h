// Draws symbol codes as pictures. The pictures come from the Symbola face,
// which has them at Unicode code points; each is scaled to fit its code's
// cell (symbol_codes.h), keeping its proportions, and centred in it.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <string_view>

class QPainter;

namespace qvox::window::components::symbols {

// The codes as the characters with the same pictures; a code the window never
// draws shows as the replacement character, so a wrong code is seen.
QString toQString(std::string_view codes);

// The face the pictures are drawn from (empty when it is not installed), and
// whether it has the picture of a code.
QString faceFamily();
bool hasPicture(char code);

// Draws the codes' cells side by side at the box's top-left corner, or with
// the whole caption centred in the box. Symbol captions are bold: the
// pictures are thickened by a 48th of the height.
void drawCaption(QPainter& painter, const QRect& box, std::string_view codes, int height, const QColor& color,
                 bool centred);

}  // namespace qvox::window::components::symbols
