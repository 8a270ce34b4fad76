// The one test run: its state, the steps that move it on, and the result of
// the finished test. Plain calls drive a whole test: start, one nextWord,
// then 120 answers. A RunObserver hears of each event as it happens.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/item_log.h"
#include "engine/results_file.h"
#include "engine/scoring.h"
#include "engine/seeded_random.h"
#include "engine/word_list.h"

namespace qvox {

inline constexpr std::int32_t kTestLength = 120;
inline constexpr std::int32_t kSetSize = 6;

using LevelValues = std::array<std::int32_t, kLevels>;

enum class RunState {
    NotStarted,
    Started,
    Answering,
    Finished
};

// The events of a run, in the order the steps reach them. Every method may
// throw; a throw stops the step that called it there.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // refreshGauges has set all six gauge values (index = level).
    virtual void gaugesRefreshed(const LevelValues& gaugeValues) = 0;
    // An item is open for an answer; answers stay open until the finish.
    virtual void answersOpened() = 0;
    // shownWord changed: a new item's word (itemShown), or emptied by an answer.
    virtual void shownWordChanged(const std::string& word, bool itemShown) = 0;
    // The 120th answer is in and the finish begins; nothing is scored yet. A
    // throw here leaves the test unfinished and unscored, and the next answer
    // begins the finish again.
    virtual void finishStarting() = 0;
    virtual void rawScoreShown(const std::string& text) = 0;
    virtual void adjustedScoreShown(const std::string& text) = 0;
    // The taker's identity (bytes), asked for once, after both scores and
    // before the record is built.
    virtual std::string identity() = 0;
    // The identity as typed (UTF-8), asked for right after identity(); empty
    // where only the bytes are known. The item log keeps it.
    virtual std::string typedIdentity() { return {}; }
};

// Where a run finds its files, how long it waits for a shared file's lock,
// and the clock that stamps the finish; the defaults are the program's own.
// An empty path names no file, so nothing is read or written there.
struct RunPaths {
    std::string wordFile = kWordFilePath;
    std::string resultsFile = kResultsFilePath;
    std::string itemLogFile = kItemLogPath;
    std::chrono::milliseconds lockWait = kResultsLockWait;
    std::function<std::chrono::system_clock::time_point()> clock = std::chrono::system_clock::now;
    // The id the item log gives the test; empty: a fresh random one (newTestId).
    std::string testId;
};

class TestRun {
public:
    explicit TestRun(RunObserver& observer, RunPaths paths = {});

    // Seeds the generator with code, loads the word file if loadList (the
    // window's chooser decides), records the list's label and shuffles. A
    // list of fewer than 120 lines is refused (EWordFileTooShort). On a
    // failure the seed stays set and nothing else changes; start may be
    // called again.
    void start(std::int32_t code, const std::string& listLabel, bool loadList);
    // The same start on a list loaded beforehand (a server replays many runs
    // over one word file): a copy is checked and shuffled, the given list
    // stays as it is.
    void start(std::int32_t code, const std::string& listLabel, const WordList& list);
    // From outside: once, after start, to show the first item.
    void nextWord();
    // The answers to the item on show. responseMs is the time the window
    // measured from the item's first paint to the press; empty when it has
    // none. The item log records it as given.
    void answerYes(std::optional<double> responseMs = std::nullopt);
    void answerNo(std::optional<double> responseMs = std::nullopt);

    RunState state() const noexcept;

    // The run's values, under their own names.
    const SeededRandom& random() const noexcept { return random_; }
    const WordList& wordList() const noexcept { return wordList_; }
    const std::string& wordListLabel() const noexcept { return wordListLabel_; }
    std::int32_t setCursor() const noexcept { return setCursor_; }
    const std::array<std::string, kItemsPerLine>& currentSet() const noexcept { return currentSet_; }
    std::int32_t itemCursor() const noexcept { return itemCursor_; }
    std::int32_t stepCount() const noexcept { return stepCount_; }
    const std::string& currentLevel() const noexcept { return currentLevel_; }
    const std::string& shownWord() const noexcept { return shownWord_; }
    bool answersOpen() const noexcept { return answersOpen_; }
    // The yes counts by level as answered; the finish leaves them as they are.
    const LevelValues& levelCounts() const noexcept { return levelCounts_; }
    const LevelValues& gaugeValues() const noexcept { return gaugeValues_; }
    // The seed the run was started with.
    std::int32_t code() const noexcept { return code_; }
    // Every item answered so far, in order; the item log's rows.
    const std::vector<AnsweredItem>& answeredItems() const noexcept { return answered_; }
    // When the 120th answer was given; empty before.
    const std::optional<std::chrono::system_clock::time_point>& finishedAt() const noexcept { return finishedAt_; }
    // The finished test's scores, count texts and record: empty until the
    // finish has built the record, then fixed (also when the save fails).
    const std::optional<TestResult>& result() const noexcept { return result_; }
    // What the item log keeps of the finished test (empty before the finish).
    const LoggedTest& loggedTest() const noexcept { return logged_; }

private:
    void requireFullTest(const WordList& list) const;
    void begin(std::int32_t code, const std::string& listLabel);  // the start after the list is in place
    void step();  // nextWord without the caller check
    void nextSet();
    void refreshGauges();
    void finishTest();
    void saveResult();
    void setShownWord(std::string word, bool itemShown);
    void recordAnswer(bool yes, std::optional<double> responseMs);

    RunObserver& observer_;
    RunPaths paths_;
    bool started_ = false;
    bool finished_ = false;

    SeededRandom random_;
    WordList wordList_;
    std::string wordListLabel_;
    std::int32_t setCursor_ = 0;
    std::array<std::string, kItemsPerLine> currentSet_;
    std::int32_t itemCursor_ = -1;
    std::int32_t stepCount_ = 0;
    std::string currentLevel_;
    std::string currentWord_;  // the word of the item on show, kept after an answer empties shownWord_
    std::string shownWord_;
    bool answersOpen_ = false;
    LevelValues levelCounts_{};
    LevelValues gaugeValues_{};
    std::int32_t code_ = 0;
    std::vector<AnsweredItem> answered_;
    std::optional<std::chrono::system_clock::time_point> finishedAt_;
    std::optional<TestResult> result_;
    LoggedTest logged_;
};

}  // namespace qvox
