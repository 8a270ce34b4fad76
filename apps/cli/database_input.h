// A postgresql:// URL as an input, read through libpq (database/): the
// helper's part of the seam.
#pragma once

#include "cli/seam.h"

namespace qvox::cli {

void addDatabaseInput(Seam& seam);

}  // namespace qvox::cli
