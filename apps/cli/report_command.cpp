// --class-report and --taker-reports: the records are read here, in plain
// C++, as the other commands read them; only the painting goes through the
// seam, so that a program without Qt refuses before reading anything.
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/seam.h"
#include "results/file_input.h"
#include "results/record_store.h"
#include "results/results_reader.h"
#include "results/test_match.h"

namespace qvox::cli {
namespace {

// The PDF replaces the file of its name whole; named like a results file or
// an item log it would replace the users' data with a report.
std::string inputNamedAsOutput(const Arguments& args) {
    struct stat out {};
    if (::stat(args.pdf->c_str(), &out) != 0) return {};
    for (const std::string& input : args.files) {
        if (isDatabaseInput(input)) continue;
        for (const std::string& path : {input, results::itemLogBeside(input)}) {
            struct stat in {};
            if (::stat(path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return path;
        }
    }
    return {};
}

void readInto(results::RecordStore& store, const std::string& input) {
    // Without the tests the records still count; they lack dates and forms.
    const results::LoggedTests logged = loggedTestsOf(input, "finish times and forms left out");
    results::TestMatcher matcher(logged.tests());
    const std::uint16_t file = store.addFile(inputName(input));
    results::ResultsReader reader(
        [&](std::int64_t line, const results::RecordFields& record) {
            store.add(file, line, record.identity, record.raw, record.adjusted, record.label, record.counts);
            const results::LoggedTest* test = matcher.match(record.identity, record.label, record.counts);
            if (test == nullptr) return;
            const auto finished = results::utcSeconds(test->finishedUtc);
            store.setTest(store.size() - 1, finished.value_or(-1), test->code,
                          test->typedName ? test->name() : std::string_view());
        },
        [&input](const results::Problem& problem) { reportLineProblem(inputName(input), problem.line, problem.reason); });
    readResultsInput(input, reader);
}

}  // namespace

int runReport(const Arguments& args) {
    if (const std::string input = inputNamedAsOutput(args); !input.empty()) {
        reportError(*args.pdf, "is " + input + ", which is read; a report never replaces its inputs");
        return kExitOutputFailed;
    }
    results::RecordStore store;
    const bool allRead = readEachInput(args.files, [&store](const std::string& input) {
        results::RecordStore one;
        readInto(one, input);
        // A file that fails midway adds nothing: a report of part of a file
        // would look whole.
        store.append(std::move(one));
    });
    // A report that leaves out a file that could not be read would look
    // like the whole class.
    if (!allRead) {
        reportError(*args.pdf, "not written, since an input could not be read");
        return kExitInput;
    }
    if (store.size() == 0) {
        reportError(*args.pdf, "not written: the input holds no result record to report on");
        return kExitInput;
    }
    return currentSeam().pdfReport(args, store);
}

}  // namespace qvox::cli
