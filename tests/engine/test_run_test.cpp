/*
 * Drives TestRun through a Recorder that logs each observer call in place of the window, with the
 * word and results files in a temporary directory. start takes a code that seeds the generator and
 * loads the word file, and nextWord shows the first item. Then comes one answerYes or answerNo per
 * item: twenty sets of six items, each set from one line, 120 answers in all. After the last
 * answer the run shows the scores, asks for the identity and appends the record to the results
 * file. The tests pin the form each code picks, the counts and records, and the failure paths.
 */
#include "engine/test_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace {

using namespace std::string_literals;
using qvox::RunState;
using qvox::TestRun;
using qvox::testing::numberedWordFile;
using qvox::testing::readBytes;
using qvox::testing::ScopedWorkDir;
using qvox::testing::TempDir;
using qvox::testing::writeBytes;
using Log = std::vector<std::string>;

// What a window throws when it cannot start its closing animation.
struct RefusedTimer : qvox::EngineError {
    using qvox::EngineError::EngineError;
};

// Stands in for the window: records what the run tells it, in order.
class Recorder : public qvox::RunObserver {
public:
    // Every observer call in order, as short texts that tests compare against whole logs.
    Log log;
    // The last gauge values sent.
    qvox::LevelValues gauges{};
    std::string word;
    // When set, finishStarting throws as a window without a free timer would.
    bool refuseTimer = false;
    // What identity() returns at the finish; this text opens the record.
    std::string identityText = "Orla Fenwickham";

    void gaugesRefreshed(const qvox::LevelValues& v) override {
        gauges = v;
        std::string entry = "gauges";
        for (int x : v) entry.append(" ").append(std::to_string(x));
        log.push_back(entry);
    }
    void answersOpened() override { log.push_back("open"); }
    // With itemShown false the entry reads "clear", as at the finish when the word is emptied.
    void shownWordChanged(const std::string& w, bool itemShown) override {
        word = w;
        log.push_back((itemShown ? "show " : "clear ") + w);
    }
    void finishStarting() override {
        log.push_back("finishStarting");
        if (refuseTimer) throw RefusedTimer("Not enough timers available");
    }
    void rawScoreShown(const std::string& t) override { log.push_back("raw " + t); }
    void adjustedScoreShown(const std::string& t) override { log.push_back("adjusted " + t); }
    std::string identity() override {
        log.push_back("identity");
        return identityText;
    }
};

class RunTest : public ::testing::Test {
protected:
    TempDir dir;
    Recorder window;
    // The word file, results file and items file all sit inside the temporary directory.
    qvox::RunPaths paths{dir.file("english10k.txt"), dir.file("q_vox_dat.txt"), dir.file("q_vox_items.csv")};

    void writeWords(const std::string& text) { writeBytes(paths.wordFile, text); }
    void createResults() { writeBytes(paths.resultsFile, ""); }
    std::string results() { return readBytes(paths.resultsFile); }

    // Starts with the code and shows the first item.
    void begin(TestRun& run, std::int32_t code) {
        run.start(code, "English 10K", true);
        run.nextWord();
    }
};

// The record of a finished run, or a text no record can be.
std::string recordOf(const TestRun& run) {
    return run.result() ? run.result()->record : "<no result>";
}

// The line and field a shown word of a numbered file came from.
std::pair<int, int> origin(const std::string& word) {
    // A word that does not come from a numbered file maps to (0, 0).
    const auto o = qvox::testing::originOf(word);
    return o ? std::make_pair(o->line, o->field) : std::make_pair(0, 0);
}

