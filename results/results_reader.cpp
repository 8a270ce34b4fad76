#include "results/results_reader.h"

#include <utility>

#include "results/file_input.h"

namespace qvox::results {

ResultsReader::ResultsReader(RecordHandler onRecord, ProblemHandler onProblem)
    : onRecord_(std::move(onRecord)), onProblem_(std::move(onProblem)) {}

void ResultsReader::feed(std::string_view bytes) {
    bytesFed_ += bytes.size();
    splitter_.feed(bytes, [this](const Line& line) { take(line); });
}

void ResultsReader::finish() {
    splitter_.finish([this](const Line& line) { take(line); });
}

void ResultsReader::take(const Line& line) {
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

void readResultsFile(const std::string& path, ResultsReader& reader) {
    readFileChunks(path, [&reader](std::string_view chunk) { reader.feed(chunk); });
    reader.finish();
}

}  // namespace qvox::results
