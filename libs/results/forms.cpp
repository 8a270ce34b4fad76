#include "results/forms.h"

#include <stdexcept>

#include "engine/bands.h"
#include "engine/errors.h"
#include "engine/results_file.h"
#include "engine/silent_observer.h"
#include "engine/test_run.h"

namespace qvox::results {
namespace {

// No file can have an empty name, so a run pointed here writes nothing.
const std::string kNoFile;

}  // namespace

std::vector<FormItem> formItems(std::int32_t code, const std::string& wordFile) {
    SilentObserver observer;
    TestRun run(observer, RunPaths{wordFile, kNoFile, kNoFile});
    run.start(code, std::string(kWordListLabel), true);
    std::vector<FormItem> items;
    items.reserve(kTestLength);
    run.nextWord();
    for (int position = 1; position <= kTestLength; ++position) {
        items.push_back(FormItem{position, run.shownWord(), run.currentLevel()});
        run.answerNo();
    }
    return items;
}

std::string_view bandName(std::string_view level) {
    if (level.size() == 1 && level[0] >= '0' && level[0] < '0' + kLevels) return kBandNames[level[0] - '0'];
    return "-";
}

std::string scorePaperForm(std::int32_t code, const std::string& identity, std::string_view answers,
                           const std::string& wordFile, const std::string& resultsFile) {
    if (answers.size() != static_cast<std::size_t>(kTestLength))
        throw std::invalid_argument("a paper form needs 120 answers");
    // The run writes nothing itself (a paper form has no response times for
    // the item log); its record is appended here, through the same locked
    // append, so that an absent file is an error rather than silence.
    SilentObserver observer(identity);
    TestRun run(observer, RunPaths{wordFile, kNoFile, kNoFile});
    run.start(code, std::string(kWordListLabel), true);
    run.nextWord();
    for (const char answer : answers) {
        if (answer == 'y' || answer == 'Y') run.answerYes();
        else run.answerNo();
    }
    const std::string& record = run.result()->record;
    if (!appendResultLine(resultsFile, record)) throw EInOutError(2);  // as if removed before the open
    return record;
}

}  // namespace qvox::results
