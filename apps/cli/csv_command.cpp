#include <cstdio>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "engine/codepage.h"
#include "results/attempts.h"
#include "results/csv_rows.h"
#include "results/fast/csv_block_rows.h"
#include "results/file_input.h"
#include "results/fast/line_blocks.h"
#include "results/fast/read_ahead.h"
#include "results/results_reader.h"
#include "results/test_match.h"

namespace qvox::cli {
namespace {

bool rowsInBlocks(const std::string& path, const std::string& fileField, Output& out) {
    return results::fast::forEachLineBlock(
        path, results::fast::kBlockBytes, results::fast::kBlockFileBytes,
        [&fileField](std::string_view bytes, std::int64_t firstLine, results::fast::BlockOutput& block) {
            results::fast::appendCsvRowsOfLines(bytes, firstLine, fileField, block);
        },
        [&](results::fast::BlockOutput& block) {
            out.append(block.text.view());
            for (const results::Problem& problem : block.problems) reportLineProblem(path, problem.line, problem.reason);
        });
}

}  // namespace

int runCsv(const Arguments& args, Output& out) {
    std::string header;
    results::appendCsvHeader(header);
    out.append(header);
    // Out before the item logs beside are read, which takes seconds for a
    // large class: a reader at the other end of a pipe (the server's
    // download) sees the file begin at once.
    out.flush();
    std::int64_t retakes = 0;
    const bool allRead = readEachInput(args.files, [&](const std::string& path) {
        // File names are bytes; shown as they are, which is UTF-8 on any
        // current system. A database is named by its URL without password.
        const std::string fileField = results::csvTextField(inputName(path));
        // The dates and forms are an addition: an item log that cannot be
        // read leaves those cells empty and the records still go out.
        const results::LoggedTests logged = loggedTestsOf(path, "finish times and codes left empty");
        // Records are matched to logged tests, and retakes found, in file
        // order: the two-thread path serves only where there is neither.
        if (logged.tests().empty() && !isDatabaseInput(path) && !args.firstAttempts &&
            rowsInBlocks(path, fileField, out))
            return;
        results::TestMatcher matcher(logged.tests());
        results::FirstAttempts attempts;
        std::string nameField, testFields, timeFields;
        results::ResultsReader reader(
            [&](std::int64_t line, const results::RecordFields& record) {
                results::TestCells cells;
                const results::LoggedTest* test = matcher.match(record.identity, record.label, record.counts);
                if (args.firstAttempts && attempts.isRetake(record, test)) {
                    ++retakes;
                    return;
                }
                if (test) {
                    // The name as typed where the log keeps it; the bytes of
                    // the line say the same for every other name.
                    if (test->typedName) {
                        nameField = results::csvTextField(test->name());
                        cells.identity = nameField;
                    }
                    testFields = results::testFieldsText(test->finishedUtc, test->code, test->testId);
                    timeFields = results::timeFieldsText(test->rtMs.data(), test->rtMs.size());
                    cells.test = testFields;
                    cells.times = timeFields;
                }
                out.commit(results::fast::writeCsvRow(out.room(results::fast::csvRowBound(fileField, record, cells)), fileField,
                                                line, record, cells));
            },
            [&](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        readResultsInput(path, reader);
    });
    out.flush();
    if (args.firstAttempts) std::fprintf(stderr, "retakes left out: %lld\n", static_cast<long long>(retakes));
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
