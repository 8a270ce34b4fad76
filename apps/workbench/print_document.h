// A paged document sent to a printer the user picks: the window's side of
// reports/page_output.h, which needs the print dialog and so stays here.
#pragma once

#include <QString>
#include <QStringList>

#include "reports/page_output.h"

class QPrinter;
class QWidget;

namespace qvox::workbench {

// Asks for a printer with the system's print dialog, then prints (printTo).
// Returns an empty text when printed or cancelled, or the reason it failed.
QString printDocument(QWidget* parent, const reports::PagedDocument& document, const QStringList& readOnly);

// Prints on a printer set up by the dialog. Printing to a file writes the
// PDF whole or not at all, as reports::writePdf does, and refuses a path in readOnly
// (the files the window has open).
QString printTo(QPrinter& printer, const reports::PagedDocument& document, const QStringList& readOnly);

}  // namespace qvox::workbench
