/*
 * Runs one test as a chain of steps. start seeds the generator and shuffles the word list,
 * nextWord shows the first item, and each answer clears the shown word and takes the next step.
 * When the current set of six is used up, step refreshes the gauges and draws a freshly shuffled
 * set from the next word-list line. After the 120th answer, finishTest scores the counts, builds
 * the record and appends it to the results file. The observer hears of each change in that order.
 */
#include "engine/test_run.h"

#include <algorithm>
#include <utility>

#include "engine/errors.h"

namespace qvox {

TestRun::TestRun(RunObserver& observer, RunPaths paths)
    : observer_(observer), paths_(std::move(paths)) {}

RunState TestRun::state() const noexcept {
    if (!started_) return RunState::NotStarted;
    if (finished_) return RunState::Finished;
    // Started holds only between start and nextWord; the first step makes it Answering until the
    // finish.
    return stepCount_ == 0 ? RunState::Started : RunState::Answering;
}

void TestRun::start(std::int32_t code, const std::string& listLabel, bool loadList) {
    if (started_) throw ProgrammingError("start: the test has already started");
    random_.seed(code);
    if (loadList) wordList_.load(paths_.wordFile);
    wordListLabel_ = listLabel;
    wordList_.shuffle(random_);
    started_ = true;
}

void TestRun::nextWord() {
    if (state() != RunState::Started) throw ProgrammingError("nextWord: only once, right after start");
    step();
}

void TestRun::answerYes() {
    if (state() != RunState::Answering || !answersOpen_)
        throw ProgrammingError("answerYes: no item is open for an answer");
    setShownWord({}, false);
    // Past the 120th step no item is on show (the finish failed and is being
    // retried), so there is nothing to count.
    if (stepCount_ <= kTestLength) {
        if (currentLevel_.size() != 1 || currentLevel_[0] < '0' || currentLevel_[0] > '9')
            throw EConvertError(currentLevel_);
        const int level = currentLevel_[0] - '0';
        // A yes counts toward the level named by the item's digit; digits at kLevels or above pass
        // the check but are not counted.
        if (level < kLevels) ++levelCounts_[level];
    }
    step();
}

void TestRun::answerNo() {
    if (state() != RunState::Answering || !answersOpen_)
        throw ProgrammingError("answerNo: no item is open for an answer");
    setShownWord({}, false);
    step();
}

void TestRun::step() {
    // Gauges refresh only at set boundaries: before steps 1, 7, 13 and so on, and once more in
    // finishTest.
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
    setShownWord(wordText(item), true);
    // Items are taken from index 5 down to 0; -1 marks the set as used up.
    --itemCursor_;
}

void TestRun::nextSet() {
    const std::int32_t t = setCursor_;
    ++setCursor_;
    currentSet_ = itemFields(wordList_.lineAt(static_cast<std::size_t>(t)));
    for (std::size_t i = 0; i < currentSet_.size(); ++i) {
        // Each position swaps with a draw over the whole set, so the same code always gives the
        // same order.
        const std::size_t r = random_.draw(kSetSize);
        std::swap(currentSet_[i], currentSet_[r]);
    }
    itemCursor_ = kSetSize - 1;
}

void TestRun::refreshGauges() {
    // Gauges show each count clipped to 0..kBandCountLimit, while the counts themselves stay
    // unclipped for scoring.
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
    recordResult(result, observer_.identity(), wordListLabel_);
    result_ = std::move(result);
    saveResult();
}

void TestRun::saveResult() {
    appendResultLine(paths_.resultsFile, result_->record);
}

void TestRun::setShownWord(std::string word, bool itemShown) {
    shownWord_ = std::move(word);
    observer_.shownWordChanged(shownWord_, itemShown);
}

}  // namespace qvox
