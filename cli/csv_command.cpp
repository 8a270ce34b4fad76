#include "cli/commands.h"
#include "cli/inputs.h"
#include "database/connection.h"
#include "engine/codepage.h"
#include "results/csv_rows.h"
#include "results/file_input.h"
#include "results/results_reader.h"
#include "results/test_match.h"

namespace qvox::cli {

int runCsv(const Arguments& args, Output& out) {
    std::string header;
    results::appendCsvHeader(header);
    out.append(header);
    const bool allRead = readEachInput(args.files, [&out](const std::string& path) {
        // File names are bytes; shown as they are, which is UTF-8 on any
        // current system. A database is named by its URL without password.
        const std::string fileField = results::csvTextField(inputName(path));
        // The dates and forms are an addition: an item log that cannot be
        // read leaves those cells empty and the records still go out.
        results::LoggedTests logged;
        // A database keeps no item log beside it: those cells stay empty.
        if (!database::isDatabaseUrl(path)) try {
            logged = results::loggedTestsBeside(path);
        } catch (const results::InputError& error) {
            reportError(error.path(), error.reason() + " (finish times and codes left empty)");
        }
        results::TestMatcher matcher(logged.tests());
        std::string testFields;
        results::ResultsReader reader(
            [&](std::int64_t line, const results::RecordFields& record) {
                testFields.clear();
                if (const results::LoggedTest* test = matcher.match(record.identity, record.label, record.counts))
                    testFields = results::testFieldsText(test->finishedUtc, test->code);
                out.commit(results::writeCsvRow(out.room(results::csvRowBound(fileField, record, testFields)),
                                                fileField, line, record, testFields));
            },
            [&](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        readResultsInput(path, reader);
    });
    out.flush();
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