// A 130-line file; each code runs twice with a fresh recorder to show that the same code gives the
// same lines and field orders.
TEST_F(RunTest, CodeGivesTheSetsAndTheirOrder) {
    writeWords(numberedWordFile(130));
    struct Case {
        std::int32_t code;
        std::vector<std::pair<int, std::vector<int>>> sets;  // line, fields in the order shown
    };
    const Case cases[] = {
        {9999, {{31, {2, 5, 4, 3, 6, 1}}, {69, {5, 6, 4, 3, 1, 2}}, {27, {1, 6, 5, 2, 3, 4}}}},
        {0, {{70, {6, 4, 2, 1, 3, 5}}}},
    };
    for (const auto& c : cases) {
        for (int repeat = 0; repeat < 2; ++repeat) {  // the same code gives the same form again
            Recorder fresh;
            TestRun run(fresh, paths);
            run.start(c.code, "English 10K", true);
            run.nextWord();
            for (const auto& [line, fields] : c.sets) {
                for (int field : fields) {
                    EXPECT_EQ(origin(run.shownWord()), std::make_pair(line, field)) << c.code;
                    run.answerNo();
                }
            }
        }
    }
}

TEST_F(RunTest, WholeTestByCallsGivesTheKnownRecord) {
    writeWords(numberedWordFile(120, "012345"));
    createResults();
    TestRun run(window, paths);
    begin(run, 9999);

    // Lines 31 69 27 47 44 48 96 46 110 64 9 76 10 39 120 51 24 15 100 68 make the
    // form; these rules make the counts 2 20 11 12 10 0 for levels 0..5.
    const std::map<int, std::function<bool(int)>> yesFor = {
        {1, [](int) { return false; }},        {2, [](int) { return true; }},
        {3, [](int n) { return n <= 50; }},    {4, [](int n) { return n % 2 == 0; }},
        {5, [](int n) { return n % 3 == 0; }},
    };
    // Track the current set's line and the fields seen so far, to check that each set of six uses
    // all six fields of one line.
    int lineOfSet = 0;
    std::set<int> fieldsOfSet;
    for (int answer = 1; answer <= 120; ++answer) {
        ASSERT_EQ(run.state(), RunState::Answering);
        ASSERT_EQ(run.stepCount(), answer);
        auto [line, field] = origin(run.shownWord());
        // Each set of six shows one line of the word file, each of its items once.
        if ((answer - 1) % 6 == 0) {
            lineOfSet = line;
            fieldsOfSet.clear();
        }
        ASSERT_EQ(line, lineOfSet) << "answer " << answer;
        ASSERT_TRUE(fieldsOfSet.insert(field).second) << "answer " << answer;
        // Field 1 is level 0 here, so it gets yes only on lines above 100, and the form holds two
        // of them, 110 and 120. That gives the two false alarms; field 6 is always no.
        const bool yes = field == 1 ? line > 100 : field == 6 ? false : yesFor.at(field)(line);
        yes ? run.answerYes() : run.answerNo();
        // The gauges lag behind the answers until a set is used up.
        if (answer == 5) {
            EXPECT_EQ(window.gauges, (qvox::LevelValues{0, 0, 0, 0, 0, 0}));
        }
        if (answer == 6) {
            EXPECT_EQ(window.gauges, (qvox::LevelValues{0, 1, 1, 0, 0, 0}));
        }
    }

    // Raw is (20 + 11 + 12 + 10 + 0) × 50 = 2650. Taking the 2 false alarms off each real level
    // gives 18, 9, 10, 8, 0, and 45 × 50 = 2250.
    const std::string record = "Orla Fenwickham: 2650: 2250: English 10K 20 11 12 10 0: 2 ";
    EXPECT_EQ(run.state(), RunState::Finished);
    // Once the run has finished, stepCount is one past 120.
    EXPECT_EQ(run.stepCount(), 121);
    EXPECT_EQ(run.shownWord(), "");
    ASSERT_TRUE(run.result());
    const qvox::TestResult& result = *run.result();
    EXPECT_EQ(result.record, record);
    EXPECT_EQ(result.scores.raw, 2650);
    EXPECT_EQ(result.scores.adjusted, 2250);
    EXPECT_EQ(result.rawScoreText, "2650");
    EXPECT_EQ(result.adjustedScoreText, "2250");
    EXPECT_EQ(result.countTexts, (std::array<std::string, 6>{"2", "20", "11", "12", "10", "0"}));
    EXPECT_EQ(result.counts, (qvox::LevelCounts{2, 20, 11, 12, 10, 0}));
    EXPECT_EQ(result.adjustedCounts, (qvox::LevelCounts{2, 18, 9, 10, 8, 0}));
    EXPECT_EQ(result.identity, "Orla Fenwickham");
    EXPECT_EQ(run.levelCounts(), (qvox::LevelValues{2, 20, 11, 12, 10, 0}));  // as answered
    EXPECT_EQ(window.gauges, (qvox::LevelValues{2, 20, 11, 12, 10, 0}));      // not adjusted
    // The record is appended with CRLF to the results file, which started out empty.
    EXPECT_EQ(results(), record + "\r\n");

    // The last answer: the gauges for the last set, then the finish in its order.
    const Log tail(window.log.end() - 7, window.log.end());
    EXPECT_EQ(tail, (Log{"clear ", "gauges 2 20 11 12 10 0", "finishStarting", "gauges 2 20 11 12 10 0", "raw 2650",
                         "adjusted 2250", "identity"}));
}

