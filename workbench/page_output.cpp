/*
 * Sends a PagedDocument, whose paint function draws one page at a time, to a PDF file or to a
 * printer. paintPages is the loop shared by every route. writePdf sets up an A4 portrait page with
 * 15 mm margins at 300 dpi. printDocument shows the print dialog, and printTo either paints
 * straight onto the printer or, when the dialog chose a file, writes a PDF through
 * reports::writePdfFile using the printer's layout and resolution.
 */
#include "workbench/page_output.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "reports/pdf_file.h"
#include "workbench/csv_export.h"

namespace qvox::workbench {

namespace {

// from and to are 1-based, as the print dialog gives them, and a to of 0 means the last page.
// Example: 5 pages with from 2 and to 0 paint indices 1 to 4. The last argument passed to paint is
// device units per point: at 300 dpi that is 300 / 72, about 4.17.
bool paintPages(QPagedPaintDevice& device, const PagedDocument& document, double dpi, int from = 1, int to = 0) {
    QPainter p;
    if (!p.begin(&device)) return false;
    const QRectF page(QPointF(0, 0), QSizeF(device.width(), device.height()));
    const int first = std::max(1, from) - 1;
    const int last = to > 0 ? std::min(to, document.pages) : document.pages;
    for (int i = first; i < last; ++i) {
        // The painter starts on the first page, so a new page is opened only before each later
        // one.
        if (i > first && !device.newPage()) return false;
        // save and restore stop one page's pen, transform or clip from carrying over into the next
        // page.
        p.save();
        document.paint(p, page, i, dpi / 72.0);
        p.restore();
    }
    return p.end();
}

}  // namespace

QString writePdf(const QString& path, const PagedDocument& document) {
    return reports::writePdfFile(path, [&](QPdfWriter& pdf) {
        pdf.setTitle(document.title);
        pdf.setCreator(QStringLiteral("q_vox_results"));
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
        return paintPages(pdf, document, pdf.resolution());
    });
}

QString printDocument(QWidget* parent, const PagedDocument& document, const QStringList& readOnly) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
    // Preselects every page of the document as the range to print.
    printer.setFromTo(1, document.pages);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print %1").arg(document.title));
    // A cancelled dialog returns an empty string, the same as a successful print.
    if (dialog.exec() != QDialog::Accepted) return {};
    return printTo(printer, document, readOnly);
}

QString printTo(QPrinter& printer, const PagedDocument& document, const QStringList& readOnly) {
    // An empty output file name means the dialog chose a real printer, not a file.
    const QString target = printer.outputFileName();
    if (target.isEmpty()) {
        if (!paintPages(printer, document, printer.resolution(), printer.fromPage(), printer.toPage()))
            return QObject::tr("the printer did not take the pages");
        return {};
    }
    // Printing to a file is writing a PDF: through the same whole-or-nothing
    // path, and never over a file the window reads.
    for (const QString& open : readOnly)
        if (sameFile(target, open)) return openFileRefusal(target);
    // The layout, resolution and range are copied from the printer so that the PDF follows what
    // the dialog chose.
    const QPageLayout layout = printer.pageLayout();
    const int resolution = printer.resolution();
    const int from = printer.fromPage(), to = printer.toPage();
    return reports::writePdfFile(target, [&](QPdfWriter& pdf) {
        pdf.setTitle(document.title);
        pdf.setCreator(QStringLiteral("q_vox_results"));
        pdf.setResolution(resolution);
        pdf.setPageLayout(layout);
        return paintPages(pdf, document, pdf.resolution(), from, to);
    });
}

}  // namespace qvox::workbench
