#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/seam.h"

namespace qvox::cli {

// The files are written by the database's own export (database/export_command.h),
// the same that q_vox_server export runs; only a program with a database
// seam has it, and q_vox_results hands the command to one.
int runExport(const Arguments& args) {
    if (!currentSeam().databaseExport) {
        reportError("--export", "this program reads no database");
        return kExitUsage;
    }
    return currentSeam().databaseExport(args);
}

}  // namespace qvox::cli