TEST_F(RunTest, FirstStepAndSetBoundaries) {
    writeWords(numberedWordFile(120));
    TestRun run(window, paths);
    run.start(9999, "English 10K", true);
    EXPECT_EQ(run.state(), RunState::Started);
    EXPECT_EQ(run.shownWord(), "");
    run.nextWord();
    EXPECT_EQ(window.log, (Log{"gauges 0 0 0 0 0 0", "open", "show l2n031f2"}));
    EXPECT_EQ(run.stepCount(), 1);
    EXPECT_EQ(run.currentLevel(), "2");
    EXPECT_TRUE(run.answersOpen());
    for (int i = 0; i < 119; ++i) run.answerNo();
    EXPECT_EQ(run.stepCount(), 120);
    EXPECT_EQ(origin(run.shownWord()).first, 68);  // the set from position 19
}

// Every line gives fields 1 to 6 the levels in the case's string. The loop answers yes to each
// level's items until that level's quota is used. "123451" puts level 1 on two fields, 40 items,
// so 25 yes answers can exceed twenty.
TEST_F(RunTest, ScoringCases) {
    struct Case {
        const char* name;
        std::string levels;     // the levels of fields 1..6 on every line
        qvox::LevelValues yes;  // how many yes answers each level gets
        std::string identity;
        std::string record;
    };
    const Case cases[] = {
        {"worked example",
         "012345",
         {3, 18, 15, 10, 6, 2},
         "Orla Fenwickham",
         "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 "},
        {"no yes at all", "012345", {0, 0, 0, 0, 0, 0}, "Kim", "Kim: 0: 0: English 10K 0 0 0 0 0: 0 "},
        {"yes to everything", "012345", {20, 20, 20, 20, 20, 20}, "A", "A: 5000: 0: English 10K 20 20 20 20 20: 20 "},
        {"every real word", "012345", {0, 20, 20, 20, 20, 20}, "B", "B: 5000: 5000: English 10K 20 20 20 20 20: 0 "},
        {"errors above all", "012345", {15, 14, 3, 0, 9, 1}, "C", "C: 1350: 0: English 10K 14 3 0 9 1: 15 "},
        {"over twenty", "123451", {0, 25, 20, 20, 20, 20}, "D", "D: 5000: 5250: English 10K 25 20 20 20 20: 0 "},
        {"empty identity", "012345", {1, 2, 0, 0, 0, 0}, "", ": 100: 50: English 10K 2 0 0 0 0: 1 "},
        // Each control becomes one blank; colons and blanks stay.
        {"controls in the identity",
         "012345",
         {0, 0, 0, 0, 0, 0},
         "a\tb\vc\fd\0e\x1a\x1c\x1d\x1e\x7f\x81\x9d: f\x80"s,
         "a b c d e       : f\x80: 0: 0: English 10K 0 0 0 0 0: 0 "},
    };
    for (const auto& c : cases) {
        writeWords(numberedWordFile(120, c.levels));
        Recorder recorder;
        recorder.identityText = c.identity;
        TestRun run(recorder, paths);
        begin(run, 1234);
        qvox::LevelValues given{};
        while (run.state() == RunState::Answering) {
            // The level's first character as a digit; every level string here uses 0 to 5.
            const int level = run.currentLevel()[0] - '0';
            if (given[level] < c.yes[level]) {
                ++given[level];
                run.answerYes();
            } else {
                run.answerNo();
            }
        }
        EXPECT_EQ(recordOf(run), c.record) << c.name;
    }
}

