#include "cli/commands.h"
#include "cli/inputs.h"
#include "results/fast/read_ahead.h"
#include "results/file_input.h"
#include "results/matrix.h"

namespace qvox::cli {

int runMatrix(const Arguments& args, Output& out) {
    std::string text;
    results::appendMatrixHeader(text);
    // Out before the item logs are read, as --csv's.
    out.append(text);
    out.flush();
    text.clear();
    results::LoggedTests logged;
    const bool allRead = readEachInput(args.files, [&logged](const std::string& path) {
        results::ItemLogReader reader(
            [&logged](const results::ItemResponse& response) { logged.add(response); },
            [&path](const results::Problem& problem) { reportLineProblem(path, problem.line, problem.reason); });
        results::readItemLogFile(path, reader, results::fast::readFileChunksAhead);
    });
    for (const results::LoggedTest& test : logged.tests()) {
        // Two tests that share identity, form and second cannot be told
        // apart: their rows are one row here, and the reader is told.
        if (test.repeatedPosition)
            reportError(std::string(results::typedIdentity(test.identity)) + " at " + test.finishedUtc,
                        "positions answered more than once (rows of two tests?); the later answer is shown");
        results::appendMatrixRow(text, test);
    }
    out.append(text);
    out.flush();
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
