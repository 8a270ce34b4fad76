// The commands of q_vox_results. Each returns the exit status: 0 done, 1 an
// output could not be written, 2 an input could not be read. Messages go to
// standard error; results to out.
#pragma once

#include "cli/arguments.h"
#include "cli/output.h"

namespace qvox::cli {

int runCsv(const Arguments& args, Output& out);
int runSummary(const Arguments& args, Output& out);
int runItems(const Arguments& args, Output& out);
int runMatrix(const Arguments& args, Output& out);
int runReliability(const Arguments& args, Output& out);
int runForm(const Arguments& args, Output& out);
int runScore(const Arguments& args, Output& out);
// --class-report and --taker-reports: reads the records, then paints through the seam.
int runReport(const Arguments& args);
// --export: through the seam.
int runExport(const Arguments& args);

inline constexpr int kExitDone = 0;
inline constexpr int kExitOutputFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInput = 2;
// --score appended its line but could not print it: a retry would add it twice.
inline constexpr int kExitAppendedNotPrinted = 3;

}  // namespace qvox::cli
