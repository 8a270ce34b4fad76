/*
 * Puts a PagedDocument's pages on A4 paper. paintPages drives its paint function page by page on
 * any paged device, and writePdf sets up a PDF writer at 300 dots per inch before doing the same.
 */
#include "reports/page_output.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "reports/pdf_file.h"

namespace qvox::reports {

QPageLayout documentPageLayout(const PagedDocument& document) {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, document.marginsMm, QPageLayout::Millimeter);
}

bool paintPages(QPagedPaintDevice& device, const PagedDocument& document, double dpi, int from, int to) {
    QPainter p;
    if (!p.begin(&device)) return false;
    const QRectF page(QPointF(0, 0), QSizeF(device.width(), device.height()));
    // Example: from 2 and to 3 paint indices 1 and 2; a to beyond the page count is cut back to
    // it.
    const int first = std::max(1, from) - 1;
    const int last = to > 0 ? std::min(to, document.pages) : document.pages;
    for (int i = first; i < last; ++i) {
        if (i > first && !device.newPage()) return false;
        p.save();
        // save and restore keep one page's pen, font and transform from reaching the next page.
        document.paint(p, page, i, dpi / 72.0);
        p.restore();
    }
    return p.end();
}

QString writePdf(const QString& path, const PagedDocument& document) {
    return reports::writePdfFile(path, [&](QPdfWriter& pdf) {
        pdf.setTitle(document.title);
        pdf.setCreator(QStringLiteral("q_vox_results"));
        pdf.setResolution(300);
        pdf.setPageLayout(documentPageLayout(document));
        return paintPages(pdf, document, pdf.resolution());
    });
}

}  // namespace qvox::reports
