// q_vox_results: reads what the test q_vox leaves behind. With an option it
// runs on the command line and needs no display; without one it becomes the
// results window, q_vox_workbench, so that the command line loads no widgets.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "engine/version.h"

using namespace qvox::cli;

namespace {

int runCommand(const Arguments& args) {
    Output out;
    try {
        switch (args.kind) {
        case CommandKind::Help:
            out.append(usageText());
            out.flush();
            return kExitDone;
        case CommandKind::Version:
            out.append(std::string("q_vox_results ") + qvox::kVersion + "\n");
            out.flush();
            return kExitDone;
        case CommandKind::Csv: return runCsv(args, out);
        case CommandKind::Summary: return runSummary(args, out);
        case CommandKind::Items: return runItems(args, out);
        case CommandKind::Matrix: return runMatrix(args, out);
        case CommandKind::Form: return runForm(args, out);
        case CommandKind::Score: return runScore(args, out);
        }
    } catch (const OutputError& error) {
        reportError("standard output", error.what());
        return kExitOutputFailed;
    }
    return kExitUsage;
}

// The window's program lies beside this one, installed or in the build tree.
std::string workbenchPath() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "q_vox_workbench";
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "q_vox_workbench";
}

// Replaces this process, so the window's exit status, signals and standard
// streams are the caller's; argv[0] stays, and with it the window's X class.
int runWorkbench(char** argv) {
    const std::string path = workbenchPath();
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "q_vox_results: cannot start the results window %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Only file names, or nothing: the results window.
    if (std::none_of(args.begin(), args.end(), isOption)) return runWorkbench(argv);
    Arguments parsed;
    try {
        parsed = parseArguments(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "q_vox_results: %s\n\n%s", error.what(), usageText());
        return kExitUsage;
    }
    return runCommand(parsed);
}
