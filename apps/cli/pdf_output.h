// Pages of reports/ written as a PDF by the command line: Qt Gui without a
// display. The helper's paper form and reports go out this way.
#pragma once

#include <functional>
#include <string>

#include "reports/page_output.h"

namespace qvox::cli {

// Starts Qt Gui on the offscreen platform (unless the user chose one), has
// document() lay out the pages and writes them whole to path. Reports a
// failure on standard error; returns the exit status.
int writeDocumentPdf(const std::string& path, const std::function<reports::PagedDocument()>& document);

}  // namespace qvox::cli
