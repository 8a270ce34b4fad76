#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>
#include <string>

#include "results/csv_rows.h"
#include "results/fast/csv_block_rows.h"
#include "results/file_input.h"
#include "results/fast/line_blocks.h"
#include "results/fast/read_ahead.h"
#include "results/results_reader.h"
#include "tests/support/work_dir.h"

namespace qvox::results {

using namespace fast;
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

// What one ResultsReader and the plain appendCsvRow give for bytes whose
// first line is firstLine: the rows, then the problems.
Rows readerRows(std::string_view bytes, std::int64_t firstLine) {
    Rows rows;
    ResultsReader reader(
        [&](std::int64_t line, const RecordFields& r) { appendCsvRow(rows.text, "\"f,1\"", line + firstLine - 1, r); },
        [&](const Problem& p) { rows.problems += std::to_string(p.line + firstLine - 1) + ": " + p.reason + "\n"; });
    reader.feed(bytes);
    reader.finish();
    return rows;
}

Rows blockRows(std::string_view bytes, std::int64_t firstLine) {
    BlockOutput out;
    appendCsvRowsOfLines(bytes, firstLine, "\"f,1\"", out);
    Rows rows{std::string(out.text.view()), ""};
    for (const Problem& p : out.problems) rows.problems += std::to_string(p.line) + ": " + p.reason + "\n";
    return rows;
}

// The quick rows of a block take a line only where they agree with the
// reader, byte for byte: every sort of line, at every place a line can have
// in the 64 bytes the quick parse looks at, after every line number carry.
TEST(CsvBlockRows, GiveWhatTheReaderAndWriteCsvRowGive) {
    const std::vector<std::string> lines = {
        "Lena Fischer 1: 1200: 1200: English 10K 10 5 4 4 1: 0 ",
        "Lena Fischer 1: 1200: 1200: English 10K 10 5 4 4 1: 0",
        "Chlo\xe9 M\xfcller: 3550: 2050: English 10K 19 16 15 9 12: 6 ",
        "Smith, Jo: 50: 0: English 10K 1 0 0 0 0: 0 ",
        "\"Quoted\" Name: 50: 0: English 10K 1 0 0 0 0: 0 ",
        "=SUM(A1): 50: 0: English 10K 1 0 0 0 0: 0 ",
        "-1: 50: 0: English 10K 1 0 0 0 0: 0 ",
        "@x: 50: 0: English 10K 1 0 0 0 0: 0 ",
        "\tTab: 50: 0: English 10K 1 0 0 0 0: 0 ",
        ": 50: 0: English 10K 1 0 0 0 0: 0 ",
        "A: B: 50: 0: English 10K 1 0 0 0 0: 0 ",
        "A: 50: 0: : 1 0 0 0 0: 0 ",
        "A: 50: 0:  1 0 0 0 0: 0 ",
        "A: 50: 0: Engl\xefsh 1 0 0 0 0: 0 ",
        "A: 50: 0: English, 10K 1 0 0 0 0: 0 ",
        "A: 50: 0: L: M 1 0 0 0 0: 0 ",
        "A: 999999: 999999: L 999 999 999 999 999: 999 ",
        "A: 1000000: 0: L 1 0 0 0 0: 0 ",
        "A: 0050: 0: L 1 0 0 0 0: 0 ",
        "A: 50: 0: L 01 0 0 0 0: 0 ",
        "A: 50: 0: L 1 0 0 0 0: 00 ",
        "A: 50: 0: L 1000 0 0 0 0: 0 ",
        "A: 50: 0: L 1 0 0 0 0: 1000 ",
        "A: 50: 0: L 1  0 0 0 0: 0 ",
        "A: 50: 0: L 1 0 0 0 0 : 0 ",
        "A: 50: 0: L 1 0 0 0 0:0 ",
        "A: 50: 0: L 1 0 0 0 0: 0  ",
        "A: 50 : 0: L 1 0 0 0 0: 0 ",
        "A:50: 0: L 1 0 0 0 0: 0 ",
        "50: 0: L 1 0 0 0 0: 0 ",
        "L 1 0 0 0 0: 0 ",
        "1 0 0 0 0: 0 ",
        "0 ",
        "A: 50: 0: L 1 0 0 0: 0 ",
        "A: 50: 0: L 21 20 20 20 20: 5 ",
        "A: 2600: 0: L 20 20 20 20 20: 21 ",
        "A: 50: 0: L 1 0 0 0 0: 0 x",
        "A\x00B: 50: 0: L 1 0 0 0 0: 0 ",
        "A: 50: 0: L\x00 1 0 0 0 0: 0 ",
        "A\rB: 50: 0: L 1 0 0 0 0: 0 ",
        "A: 50: 0: L 1 0 0 0 0: 0 \r",
        std::string(36, 'n') + ": 1200: 1200: English 10K 10 5 4 4 1: 0 ",
        std::string(37, 'n') + ": 1200: 1200: English 10K 10 5 4 4 1: 0 ",
        std::string(38, 'n') + ": 1200: 1200: English 10K 10 5 4 4 1: 0 ",
        std::string(200, 'n') + ": 1200: 1200: English 10K 10 5 4 4 1: 0 ",
        "1: 50: 0: L 1 0 0 0 0: 0 ",
        "99999999999999999999999999999999999999999999: 50: 0: L 1 0 0 0 0: 0 ",
        "",
        " \t ",
        "not a record",
    };
    const char* const ends[] = {"\r\n", "\n", "\r", "\r\r\n"};
    std::mt19937 random(7);
    for (const std::int64_t firstLine : {std::int64_t{1}, std::int64_t{9}, std::int64_t{99}, std::int64_t{999999}, std::int64_t{99999999}}) {
        std::string bytes;
        // Each line after a filler of every length, so that it falls at
        // every distance from the block's start and from the one before.
        for (std::size_t i = 0; i < 40 * lines.size(); ++i) {
            bytes += std::string(random() % 3 == 0 ? random() % 70 : 0, 'x') + (random() % 2 ? "\n" : "");
            bytes += lines[random() % lines.size()];
            bytes += ends[random() % 8 < 5 ? random() % 2 : random() % 4];
        }
        for (const std::string_view cut : {std::string_view(bytes), std::string_view(bytes).substr(0, bytes.size() - 3)}) {
            const Rows expected = readerRows(cut, firstLine);
            const Rows got = blockRows(cut, firstLine);
            EXPECT_EQ(got.problems, expected.problems) << firstLine;
            ASSERT_EQ(got.text, expected.text) << firstLine;
        }
    }
}

// Random bytes from the characters a record is made of: whatever they
// happen to form, the quick rows say what the reader says.
TEST(CsvBlockRows, AgreeWithTheReaderOnRandomLines) {
    const std::string alphabet = "0123456789  ::\r\n,\"=-\xe9\x80 AZLa10";
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        while (bytes.size() < 60000) {
            if (random() % 4 == 0) {
                bytes.append("Name ").append(std::to_string(random() % 100000)).append(": ");
                bytes.append(std::to_string(random() % 5100)).append(": ").append(std::to_string(random() % 5100));
                bytes.append(": English 10K");
                for (int level = 0; level < 5; ++level) bytes.append(" ").append(std::to_string(random() % 22));
                bytes.append(": ").append(std::to_string(random() % 21)).append(" \r\n");
            }
            // The same line with a byte or two changed, or bytes of the alphabet.
            const std::size_t from = bytes.size();
            bytes += "Name: 2550: 1850: English 10K 18 15 10 6 2: 3 \r\n";
            for (int k = 0; k < 2; ++k) bytes[from + random() % 48] = alphabet[random() % alphabet.size()];
            for (std::size_t n = random() % 20; n > 0; --n) bytes += alphabet[random() % alphabet.size()];
        }
        const Rows expected = readerRows(bytes, 1);
        const Rows got = blockRows(bytes, 1);
        EXPECT_EQ(got.problems, expected.problems) << round;
        ASSERT_EQ(got.text, expected.text) << round;
    }
}

