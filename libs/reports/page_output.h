// Pages drawn by a function, sent to a PDF file or to a printer: the taker
// and class reports and the paper form all go out this way.
#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QRectF;

namespace qvox::reports {

struct PagedDocument {
    QString title;
    int pages = 1;
    // A4 portrait with these margins; a page that places everything itself
    // (the paper form) takes none.
    QMarginsF marginsMm{15, 15, 15, 15};
    // Draws page `index` (from 0) into `page`, the printable area in device
    // units; `point` is the size of a typographic point in those units.
    std::function<void(QPainter& p, const QRectF& page, int index, double point)> paint;
};

// Writes the PDF whole or not at all. Returns an empty string, or the reason.
QString writePdf(const QString& path, const PagedDocument& document);

// The page a document is laid out on, for the PDF and the printer alike.
QPageLayout documentPageLayout(const PagedDocument& document);

// Paints pages from..to (1-based; to = 0 for the last) onto an open device
// whose resolution is dpi. Returns false if the device failed.
bool paintPages(QPagedPaintDevice& device, const PagedDocument& document, double dpi, int from = 1, int to = 0);

}  // namespace qvox::reports
