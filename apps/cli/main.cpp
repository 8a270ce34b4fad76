// q_vox_results: reads what the test q_vox leaves behind. With an option it
// runs on the command line and needs no display; without one it becomes the
// results window, q_vox_workbench, so that the command line loads no widgets.
// Built twice: q_vox_results loads neither Qt nor libpq, and becomes
// q_vox_results_full (built with QVOX_RESULTS_FULL) for the commands that
// need one of them.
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

// The folder of this program, with its final '/'; empty if unknown.
std::string ownFolder() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

// Replaces this process, so the window's exit status, signals and standard
// streams are the caller's; argv[0] stays, and with it the window's X class.
// The window's program lies beside this one, installed or in the build tree.
int runWorkbench(char** argv) {
    const std::string folder = ownFolder();
    const std::string path = folder.empty() ? "q_vox_workbench" : folder + "q_vox_workbench";
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "q_vox_results: cannot start the results window %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return kExitUsage;
}

#ifndef QVOX_RESULTS_FULL
// Painting a PDF needs Qt, a postgresql:// input needs libpq; the plain
// files need neither, and loading them would be most of a small file's
// time. An input that merely begins like a URL goes over too: the full
// program tells a URL from a file name exactly, and reads files the same.
bool needsFullProgram(const Arguments& args) {
    if (args.kind == CommandKind::Form && args.pdf) return true;
    return std::any_of(args.files.begin(), args.files.end(),
                       [](const std::string& file) { return file.starts_with("postgres"); });
}

// Replaces this process with the full command line, arguments, streams and
// exit status as they are. It lies beside this program in the build tree,
// and in the package's helper folder once installed.
int runFullProgram(char** argv) {
    constexpr const char* kName = "q_vox_results_full";
    const std::string folder = ownFolder();
    std::string path = folder + kName;
    if (folder.empty()) ::execvp(kName, argv);
    else ::execv(path.c_str(), argv);
    if (errno == ENOENT && !folder.empty()) {
        path = folder + QVOX_HELPER_DIR + "/" + kName;
        ::execv(path.c_str(), argv);
    }
    std::fprintf(stderr, "q_vox_results: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    return kExitUsage;
}
#endif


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
#ifndef QVOX_RESULTS_FULL
    if (needsFullProgram(parsed)) return runFullProgram(argv);
#endif
    selectClass(parsed.className);
    return runCommand(parsed);
}
