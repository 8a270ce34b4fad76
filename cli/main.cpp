// q_vox_results: reads what the test q_vox leaves behind. With an option it
// runs on the command line and needs no display.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "engine/version.h"
#include "workbench/workbench.h"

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
        case CommandKind::Form: return runForm(args, out);
        case CommandKind::Score: return runScore(args, out);
        }
    } catch (const OutputError& error) {
        reportError("standard output", error.what());
        return kExitOutputFailed;
    }
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Only file names, or nothing: the results window.
    if (std::none_of(args.begin(), args.end(), isOption))
        return qvox::workbench::runWorkbench(argc, argv, args);
    Arguments parsed;
    try {
        parsed = parseArguments(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "q_vox_results: %s\n\n%s", error.what(), usageText());
        return kExitUsage;
    }
    return runCommand(parsed);
}
