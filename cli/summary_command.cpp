/*
 * Builds one class summary from every results input and prints it as text. Each record goes to
 * ClassSummary::add, unless flagged takers are to be left out; in that case a record with nonzero
 * flags is only counted.
 */
#include "cli/commands.h"
#include "cli/inputs.h"
#include "results/class_summary.h"
#include "results/results_reader.h"

namespace qvox::cli {

int runSummary(const Arguments& args, Output& out) {
    results::ClassSummary summary;
    std::int64_t leftOut = 0;
    const bool allRead = readEachInput(args.files, [&](const std::string& path) {
        results::ResultsReader reader(
            [&](std::int64_t, const results::RecordFields& record) {
                // A record counts as flagged when recordFlags returns any nonzero value for its
                // counts and scores.
                if (args.leaveOutFlagged &&
                    results::recordFlags(scoreCounts(record.counts), record.raw, record.adjusted) != 0) {
                    ++leftOut;
                    return;
                }
                summary.add(record.counts, record.raw, record.adjusted);
            },
            [&path](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        readResultsInput(path, reader);
    });
    // The count comes first, followed by a blank line; it reads "record" only when exactly one was
    // left out.
    if (args.leaveOutFlagged)
        out.append("Flagged takers left out: " + std::to_string(leftOut) + (leftOut == 1 ? " record\n\n" : " records\n\n"));
    out.append(results::summaryText(summary));
    out.flush();
    // The summary is written even when an input failed, and only the exit code shows it.
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
