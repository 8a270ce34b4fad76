#include "results/results_reader.h"

#include <cstring>
#include <utility>

#include "results/byte_scan.h"
#include "results/file_input.h"

namespace qvox::results {

ResultsReader::ResultsReader(RecordHandler onRecord, ProblemHandler onProblem)
    : onRecord_(std::move(onRecord)), onProblem_(std::move(onProblem)) {}

void ResultsReader::feed(std::string_view bytes) {
    bytesFed_ += bytes.size();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // The splitter takes what a chunk begins and ends with: a line begun in
    // the last chunk, a CR LF cut in two, the unfinished last line. The whole
    // lines between are parsed where they lie.
    const auto* first = static_cast<const char*>(std::memchr(p, '\n', bytes.size()));
    if (first == nullptr) {
        feedSplitter(p, end);
        return;
    }
    feedSplitter(p, first + 1);
    p = first + 1;
    if (const auto* last = static_cast<const char*>(::memrchr(p, '\n', static_cast<std::size_t>(end - p)))) {
        scanWholeLines(p, last + 1);
        p = last + 1;
    }
    feedSplitter(p, end);
}

void ResultsReader::finish() {
    splitter_.finish([this](const Line& line) { take(line); });
}

void ResultsReader::feedSplitter(const char* begin, const char* end) {
    splitter_.feed(std::string_view(begin, static_cast<std::size_t>(end - begin)), [this](const Line& line) { take(line); });
}

// [begin, end) holds whole lines, each ending in LF, and the splitter holds
// nothing. A line is parsed once, from its end; only a line that is not a
// record, or whose texts hold a CR (which ends a line of its own), goes the
// splitter's way, which gives it the same numbers and reports.
void ResultsReader::scanWholeLines(const char* p, const char* const end) {
    while (p != end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf;
        if (stop != p && stop[-1] == '\r') --stop;
        if (parseRecordInto(std::string_view(p, static_cast<std::size_t>(stop - p)), fields_) &&
            !holdsByte(std::string_view(p, static_cast<std::size_t>(fields_.label.data() + fields_.label.size() - p)),
                       '\r')) {
            ++fastLines_;
            onRecord_(lines(), fields_);
        } else {
            feedSplitter(p, lf + 1);
        }
        p = lf + 1;
    }
}

void ResultsReader::take(const Line& splitLine) {
    // The splitter numbers only the lines it was given.
    Line line = splitLine;
    line.number += fastLines_;
    if (line.tooLong) {
        onProblem_(Problem{line.number, std::string(kNotARecord)});
        return;
    }
    bool blank = true;
    for (const char c : line.text) {
        if (c != ' ' && c != '\t') {
            blank = false;
            break;
        }
    }
    if (blank) return;
    if (const auto record = parseRecord(line.text)) {
        onRecord_(line.number, *record);
    } else {
        onProblem_(Problem{line.number, std::string(kNotARecord)});
    }
}

void readResultsFile(const std::string& path, ResultsReader& reader, ChunkReading read) {
    read(path, [&reader](std::string_view chunk) { reader.feed(chunk); });
    reader.finish();
}

}  // namespace qvox::results
