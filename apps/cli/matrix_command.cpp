/*
 * Writes the matrix header and flushes it before any log is read. Each item log then passes
 * through one attempts filter into a single set of logged tests. Rows are appended only after
 * every log has been read, one per logged test, and flushed together. A log that cannot be read is
 * reported and skipped by readEachInput, and the exit status then reports an input problem.
 */
#include <cstdio>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "results/attempts.h"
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
    results::AttemptRows attempts(args.firstAttempts ? results::Attempts::First : results::Attempts::All);
    const bool allRead = readEachInput(args.files, [&](const std::string& path) {
        results::ItemLogReader reader(
            [&](const results::ItemResponse& response) {
                if (const results::ItemResponse* kept = attempts.pass(response)) logged.add(*kept);
            },
            [&path](const results::Problem& problem) { reportLineProblem(path, problem.line, problem.reason); });
        try {
            results::readItemLogFile(path, reader, results::fast::readFileChunksAhead);
        } catch (...) {
            // The filter's per-log state must close even when a log fails midway. The next log
            // then starts fresh before the error is passed on.
            attempts.endOfFile();
            throw;
        }
        attempts.endOfFile();
    });
    // The tests come from all logs together, so a test's row is written only once every file is
    // read.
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
    if (args.firstAttempts)
        std::fprintf(stderr, "retakes left out: %lld\n", static_cast<long long>(attempts.retakesLeftOut()));
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
