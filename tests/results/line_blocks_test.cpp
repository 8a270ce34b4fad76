#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "results/csv_rows.h"
#include "results/file_input.h"
#include "results/line_blocks.h"
#include "results/results_reader.h"
#include "tests/support/work_dir.h"

namespace qvox::results {
namespace {

struct Rows {
    std::string text;
    std::string problems;  // "line: reason" each
};

Rows oneThread(const std::string& path) {
    Rows rows;
    ResultsReader reader([&](std::int64_t line, const RecordFields& r) { appendCsvRow(rows.text, "f", line, r); },
                         [&](const Problem& p) { rows.problems += std::to_string(p.line) + ": " + p.reason + "\n"; });
    readResultsFile(path, reader);
    return rows;
}

Rows inBlocks(const std::string& path) {
    Rows rows;
    const bool taken = forEachLineBlock(
        path, 0, 0,
        [](std::string_view bytes, std::int64_t firstLine, BlockOutput& out) {
            std::string text;
            ResultsReader reader(
                [&](std::int64_t line, const RecordFields& r) { appendCsvRow(text, "f", line + firstLine - 1, r); },
                [&](const Problem& p) { out.problems.push_back(Problem{p.line + firstLine - 1, p.reason}); });
            for (; !bytes.empty(); bytes.remove_prefix(std::min(bytes.size(), kReadChunkBytes)))
                reader.feed(bytes.substr(0, std::min(bytes.size(), kReadChunkBytes)));
            reader.finish();
            out.text.commit(std::copy(text.begin(), text.end(), out.text.room(text.size())));
        },
        [&](BlockOutput& out) {
            rows.text.append(out.text.view());
            for (const Problem& p : out.problems) rows.problems += std::to_string(p.line) + ": " + p.reason + "\n";
        });
    EXPECT_TRUE(taken);
    return rows;
}

// Blocks must give what one reader from the start gives, wherever their
// cuts fall: between the CR and LF of a line end, in lines of lone CRs, at
// lines longer than a block or than a reader takes, and at a last line
// without its end.
TEST(LineBlocks, GiveWhatOneReaderGives) {
    testing::ScopedWorkDir dir;
    const std::string path = dir.file("q_vox_dat.txt");
    const char* const ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    std::string bytes;
    for (int i = 0; bytes.size() < (7u << 20); ++i) {
        bytes += "Taker " + std::to_string(i) + ": 2550: 1850: English 10K 18 15 10 6 2: 3 ";
        bytes += ends[i % 5];
        if (i % 97 == 0) bytes += "not a record\n   \t\n";
        if (i == 20000) bytes += std::string(1500000, 'x') + ": 50: 0: L 1 0 0 0 0: 0 \r\n";  // over 1 MiB
        if (i == 40000) bytes += std::string(2500000, 'y') + "\r";                           // over a block
        if (i == 60000) bytes += std::string(700000, 'z') + ": 50: 0: L 1 0 0 0 0: 0 \n";  // a long record
    }
    bytes += "Last: 0: 0: L 0 0 0 0 0: 0";
    std::ofstream(path, std::ios::binary) << bytes;

    const Rows expected = oneThread(path);
    const Rows got = inBlocks(path);
    EXPECT_EQ(got.problems, expected.problems);
    EXPECT_TRUE(got.text == expected.text) << "rows differ";
    EXPECT_NE(expected.text.find("\r\nf,"), std::string::npos);
    EXPECT_NE(expected.problems.find(": not a result record"), std::string::npos);
}

TEST(LineBlocks, CountLinesAsTheSplitterDoes) {
    EXPECT_EQ(countLines(""), 0);
    EXPECT_EQ(countLines("a\r\nb\nc\r"), 3);
    EXPECT_EQ(countLines("\r\r\n\n\r\n"), 4);
}

TEST(LineBlocks, LeaveSmallFilesAndPipesToTheUsualReading) {
    testing::ScopedWorkDir dir;
    const std::string path = dir.file("small.txt");
    std::ofstream(path) << "A: 0: 0: L 0 0 0 0 0: 0 \n";
    auto never = [](std::string_view, std::int64_t, BlockOutput&) { FAIL() << "worked on a block"; };
    EXPECT_FALSE(forEachLineBlock(path, 0, 1 << 20, never, [](BlockOutput&) {}));
    EXPECT_FALSE(forEachLineBlock(dir.file("missing.txt"), 0, 0, never, [](BlockOutput&) {}));
}

}  // namespace
}  // namespace qvox::results
