/*
 * Shows the system print dialog for a PagedDocument, then paints the page range the user chose
 * onto the selected printer, using the page layout from documentPageLayout.
 */
#include "workbench/print_document.h"

#include <QPrintDialog>
#include <QPrinter>

namespace qvox::workbench {

bool printDocument(QWidget* parent, const PagedDocument& document) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    printer.setPageLayout(documentPageLayout(document));
    // A document without margins places everything itself from the paper's corner.
    printer.setFullPage(document.marginsMm.isNull());
    // Preselects the whole document; the user's choice comes back through fromPage and toPage
    // below.
    printer.setFromTo(1, document.pages);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print %1").arg(document.title));
    if (dialog.exec() != QDialog::Accepted) return false;
    return paintPages(printer, document, printer.resolution(), printer.fromPage(), printer.toPage());
}

}  // namespace qvox::workbench
