// The program's own pictures and footer texts, drawn in code at start so that
// no binary file has to travel with the source.
#pragma once

#include <QImage>
#include <QString>

namespace qvox::window::artwork {

// The header logo: 92 x 20 pixels, 24 bits per pixel.
QImage logo();
// The program's icon: 32 x 32 pixels in 16 colours.
QImage icon();

// The footer line: two blanks, the credit, 80 blanks, the notice, two blanks
// (147 characters), centred in the strip.
inline constexpr const char* kFooterCredit = "Q_Vox: a yes/no test of word knowledge";
inline constexpr const char* kFooterNotice = "free for use in teaching.";
QString footerLine();

}  // namespace qvox::window::artwork
