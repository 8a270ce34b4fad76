#include "engine/test_run.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/errors.h"
#include "engine/finished_test.h"
#include "engine/identity.h"

namespace qvox {

TestRun::TestRun(RunObserver& observer, RunPaths paths) : observer_(observer), paths_(std::move(paths)) {}

RunState TestRun::state() const noexcept {
    if (!started_) return RunState::NotStarted;
    if (finished_) return RunState::Finished;
    return stepCount_ == 0 ? RunState::Started : RunState::Answering;
}

void TestRun::start(std::int32_t code, const std::string& listLabel, bool loadList) {
    if (started_) throw ProgrammingError("start: the test has already started");
    random_.seed(code);
    // A failure here leaves all but the seed as it was, so the start can be retried.
    if (loadList) {
        WordList loaded;
        loaded.load(paths_.wordFile);
        requireFullTest(loaded);
        wordList_ = std::move(loaded);
    } else {
        requireFullTest(wordList_);
    }
    begin(code, listLabel);
}

void TestRun::start(std::int32_t code, const std::string& listLabel, const WordList& list) {
    if (started_) throw ProgrammingError("start: the test has already started");
    random_.seed(code);
    requireFullTest(list);
    wordList_ = list;
    begin(code, listLabel);
}

void TestRun::begin(std::int32_t code, const std::string& listLabel) {
    wordListLabel_ = listLabel;
    code_ = code;
    wordList_.shuffle(random_);
    answered_.reserve(kTestLength);
    started_ = true;
}

// A shorter file would show blank items that only No can pass, and save a
// line of zeros as if a test had been taken.
void TestRun::requireFullTest(const WordList& list) const {
    if (list.size() < kShuffledLines) throw EWordFileTooShort(paths_.wordFile, list.size());
}

void TestRun::nextWord() {
    if (state() != RunState::Started) throw ProgrammingError("nextWord: only once, right after start");
    step();
}

void TestRun::answerYes(std::optional<double> responseMs) {
    if (state() != RunState::Answering || !answersOpen_)
        throw ProgrammingError("answerYes: no item is open for an answer");
    setShownWord({}, false);
    // Past the 120th step no item is on show (the finish failed and is being
    // retried), so there is nothing to count.
    if (stepCount_ <= kTestLength) {
        if (currentLevel_.size() != 1 || currentLevel_[0] < '0' || currentLevel_[0] > '9')
            throw EConvertError(currentLevel_);
        const int level = currentLevel_[0] - '0';
        if (level < kLevels) ++levelCounts_[level];
        recordAnswer(true, responseMs);
    }
    step();
}

void TestRun::answerNo(std::optional<double> responseMs) {
    if (state() != RunState::Answering || !answersOpen_)
        throw ProgrammingError("answerNo: no item is open for an answer");
    setShownWord({}, false);
    if (stepCount_ <= kTestLength) recordAnswer(false, responseMs);
    step();
}

void TestRun::recordAnswer(bool yes, std::optional<double> responseMs) {
    answered_.push_back(AnsweredItem{stepCount_, setCursor_, currentWord_, currentLevel_, yes, responseMs});
    if (stepCount_ == kTestLength) finishedAt_ = paths_.clock();
}

void TestRun::step() {
    if (itemCursor_ == -1) refreshGauges();
    ++stepCount_;
    if (stepCount_ > kTestLength) {
        finishTest();
        return;
    }
    if (itemCursor_ == -1) nextSet();
    answersOpen_ = true;
    observer_.answersOpened();
    const std::string& item = currentSet_[static_cast<std::size_t>(itemCursor_)];
    currentLevel_ = levelText(item);
    currentWord_ = wordText(item);
    setShownWord(currentWord_, true);
    --itemCursor_;
}

void TestRun::nextSet() {
    const std::int32_t t = setCursor_;
    ++setCursor_;
    currentSet_ = itemFields(wordList_.lineAt(static_cast<std::size_t>(t)));
    for (std::size_t i = 0; i < currentSet_.size(); ++i) {
        const std::size_t r = random_.draw(kSetSize);
        std::swap(currentSet_[i], currentSet_[r]);
    }
    itemCursor_ = kSetSize - 1;
}

void TestRun::refreshGauges() {
    for (int k = 0; k < kLevels; ++k) gaugeValues_[k] = std::clamp(levelCounts_[k], 0, kBandCountLimit);
    observer_.gaugesRefreshed(gaugeValues_);
}

void TestRun::finishTest() {
    observer_.finishStarting();
    // From here the test cannot be finished twice.
    finished_ = true;

    refreshGauges();

    LevelCounts counts{};
    for (int level = 0; level < kLevels; ++level) counts[level] = levelCounts_[level];
    TestResult result = resultForCounts(counts);
    observer_.rawScoreShown(result.rawScoreText);
    observer_.adjustedScoreShown(result.adjustedScoreText);
    recordResult(result, recordedIdentity(observer_.identity()), wordListLabel_);
    logged_ = LoggedTest{finishedAt_.value_or(paths_.clock()), result.identity, code_, wordListLabel_,
                         recordedTypedIdentity(observer_.typedIdentity()),
                         paths_.testId.empty() ? newTestId() : paths_.testId};
    result_ = std::move(result);
    saveResult();
}

// The result line goes out exactly as it always has; the item log follows
// it even when it failed, so that its data is not lost with it. The error
// box shows the result line's failure first, as the one that matters more.
void TestRun::saveResult() {
    FinishedTestSave save;
    save.resultsFile = paths_.resultsFile;
    save.resultLine = result_->record;
    save.itemLogFile = paths_.itemLogFile;
    save.itemRows = [this](ItemLogForm form) { return itemLogRows(logged_, answered_, form); };
    save.lockWait = paths_.lockWait;
    const FinishedTestSaved saved = saveFinishedTest(save);
    if (saved.lineFailure) std::rethrow_exception(saved.lineFailure);
    if (saved.rowsFailure) std::rethrow_exception(saved.rowsFailure);
}

void TestRun::setShownWord(std::string word, bool itemShown) {
    shownWord_ = std::move(word);
    observer_.shownWordChanged(shownWord_, itemShown);
}

}  // namespace qvox
