/*
 * Sends a PagedDocument to a printer the user picks. printDocument sets the printer up from the
 * document and runs the system dialog. printTo then either paints directly on the printer or, when
 * the dialog chose an output file, refuses read-only paths and writes a PDF of the same page range
 * through reports::writePdfFile.
 */
#include "workbench/print_document.h"

#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "reports/pdf_file.h"
#include "workbench/csv_export.h"

namespace qvox::workbench {

QString printDocument(QWidget* parent, const reports::PagedDocument& document, const QStringList& readOnly) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    printer.setPageLayout(reports::documentPageLayout(document));
    // A document without margins places everything itself from the paper's corner.
    printer.setFullPage(document.marginsMm.isNull());
    // The dialog offers pages 1 to the document's count; the user's narrower choice comes back
    // through fromPage and toPage.
    printer.setFromTo(1, document.pages);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print %1").arg(document.title));
    // A cancel returns an empty text, the same as a successful print.
    if (dialog.exec() != QDialog::Accepted) return {};
    return printTo(printer, document, readOnly);
}

QString printTo(QPrinter& printer, const reports::PagedDocument& document, const QStringList& readOnly) {
    const QString target = printer.outputFileName();
    if (target.isEmpty()) {
        // With no output file this is a real printer: the chosen pages are painted at the
        // printer's resolution.
        if (!reports::paintPages(printer, document, printer.resolution(), printer.fromPage(), printer.toPage()))
            return QObject::tr("the printer did not take the pages");
        return {};
    }
    // Printing to a file is writing a PDF: through the same whole-or-nothing
    // path, and never over a file the window reads.
    if (QString refused = openAsResults(target, readOnly); !refused.isEmpty()) return refused;
    // Layout, resolution and range are read from the printer before writing, so the PDF repeats
    // what the dialog set.
    const QPageLayout layout = printer.pageLayout();
    const int resolution = printer.resolution();
    const int from = printer.fromPage(), to = printer.toPage();
    return reports::writePdfFile(target, [&](QPdfWriter& pdf) {
        pdf.setTitle(document.title);
        pdf.setCreator(QStringLiteral("q_vox_results"));
        pdf.setResolution(resolution);
        pdf.setPageLayout(layout);
        return reports::paintPages(pdf, document, pdf.resolution(), from, to);
    });
}

}  // namespace qvox::workbench
