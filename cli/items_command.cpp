#include <cstdio>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "results/item_statistics.h"

namespace qvox::cli {

// The item table goes to standard output as CSV; the reliability of each
// form goes to standard error, so that the CSV stays a clean table.
int runItems(const Arguments& args, Output& out) {
    results::ItemStatistics stats;
    const bool allRead = readEachInput(args.files, [&stats](const std::string& path) {
        results::ItemLogReader reader(
            [&stats](const results::ItemResponse& response) { stats.add(response); },
            [&path](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        readItemLogInput(path, reader);
    });
    stats.setLeaveOutFlagged(args.leaveOutFlagged);
    out.append(results::itemCsv(stats));
    out.flush();
    for (const results::FormReliability& form : stats.reliabilities())
        std::fprintf(stderr, "%s\n", results::reliabilityText(form).c_str());
    if (args.leaveOutFlagged)
        std::fprintf(stderr, "flagged takers left out: %lld of %lld\n", static_cast<long long>(stats.leftOut()),
                     static_cast<long long>(stats.takers()));
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
