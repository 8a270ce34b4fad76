#include "cli/commands.h"
#include "cli/inputs.h"
#include "engine/codepage.h"
#include "results/csv_rows.h"
#include "results/results_reader.h"

namespace qvox::cli {

int runCsv(const Arguments& args, Output& out) {
    std::string header;
    results::appendCsvHeader(header);
    out.append(header);
    const bool allRead = readEachInput(args.files, [&out](const std::string& path) {
        // File names are bytes; shown as they are, which is UTF-8 on any
        // current system. A database is named by its URL without password.
        const std::string fileField = results::csvTextField(inputName(path));
        results::ResultsReader reader(
            [&](std::int64_t line, const results::RecordFields& record) {
                out.commit(
                    results::writeCsvRow(out.room(results::csvRowBound(fileField, record)), fileField, line, record));
            },
            [&](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        readResultsInput(path, reader);
    });
    out.flush();
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
