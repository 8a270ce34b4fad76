// The one test run: its state, the steps that move it on, its scores and its
// result record. Plain calls drive a whole test: start, one nextWord, then
// 120 answers. The window learns what to show through a RunObserver.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/results_file.h"
#include "engine/scoring.h"
#include "engine/seeded_random.h"
#include "engine/word_list.h"

namespace qvox {

inline constexpr std::int32_t kTestLength = 120;
inline constexpr std::int32_t kSetSize = 6;

using LevelValues = std::array<std::int32_t, kLevels>;

enum class RunState { NotStarted, Started, Answering, Finished };

// What the run tells its window, in the order the steps reach each point.
// Every method may throw; a throw stops the step that called it there.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // refreshGauges has set all six gauge values (index = level).
    virtual void gaugesRefreshed(const LevelValues& gaugeValues) = 0;
    // nextWord has opened the answers (they stay open until the finish).
    virtual void answersOpened() = 0;
    // shownWord changed: set by nextWord for a new item, emptied by an answer.
    virtual void shownWordChanged(const std::string& word, bool itemShown) = 0;
    // First step of finishTest, before any score: start the closing animation
    // and hide the word panel. Throwing here stops finishTest before scoring.
    virtual void finishStarting() = 0;
    virtual void rawScoreShown(const std::string& text) = 0;
    virtual void adjustedScoreShown(const std::string& text) = 0;
    // The taker's identity, read once when the record is built (bytes).
    virtual std::string identity() = 0;
};

struct RunPaths {
    std::string wordFile = kWordFilePath;
    std::string resultsFile = kResultsFilePath;
};

class TestRun {
public:
    explicit TestRun(RunObserver& observer, RunPaths paths = {});

    // Seeds the generator with code, loads the word file if loadList (the
    // window's chooser decides), records the list's label and shuffles. On a
    // load failure the seed stays set and nothing else changes; start may be
    // called again.
    void start(std::int32_t code, const std::string& listLabel, bool loadList);
    // From outside: once, after start, to show the first item.
    void nextWord();
    void answerYes();
    void answerNo();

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
    const LevelValues& levelCounts() const noexcept { return levelCounts_; }
    const LevelValues& gaugeValues() const noexcept { return gaugeValues_; }
    std::int32_t rawScore() const noexcept { return rawScore_; }
    std::int32_t adjustedScore() const noexcept { return adjustedScore_; }
    const std::string& rawScoreText() const noexcept { return rawScoreText_; }
    const std::string& adjustedScoreText() const noexcept { return adjustedScoreText_; }
    const std::array<std::string, kLevels>& countTexts() const noexcept { return countTexts_; }
    const std::string& resultRecord() const noexcept { return resultRecord_; }

private:
    void step();  // nextWord without the caller check
    void nextSet();
    void refreshGauges();
    void finishTest();
    void saveResult();
    void setShownWord(std::string word, bool itemShown);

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
    std::string shownWord_;
    bool answersOpen_ = false;
    LevelValues levelCounts_{};
    LevelValues gaugeValues_{};

    std::int32_t rawScore_ = 0;
    std::int32_t adjustedScore_ = 0;
    std::string rawScoreText_;
    std::string adjustedScoreText_;
    std::array<std::string, kLevels> countTexts_;
    std::string resultRecord_;
};

}  // namespace qvox
