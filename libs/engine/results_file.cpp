/*
 * Saves one result record through saveFinishedTest, rethrows the failure it reports for the line,
 * and otherwise returns whether the line was written.
 */
#include "engine/results_file.h"

#include "engine/finished_test.h"

namespace qvox {

bool appendResultLine(const std::string& path, const std::string& record, std::chrono::milliseconds lockWait) {
    FinishedTestSave save;
    save.resultsFile = path;
    save.resultLine = record;
    save.lockWait = lockWait;
    const FinishedTestSaved saved = saveFinishedTest(save);
    if (saved.lineFailure) std::rethrow_exception(saved.lineFailure);
    return saved.line;
}

}  // namespace qvox
