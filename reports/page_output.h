// Pages drawn by a function, sent to a PDF file or to a printer: the taker
// and class reports and the paper form all go out this way.
#pragma once

#include <QString>
#include <functional>

class QPainter;
class QRectF;
class QWidget;

namespace qvox::workbench {

struct PagedDocument {
    QString title;
    int pages = 1;
    // Draws page `index` (from 0) into `page`, the printable area in device
    // units; `point` is the size of a typographic point in those units.
    std::function<void(QPainter& p, const QRectF& page, int index, double point)> paint;
};

// Writes the PDF whole or not at all. Returns an empty string, or the reason.
QString writePdf(const QString& path, const PagedDocument& document);

// Asks for a printer with the system's print dialog, then prints. Returns
// false if the user cancelled or the printer failed.
bool printDocument(QWidget* parent, const PagedDocument& document);

}  // namespace qvox::workbench
