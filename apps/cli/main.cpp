// q_vox_results: reads what the test q_vox leaves behind. With an option it
// runs on the command line and needs no display; without one it becomes the
// results window, q_vox_workbench, so that the command line loads no widgets.
// This program reads plain files alone and loads neither Qt nor libpq; a
// paper form as PDF or a postgresql:// input goes to q_vox_results_full,
// the same command line (cli/seam.h) with both.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/seam.h"

namespace {

// Replaces this process with the full command line, arguments, streams and
// exit status as they are. It lies beside this program in the build tree,
// and in the package's helper folder once installed.
int runFullProgram(char** argv) {
    constexpr const char* kName = "q_vox_results_full";
    const std::string folder = qvox::cli::programFolder();
    std::string path = folder + kName;
    if (folder.empty()) ::execvp(kName, argv);
    else ::execv(path.c_str(), argv);
    if (errno == ENOENT && !folder.empty()) {
        path = folder + QVOX_HELPER_DIR + "/" + kName;
        ::execv(path.c_str(), argv);
    }
    std::fprintf(stderr, "q_vox_results: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    return qvox::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    qvox::cli::Seam plainFiles;
    plainFiles.handOver = runFullProgram;
    return qvox::cli::runCommandLine(argc, argv, plainFiles);
}