// The row written in place is the plain row, byte for byte, with the test
// fields and without, for every record the random lines happen to form.
TEST(CsvBlockRows, WriteInPlaceWhatThePlainRowWrites) {
    const std::string alphabet = "0123456789  ::\r\n,\"=-\xe9\x80 AZLa10";
    std::mt19937 random(5);
    int records = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string line = "Name " + std::to_string(random() % 100000) + ": " + std::to_string(random() % 5100) +
                           ": " + std::to_string(random() % 5100) + ": English 10K";
        for (int level = 0; level < 5; ++level) line.append(" ").append(std::to_string(random() % 22));
        line.append(": ").append(std::to_string(random() % 21)).append(" ");
        for (int k = 0; k < 2; ++k) line[random() % line.size()] = alphabet[random() % alphabet.size()];
        const std::optional<RecordFields> fields = parseRecord(line);
        if (!fields) continue;
        ++records;
        // Without its test, and with all the item log adds: the name as typed,
        // time, code, id and response times.
        const std::string name = csvTextField("Nguy\xE1\xBB\x85n, \"T\"");
        const std::string test = testFieldsText("2026-12-01T08:30:00Z", 17, "9f2c04d1e6a7b380");
        const float times[] = {412.5f, 180.0f, std::numeric_limits<float>::quiet_NaN(), 990.25f};
        const std::string timed = timeFieldsText(times, 4);
        for (const TestCells& tests : {TestCells{}, TestCells{name, test, timed}}) {
            std::string plain;
            appendCsvRow(plain, "\"f,1\"", round, *fields, tests);
            std::string written(csvRowBound("\"f,1\"", *fields, tests), '\0');
            written.resize(static_cast<std::size_t>(writeCsvRow(written.data(), "\"f,1\"", round, *fields, tests) -
                                                    written.data()));
            ASSERT_EQ(written, plain) << line;
        }
    }
    EXPECT_GT(records, 1000);
}

// A large file is read a few chunks ahead on another thread: the chunks
// still come whole and in order, and a failure in the caller's work stops
// the reading and comes out.
TEST(FileChunks, ALargeFileReadAheadComesWholeAndInOrder) {
    testing::ScopedWorkDir dir;
    const std::string path = dir.file("large.txt");
    std::string bytes(20u << 20, '\0');
    std::mt19937 random(3);
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << bytes;

    std::string got;
    readFileChunksAhead(path, [&got](std::string_view chunk) {
        EXPECT_LE(chunk.size(), kReadChunkBytes);
        got.append(chunk);
    });
    EXPECT_TRUE(got == bytes) << "the chunks differ from the file";

    int calls = 0;
    EXPECT_THROW(readFileChunksAhead(path,
                                     [&calls](std::string_view) {
                                         if (++calls == 3) throw std::runtime_error("work failed");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace qvox::results
