/*
 * Lays out a PagedDocument on A4 portrait pages with the document's margins and paints each page
 * through its paint callback into a paged device. writePdf sends this into a QSaveFile, so the
 * file on disk is replaced only once every page has drawn.
 */
#include "reports/page_output.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>

namespace qvox::workbench {

QPageLayout documentPageLayout(const PagedDocument& document) {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, document.marginsMm, QPageLayout::Millimeter);
}

bool paintPages(QPagedPaintDevice& device, const PagedDocument& document, double dpi, int from, int to) {
    QPainter p;
    if (!p.begin(&device)) return false;
    const QRectF page(QPointF(0, 0), QSizeF(device.width(), device.height()));
    // from and to count pages from 1. A from below 1 starts at the first page, and a to of 0 or
    // less runs to the last page. Example: from 2, to 3 of 5 pages paints indices 1 and 2.
    const int first = std::max(1, from) - 1;
    const int last = to > 0 ? std::min(to, document.pages) : document.pages;
    for (int i = first; i < last; ++i) {
        // The device starts on a fresh page, so a new page is asked for only between pages: n
        // pages make n−1 calls.
        if (i > first && !device.newPage()) return false;
        p.save();
        // A point is dpi/72 device units; at 300 dpi that is about 4.17.
        document.paint(p, page, i, dpi / 72.0);
        p.restore();
    }
    return p.end();
}

QString writePdf(const QString& path, const PagedDocument& document) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    {
        QPdfWriter pdf(&file);
        pdf.setTitle(document.title);
        pdf.setCreator(QStringLiteral("q_vox_results"));
        pdf.setResolution(300);
        pdf.setPageLayout(documentPageLayout(document));
        if (!paintPages(pdf, document, pdf.resolution())) {
            file.cancelWriting();
            return QObject::tr("the PDF could not be drawn");
        }
    }
    // The writer's block has closed by now, so the writer is gone before the file is committed.
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace qvox::workbench
