/*
 * Checks the paper-form functions against the engine's own test run. formItems must list items in
 * the order a driven TestRun shows them, and bandName must map level strings to band names.
 * scorePaperForm must append exactly the bytes a whole driven test appends, raise EInOutError for
 * an absent results file, and turn line breaks in the identity into blanks. driveTest runs TestRun
 * through a Watcher that records the shown words. The Forms fixture writes a 120-line numbered
 * word file into a temporary directory before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/test_run.h"
#include "results/forms.h"
#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace qvox::results {
namespace {

// A window that only watches: what the test shows, and the identity it reports.
class Watcher : public RunObserver {
public:
    // Only words reported with itemShown true are kept, giving the item order as the test shows
    // it.
    std::vector<std::string> shown;
    std::string name;
    void gaugesRefreshed(const LevelValues&) override {}
    void answersOpened() override {}
    void shownWordChanged(const std::string& word, bool itemShown) override {
        if (itemShown) shown.push_back(word);
    }
    void finishStarting() override {}
    void rawScoreShown(const std::string&) override {}
    void adjustedScoreShown(const std::string&) override {}
    // Whatever identity the run asks for is the name set by driveTest, so the record written by
    // the run carries it.
    std::string identity() override { return name; }
};

// A whole test through the engine, as the window drives it.
std::vector<std::string> driveTest(std::int32_t code, const std::string& wordFile, const std::string& resultsFile,
                                   const std::string& answers, const std::string& identity = {}) {
    Watcher watcher;
    watcher.name = identity;
    TestRun run(watcher, RunPaths{wordFile, resultsFile, ""});
    // The run is started and its first word requested before any answer is given; each answer then
    // acts on the word currently shown.
    run.start(code, "English 10K", true);
    run.nextWord();
    // Only 'y' answers yes; any other character answers no.
    for (const char answer : answers) answer == 'y' ? run.answerYes() : run.answerNo();
    return watcher.shown;
}

class Forms : public ::testing::Test {
protected:
    void SetUp() override { testing::writeBytes(wordFile, testing::numberedWordFile(120, "012345")); }
    testing::TempDir dir;
    std::string wordFile = dir.file("words.txt");
};

TEST_F(Forms, ListTheItemsInTheOrderTheTestShowsThem) {
    const struct {
        std::int32_t code;
        std::vector<std::string> first;  // line n, field k (level k - 1) shown as "l<k-1>n<nnn>f<k>"
    } cases[] = {
        {0, {"l5n070f6", "l3n070f4", "l1n070f2", "l0n070f1", "l2n070f3", "l4n070f5"}},
        {9999, {"l1n031f2", "l4n031f5", "l3n031f4", "l2n031f3", "l5n031f6", "l0n031f1", "l4n069f5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<FormItem> items = formItems(c.code, wordFile);
        // All 120 answers are 'n', and the results path "none" is never written to by the fixture.
        const std::vector<std::string> shown = driveTest(c.code, wordFile, dir.file("none"), std::string(120, 'n'));
        ASSERT_EQ(items.size(), 120u);
        ASSERT_EQ(shown.size(), 120u);
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Positions are 1-based and follow the shown order.
            EXPECT_EQ(items[i].position, static_cast<int>(i) + 1);
            EXPECT_EQ(items[i].word, shown[i]);
            const auto origin = testing::originOf(shown[i]);
            ASSERT_TRUE(origin.has_value()) << shown[i];
            // The level is a one-character string that must equal the level encoded in the shown
            // word.
            EXPECT_EQ(items[i].level, std::string(1, origin->level));
        }
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(items[i].word, c.first[i]);
    }
}

TEST_F(Forms, NameTheBandOfEveryLevel) {
    const struct {
        const char* level;
        const char* band;
    } cases[] = {{"0", "pseudo"}, {"1", "6k"}, {"3", "8k"}, {"5", "10k"}, {"7", "-"}, {"", "-"}, {" ", "-"}};
    for (const auto& c : cases) EXPECT_EQ(bandName(c.level), c.band) << c.level;
}

TEST_F(Forms, ScoreAPaperFormToTheBytesAWholeTestAppends) {
    std::string answers;
    // An answer is 'n' when i is a multiple of 7 or leaves remainder 1 by 5: i = 0, 1, 6 and 7
    // give 'n', and i = 2 gives 'y'.
    for (int i = 0; i < 120; ++i) answers.push_back(i % 7 == 0 || i % 5 == 1 ? 'n' : 'y');
    const std::string identity = "Zo\xEB: Class 4";  // a colon and a Windows-1252 letter
    for (const std::int32_t code : {0, 17, 9999}) {
        SCOPED_TRACE(code);
        const std::string byTest = dir.file("test.txt"), byPaper = dir.file("paper.txt");
        // Both files start with the same earlier line, so the comparison checks that each path
        // appends rather than overwrites.
        testing::writeBytes(byTest, "earlier line\r\n");
        testing::writeBytes(byPaper, "earlier line\r\n");
        driveTest(code, wordFile, byTest, answers, identity);
        const std::string record = scorePaperForm(code, identity, answers, wordFile, byPaper);
        EXPECT_EQ(testing::readBytes(byPaper), testing::readBytes(byTest));
        // The returned record lacks the trailing CRLF, which only the file receives.
        EXPECT_EQ(testing::readBytes(byPaper), "earlier line\r\n" + record + "\r\n");
    }
}

// A missing results file must raise EInOutError with code 2 and "File not found", and must not be
// created.
TEST_F(Forms, ScoreNothingIntoAFileThatIsNotThere) {
    try {
        scorePaperForm(17, "Ana", std::string(120, 'y'), wordFile, dir.file("q_vox_dat.txt"));
        ADD_FAILURE() << "an absent results file must be an error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.code(), 2);
        EXPECT_STREQ(error.what(), "File not found");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("q_vox_dat.txt")));
}

TEST_F(Forms, MakeLineBreaksInTheIdentityBlanks) {
    testing::writeBytes(dir.file("q_vox_dat.txt"), "");
    const std::string record =
        scorePaperForm(17, "Ana\r\nBen\tCy", std::string(120, 'n'), wordFile, dir.file("q_vox_dat.txt"));
    // Each character of "\r\n" becomes a blank, giving two blanks after Ana, and the tab becomes
    // one.
    EXPECT_EQ(record, "Ana  Ben Cy: 0: 0: English 10K 0 0 0 0 0: 0 ");
}

}  // namespace
}  // namespace qvox::results
