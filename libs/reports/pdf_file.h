// A PDF written whole or not at all: the pages go to a temporary file that
// takes the name only when every byte of it was written and synced. A full
// disk, a file-size limit or a failing device leaves whatever file had the
// name before exactly as it was.
//
//   QString error = writePdfFile("report.pdf", [](QPdfWriter& pdf) {
//       QPainter p;
//       if (!p.begin(&pdf)) return false;
//       ...                       // draw, pdf.newPage(), draw
//       return p.end();
//   });
#pragma once

#include <QString>
#include <functional>

class QPdfWriter;

namespace qvox::reports {

// draw sets up the writer (size, margins, title) and paints every page; it
// returns false when drawing failed. Returns an empty text, or the reason.
QString writePdfFile(const QString& path, const std::function<bool(QPdfWriter& pdf)>& draw);

}  // namespace qvox::reports
