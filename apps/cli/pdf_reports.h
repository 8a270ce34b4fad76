// The class report and the taker reports as PDF (--class-report,
// --taker-reports), painted with Qt Gui through reports/: the helper's part
// of the seam.
#pragma once

#include "cli/seam.h"

namespace qvox::cli {

void addPdfReports(Seam& seam);

}  // namespace qvox::cli
