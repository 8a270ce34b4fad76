#include "results/forms.h"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

#include "engine/errors.h"
#include "engine/results_file.h"
#include "engine/test_run.h"

namespace qvox::results {
namespace {

// Listens to a run that no window shows; keeps only what a form needs.
class FormObserver : public RunObserver {
public:
    explicit FormObserver(std::string identity = {}) : identity_(std::move(identity)) {}
    void gaugesRefreshed(const LevelValues&) override {}
    void answersOpened() override {}
    void shownWordChanged(const std::string&, bool) override {}
    void finishStarting() override {}
    void rawScoreShown(const std::string&) override {}
    void adjustedScoreShown(const std::string&) override {}
    std::string identity() override { return identity_; }

private:
    std::string identity_;
};

// No file can have an empty name, so a run pointed here writes nothing.
const std::string kNoFile;

}  // namespace

std::vector<FormItem> formItems(std::int32_t code, const std::string& wordFile) {
    FormObserver observer;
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
    static constexpr std::string_view kBands[] = {"pseudo", "6k", "7k", "8k", "9k", "10k"};
    if (level.size() == 1 && level[0] >= '0' && level[0] <= '5') return kBands[level[0] - '0'];
    return "-";
}

std::string scorePaperForm(std::int32_t code, const std::string& identity, std::string_view answers,
                           const std::string& wordFile, const std::string& resultsFile) {
    if (answers.size() != static_cast<std::size_t>(kTestLength))
        throw std::invalid_argument("a paper form needs 120 answers");
    // The test itself skips an absent results file silently; here the file
    // is the point, so its absence is an error before anything is scored.
    struct stat entry {};
    if (::stat(resultsFile.c_str(), &entry) != 0) throw EInOutError(errno == ENOENT ? 2 : ioCodeForErrno(errno));
    if (S_ISDIR(entry.st_mode)) throw EInOutError(2);  // the test takes a directory for an absent file

    // The identity field holds one line: line breaks and other control
    // characters become blanks, as they do in the test's own field.
    std::string oneLine = identity;
    for (char& c : oneLine)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';

    FormObserver observer(oneLine);
    TestRun run(observer, RunPaths{wordFile, resultsFile, kNoFile});
    run.start(code, std::string(kWordListLabel), true);
    run.nextWord();
    for (const char answer : answers) {
        if (answer == 'y' || answer == 'Y') run.answerYes();
        else run.answerNo();
    }
    return run.result()->record;
}

}  // namespace qvox::results