// A yes to an item whose level is not a digit throws EConvertError quoting the level. The shown
// word is emptied, but the level, the counts and the open answers stay, and a repeat fails the
// same way. Only answerNo moves on.
TEST_F(RunTest, YesToANonDigitLevelFailsAndKeepsTheItem) {
    // Line 31 (the first set for code 9999) gets an empty item and one led by a letter.
    std::string text = numberedWordFile(120);
    // Each numbered line takes 92 bytes and each field 15, so field 2 starts 15 bytes in and field
    // 5 starts 60 bytes in.
    const std::size_t line31 = 30 * 92;
    text.replace(line31 + 15, 15, qvox::testing::item('x', "oddity"));  // field 2, shown first
    text.replace(line31 + 60, 15, std::string(15, ' '));                // field 5 shown second: " "
    writeWords(text);
    TestRun run(window, paths);
    begin(run, 9999);

    for (const std::string level : {"x", " "}) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                run.answerYes();
                ADD_FAILURE() << "no failure for level '" << level << "'";
            } catch (const qvox::EConvertError& e) {
                EXPECT_EQ(std::string(e.what()), "'" + level + "' is not a valid integer value");
            }
            EXPECT_EQ(run.shownWord(), "");
            EXPECT_EQ(run.currentLevel(), level);
            EXPECT_EQ(run.levelCounts(), qvox::LevelValues{});
            EXPECT_TRUE(run.answersOpen());
        }
        const int before = run.stepCount();
        run.answerNo();
        EXPECT_EQ(run.stepCount(), before + 1);
    }
    EXPECT_EQ(origin(run.shownWord()), std::make_pair(31, 4));
}

TEST_F(RunTest, LevelsSixToNineCountNothingAndEmptyItemsFail) {
    // Every line is empty but line 5, which holds one item of level 7: code 0
    // takes it for the 13th set; every other set is six empty items.
    writeWords(qvox::testing::wordFile(120, [](int n) { return n == 5 ? "7seven         " : ""; }));
    TestRun run(window, paths);
    begin(run, 0);
    int shown = 0;
    while (run.state() == RunState::Answering) {
        if (run.currentLevel() == "7") {
            // A yes at level 7 is accepted but lands in no count, so the record stays all zero.
            run.answerYes();
            continue;
        }
        // Empty items show no word and have an empty level, so a yes fails on them too.
        EXPECT_EQ(run.shownWord(), "");
        EXPECT_EQ(run.currentLevel(), "");
        EXPECT_THROW(run.answerYes(), qvox::EConvertError);
        run.answerNo();
        ++shown;
    }
    // 119 empty items plus the one level 7 item make up the 120.
    EXPECT_EQ(shown, 119);
    EXPECT_EQ(recordOf(run), "Orla Fenwickham: 0: 0: English 10K 0 0 0 0 0: 0 ");
}

// levelCounts keeps the true 24, while the gauges sent to the window and gaugeValues stop at 20.
TEST_F(RunTest, CountsAboveTwentyShowAsTwenty) {
    writeWords(numberedWordFile(120, "111111"));
    TestRun run(window, paths);
    begin(run, 5);
    for (int i = 0; i < 24; ++i) run.answerYes();  // four sets of level 1
    EXPECT_EQ(run.levelCounts()[1], 24);
    EXPECT_EQ(window.gauges[1], 20);
    EXPECT_EQ(run.gaugeValues()[1], 20);
}

