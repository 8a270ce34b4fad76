// One save of a finished test: the line and the rows under both locks.
#include "engine/finished_test.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/errors.h"
#include "tests/support/bytes.h"
#include "tests/support/work_dir.h"

namespace qvox {
namespace {

using namespace std::chrono_literals;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

FinishedTestSave saveOf(const TempDir& dir, const std::string& who) {
    FinishedTestSave save;
    save.resultsFile = dir.file("q_vox_dat.txt");
    save.resultLine = who + ": 0: 0: English 10K 0 0 0 0 0: 0 ";
    save.itemLogFile = dir.file("q_vox_items.csv");
    save.itemRows = [who](ItemLogForm form) {
        return who + (form == ItemLogForm::First ? ",first" : ",second") + "\r\n" + who + ",row 2\r\n";
    };
    return save;
}

// The names in the order a file lists them, one per line start.
std::vector<std::string> namesIn(const std::string& text, char end) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t line = text.find("\r\n", at);
        const std::string name = text.substr(at, text.find(end, at) - at);
        if (names.empty() || names.back() != name) names.push_back(name);
        at = line + 2;
    }
    return names;
}

// Copies finishing together, and saves of rows alone (a server completing a
// save whose line went out before), list their tests in one order in both
// files and never wait on each other for good.
TEST(FinishedTest, TestsFinishingTogetherAreListedInTheSameOrderInBothFiles) {
    TempDir dir;
    writeBytes(dir.file("q_vox_dat.txt"), "");
    writeBytes(dir.file("q_vox_items.csv"), std::string(kItemLogHeaderWithTestId) + "\r\n");
    std::vector<std::thread> copies;
    for (int copy = 0; copy < 8; ++copy) {
        copies.emplace_back([&dir, copy] {
            for (int test = 0; test < 10; ++test) {
                FinishedTestSave save = saveOf(dir, "T" + std::to_string(copy) + "-" + std::to_string(test));
                save.rowsNeedLine = copy % 2 == 0;
                const FinishedTestSaved saved = saveFinishedTest(save);
                EXPECT_TRUE(saved.line && saved.rows);
            }
        });
    }
    for (auto& copy : copies) copy.join();
    const std::vector<std::string> lines = namesIn(readBytes(dir.file("q_vox_dat.txt")), ':');
    std::string rows = readBytes(dir.file("q_vox_items.csv"));
    rows.erase(0, kItemLogHeaderWithTestId.size() + 2);
    EXPECT_EQ(lines.size(), 80u);
    EXPECT_EQ(namesIn(rows, ','), lines);
}

TEST(FinishedTest, EachFileFailsAloneOrTheRowsWaitForTheLine) {
    struct Case {
        const char* name;
        bool resultsIsFifo;  // an append that cannot open it fails
        bool rowsNeedLine;
        bool line, rows;
    };
    const Case cases[] = {
        {"both saved", false, false, true, true},
        {"the line fails, the rows are kept", true, false, false, true},
        {"the line fails, the rows wait for it", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.resultsIsFifo) ASSERT_EQ(::mkfifo(dir.file("q_vox_dat.txt").c_str(), 0666), 0);
        else writeBytes(dir.file("q_vox_dat.txt"), "kept");
        writeBytes(dir.file("q_vox_items.csv"), "");
        FinishedTestSave save = saveOf(dir, "Ann");
        save.rowsNeedLine = c.rowsNeedLine;
        const FinishedTestSaved saved = saveFinishedTest(save);
        EXPECT_EQ(saved.line, c.line);
        EXPECT_EQ(saved.rows, c.rows);
        EXPECT_EQ(bool(saved.lineFailure), c.resultsIsFifo);
        EXPECT_FALSE(saved.rowsFailure);
        // The result line continues an unfinished last line, as it always has.
        if (!c.resultsIsFifo) { EXPECT_EQ(readBytes(dir.file("q_vox_dat.txt")), "keptAnn: 0: 0: English 10K 0 0 0 0 0: 0 \r\n"); }
        EXPECT_EQ(readBytes(dir.file("q_vox_items.csv")),
                  c.rows ? std::string(kItemLogHeaderWithTestId) + "\r\nAnn,second\r\nAnn,row 2\r\n" : "");
    }
}

// The sizes a store notes before the appends; a store that cannot note them
// stops the save with nothing written.
TEST(FinishedTest, TheSizesComeUnderTheLocksBeforeAnythingIsWritten) {
    TempDir dir;
    writeBytes(dir.file("q_vox_dat.txt"), "a line\r\n");
    writeBytes(dir.file("q_vox_items.csv"), std::string(kItemLogHeader) + "\r\nrow");
    FinishedTestSave save = saveOf(dir, "Ann");
    save.beforeWrite = [](long long results, long long items) {
        EXPECT_EQ(results, 8);
        EXPECT_EQ(items, static_cast<long long>(kItemLogHeader.size() + 5));
        throw std::runtime_error("the store is gone");
    };
    EXPECT_THROW(saveFinishedTest(save), std::runtime_error);
    EXPECT_EQ(readBytes(dir.file("q_vox_dat.txt")), "a line\r\n");
    EXPECT_EQ(readBytes(dir.file("q_vox_items.csv")), std::string(kItemLogHeader) + "\r\nrow");

    save.beforeWrite = nullptr;
    save.resultsFile.clear();  // the line went out before: the rows alone
    const FinishedTestSaved saved = saveFinishedTest(save);
    EXPECT_TRUE(saved.rows);
    EXPECT_EQ(readBytes(dir.file("q_vox_items.csv")),
              std::string(kItemLogHeader) + "\r\nrow\r\nAnn,first\r\nAnn,row 2\r\n");
}

}  // namespace
}  // namespace qvox
