// Reads result records from the bytes of a results file, as they come.
//
//   ResultsReader reader(
//       [&](std::int64_t line, const RecordFields& record) { ... },
//       [&](const Problem& problem) { ... });
//   reader.feed(bytes);   // any number of times, any chunk sizes
//   reader.finish();      // at the end of the file: its unfinished last line
//
// Blank lines (empty, or only blanks and tabs) are skipped silently; every
// other line that is not a record (see results/record.h) is reported as a
// Problem with its line number, and reading goes on. A live view keeps one
// reader per file, feeds it what was appended since bytesFed(), and calls
// finish() only when it wants the unfinished last line counted too (the test
// appends whole lines, so a line without its end is damage or an edit).
//
// readResultsFile streams a whole file through a reader in large chunks;
// memory does not grow with the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "results/file_input.h"
#include "results/line_splitter.h"
#include "results/record.h"

namespace qvox::results {

inline constexpr std::string_view kNotARecord = "not a result record";

struct Problem {
    std::int64_t line = 0;
    std::string reason;  // kNotARecord, or why a line could not be taken
};

using RecordHandler = std::function<void(std::int64_t line, const RecordFields& record)>;
using ProblemHandler = std::function<void(const Problem& problem)>;

class ResultsReader {
public:
    ResultsReader(RecordHandler onRecord, ProblemHandler onProblem);

    void feed(std::string_view bytes);
    void finish();

    std::uint64_t bytesFed() const noexcept { return bytesFed_; }
    // Complete lines read so far; the next line has number lines() + 1.
    std::int64_t lines() const noexcept { return splitter_.lines() + fastLines_; }

private:
    void take(const Line& line);
    void feedSplitter(const char* begin, const char* end);
    void scanWholeLines(const char* begin, const char* end);

    RecordHandler onRecord_;
    ProblemHandler onProblem_;
    LineSplitter splitter_;
    std::uint64_t bytesFed_ = 0;
    // Lines read straight from a chunk, beside the splitter's own count.
    std::int64_t fastLines_ = 0;
    RecordFields fields_;
};

// Feeds the whole file at path into reader, its chunks read by read, and
// finishes it. Throws InputError if the file cannot be opened or read.
void readResultsFile(const std::string& path, ResultsReader& reader, ChunkReading read = readFileChunks);

}  // namespace qvox::results