// start throws EWordFileTooShort naming the file and the lines found when there are fewer than
// 120.
TEST_F(RunTest, AWordFileTooShortForATestIsRefusedAtTheStart) {
    struct Case {
        const char* name;
        std::string text;
        int lines;
    };
    // The NUL-first case expects 0 lines even though 120 numbered lines follow the NUL.
    const Case cases[] = {
        {"empty", "", 0},
        {"NUL first", "\0"s + numberedWordFile(120), 0},
        {"one line", numberedWordFile(1), 1},
        {"binary noise", "\x01\xff\x7f\rx\x80\ny\x0b"s, 3},
        {"119 lines", numberedWordFile(119), 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeWords(c.text);
        Recorder recorder;
        TestRun run(recorder, paths);
        try {
            run.start(4321, "English 10K", true);
            ADD_FAILURE() << "started";
        } catch (const qvox::EWordFileTooShort& e) {
            EXPECT_EQ(std::string(e.what()), "The word file " + paths.wordFile + " has " + std::to_string(c.lines) +
                                                 " lines; a test needs 120");
        }
        // As after a file that cannot be opened: seeded, nothing else, and the start may be retried.
        EXPECT_EQ(run.state(), RunState::NotStarted);
        // The code's bit pattern stays as the generator state.
        EXPECT_EQ(run.random().state(), 4321u);
        EXPECT_EQ(run.wordListLabel(), "");
        EXPECT_EQ(run.wordList().size(), 0u);
        EXPECT_TRUE(recorder.log.empty());
        writeWords(numberedWordFile(120));
        run.start(9999, "English 10K", true);
        run.nextWord();
        EXPECT_EQ(origin(run.shownWord()), std::make_pair(31, 2));
    }
}

// A missing word file makes start throw EFOpenError with only the seed kept; a second start, with
// the file in place, runs normally with its own code.
TEST_F(RunTest, StartFailureKeepsTheSeedOnlyAndCanBeRetried) {
    TestRun run(window, paths);
    try {
        run.start(4321, "English 10K", true);
        ADD_FAILURE() << "started without a word file";
    } catch (const qvox::EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + paths.wordFile);
    }
    EXPECT_EQ(run.state(), RunState::NotStarted);
    EXPECT_EQ(run.random().state(), 4321u);
    EXPECT_EQ(run.wordListLabel(), "");
    EXPECT_EQ(run.wordList().size(), 0u);

    writeWords(numberedWordFile(120));
    run.start(9999, "English 10K", true);
    run.nextWord();
    EXPECT_EQ(origin(run.shownWord()), std::make_pair(31, 2));
    EXPECT_EQ(run.wordListLabel(), "English 10K");
}

// Without explicit paths, the word file is q_vox_res/english10k.txt and the results file is
// q_vox_dat.txt, both under the working directory. The record is appended after the earlier
// content, and the empty label leaves two blanks in it.
TEST(RunPathsTest, TheWordFileIsFoundFromTheWorkingDirectory) {
    ScopedWorkDir dir;
    Recorder window;
    TestRun run(window);
    try {
        run.start(9999, "", true);
        ADD_FAILURE() << "started without a word file";
    } catch (const qvox::EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file q_vox_res/english10k.txt");
    }
    writeBytes("q_vox_res/english10k.txt", numberedWordFile(120));
    writeBytes("q_vox_dat.txt", "earlier\r\n");
    run.start(9999, "", true);
    run.nextWord();
    while (run.state() == RunState::Answering) run.answerNo();
    EXPECT_EQ(readBytes("q_vox_dat.txt"), "earlier\r\nOrla Fenwickham: 0: 0:  0 0 0 0 0: 0 \r\n");
}

