#include "cli/commands.h"
#include "cli/inputs.h"
#include "results/class_summary.h"
#include "results/results_reader.h"

namespace qvox::cli {

int runSummary(const Arguments& args, Output& out) {
    results::ClassSummary summary;
    const bool allRead = readEachInput(args.files, [&summary](const std::string& path) {
        results::ResultsReader reader(
            [&summary](std::int64_t, const results::RecordFields& record) {
                summary.add(record.counts, record.raw, record.adjusted);
            },
            [&path](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        readResultsInput(path, reader);
    });
    out.append(results::summaryText(summary));
    out.flush();
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
