#include "cli/seam.h"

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

namespace qvox::cli {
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
        case CommandKind::Reliability: return runReliability(args, out);
        case CommandKind::Form: return runForm(args, out);
        case CommandKind::Score: return runScore(args, out);
        case CommandKind::ClassReport:
        case CommandKind::TakerReports: return runReport(args);
        case CommandKind::Export: return runExport(args);
        }
    } catch (const OutputError& error) {
        reportError("standard output", error.what());
        return kExitOutputFailed;
    }
    return kExitUsage;
}

}  // namespace

std::string programFolder() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

namespace {

// Replaces this process, so the window's exit status, signals and standard
// streams are the caller's; argv[0] stays, and with it the window's X class.
// The window's program lies beside this one, installed or in the build tree.
int runWorkbench(char** argv) {
    const std::string folder = programFolder();
    const std::string path = folder.empty() ? "q_vox_workbench" : folder + "q_vox_workbench";
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "q_vox_results: cannot start the results window %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return kExitUsage;
}

// What this program's seam lacks for the command: a paper form or a report as PDF, or
// an input that is a database URL (its scheme exactly: "postgres.txt" is a
// file).
bool needsHandOver(const Arguments& args, const Seam& seam) {
    if (args.kind == CommandKind::Form && args.pdf && !seam.pdfForm) return true;
    const bool report = args.kind == CommandKind::ClassReport || args.kind == CommandKind::TakerReports;
    if (report && !seam.pdfReport) return true;
    return !seam.databaseResults && std::any_of(args.files.begin(), args.files.end(), isDatabaseInput);
}

const Seam* current = nullptr;

}  // namespace

const Seam& currentSeam() {
    static const Seam none;
    return current ? *current : none;
}

int runCommandLine(int argc, char** argv, const Seam& seam) {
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
    if (seam.handOver && needsHandOver(parsed, seam)) return seam.handOver(argv);
    current = &seam;
    selectClass(parsed.className);
    return runCommand(parsed);
}

}  // namespace qvox::cli