// Each call out of order throws ProgrammingError and leaves the state, generator, step count and
// log as they were. That covers answers or nextWord before start, answers before nextWord, a
// second start or nextWord, and answers after the finish.
TEST_F(RunTest, StepsOutOfOrderChangeNothing) {
    writeWords(numberedWordFile(120));
    TestRun run(window, paths);
    EXPECT_THROW(run.nextWord(), qvox::ProgrammingError);
    EXPECT_THROW(run.answerYes(), qvox::ProgrammingError);
    run.start(1, "English 10K", true);
    const std::uint32_t seeded = run.random().state();
    EXPECT_THROW(run.answerNo(), qvox::ProgrammingError);
    EXPECT_THROW(run.start(2, "English 10K", true), qvox::ProgrammingError);
    EXPECT_EQ(run.random().state(), seeded);
    run.nextWord();
    EXPECT_THROW(run.nextWord(), qvox::ProgrammingError);
    EXPECT_EQ(run.stepCount(), 1);
    while (run.state() == RunState::Answering) run.answerYes();
    const Log finished = window.log;
    EXPECT_THROW(run.answerYes(), qvox::ProgrammingError);
    EXPECT_THROW(run.answerNo(), qvox::ProgrammingError);
    EXPECT_EQ(window.log, finished);
    EXPECT_EQ(run.stepCount(), 121);
}

// finishStarting comes after the last answer is counted. When it throws, no scores are made,
// nothing is saved and the run stays in Answering.
TEST_F(RunTest, RefusedTimerStopsTheFinishBeforeAnyScore) {
    writeWords(numberedWordFile(120));
    createResults();
    TestRun run(window, paths);
    begin(run, 9999);
    for (int i = 0; i < 119; ++i) run.answerYes();
    window.refuseTimer = true;
    EXPECT_THROW(run.answerYes(), RefusedTimer);
    EXPECT_EQ(window.log.back(), "finishStarting");
    EXPECT_FALSE(run.result());
    EXPECT_EQ(results(), "");
    EXPECT_EQ(run.state(), RunState::Answering);

    // A further answer retries the finish; it counts nothing, as no item is on show.
    window.refuseTimer = false;
    run.answerYes();
    EXPECT_EQ(run.state(), RunState::Finished);
    // Twenty at every level and 20 false alarms show that the 120th yes was counted once, before
    // the refusal.
    EXPECT_EQ(results(), "Orla Fenwickham: 5000: 0: English 10K 20 20 20 20 20: 20 \r\n");
}

TEST_F(RunTest, TheResultsFileIsLookedUpAtTheSave) {
    writeWords(numberedWordFile(120));
    // Either the results file exists at the start and is removed after 60 answers, or it is
    // missing at the start and created then.
    for (const bool presentAtStart : {true, false}) {
        if (presentAtStart) createResults();
        Recorder recorder;
        TestRun run(recorder, paths);
        begin(run, 77);
        for (int i = 0; i < 60; ++i) run.answerNo();
        // Removed while the test runs: nothing is written, nothing reported.
        // Put in place while it runs: the result is saved.
        if (presentAtStart) {
            std::filesystem::remove(paths.resultsFile);
        } else {
            createResults();
        }
        while (run.state() == RunState::Answering) run.answerNo();
        EXPECT_EQ(std::filesystem::exists(paths.resultsFile), !presentAtStart);
        if (!presentAtStart) {
            EXPECT_EQ(results(), recordOf(run) + "\r\n");
        }
    }
}

// A FIFO with no reader exists but cannot take the record. The save throws EInOutError after the
// scores and the identity request reached the window, and the run ends Finished with its record
// kept.
TEST_F(RunTest, FailedSaveComesAfterTheScoresAreShown) {
    writeWords(numberedWordFile(120));
    ASSERT_EQ(::mkfifo(paths.resultsFile.c_str(), 0644), 0);  // exists, but nobody reads it
    TestRun run(window, paths);
    begin(run, 9999);
    for (int i = 0; i < 119; ++i) run.answerNo();
    EXPECT_THROW(run.answerNo(), qvox::EInOutError);
    EXPECT_EQ(window.log.back(), "identity");
    EXPECT_EQ(run.state(), RunState::Finished);
    EXPECT_EQ(recordOf(run), "Orla Fenwickham: 0: 0: English 10K 0 0 0 0 0: 0 ");
}

}  // namespace
