// The export as a command, with its messages: one implementation behind
// both ways of asking for it, q_vox_results --export and q_vox_server
// export. It writes DIR/q_vox_dat.txt and DIR/q_vox_items.csv through
// exportResults (results_table.h: one snapshot, each file whole or not at
// all, files already there replaced only when asked), then says on out what
// it wrote, or on err, after the program's name, why it wrote nothing.
//
//   switch (runExport({url, "class9", false, ""}, "q_vox_results", std::cout, std::cerr)) { ... }
#pragma once

#include <ostream>
#include <string>

namespace qvox::database {

struct ExportRequest {
    std::string url;
    std::string folder;
    bool replace = false;
    std::string className;  // empty: all results
};

enum class ExportOutcome {
    Written,
    FilesFailed,     // the folder or a file: already there, not writable, full
    DatabaseFailed,  // unreachable, refused, no such class
};

ExportOutcome runExport(const ExportRequest& request, const std::string& program, std::ostream& out, std::ostream& err);

}  // namespace qvox::database
