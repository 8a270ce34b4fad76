// The paper form as PDF (--form --pdf), painted with Qt Gui through
// reports/: the helper's part of the seam.
#pragma once

#include "cli/seam.h"

namespace qvox::cli {

void addPdfForms(Seam& seam);

}  // namespace qvox::cli
