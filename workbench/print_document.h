// A paged document sent to a printer the user picks: the window's side of
// reports/page_output.h, which needs the print dialog and so stays here.
#pragma once

#include "reports/page_output.h"

class QWidget;

namespace qvox::workbench {

// Asks for a printer with the system's print dialog, then prints. Returns
// false if the user cancelled or the printer failed.
bool printDocument(QWidget* parent, const PagedDocument& document);

}  // namespace qvox::workbench
