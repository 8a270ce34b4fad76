// One open results file as the window reads it: the results reader that has
// taken its bytes so far, so that what is appended later is read on from
// there and numbered on from the last line.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "results/live_match.h"
#include "results/results_reader.h"
#include "workbench/live_file.h"
#include "results/record_store.h"

namespace qvox::workbench {

struct FileProblem {
    std::string file;  // as the user gave it
    std::int64_t line = 0;
    std::string reason;
};

class FileFeed {
public:
    explicit FileFeed(std::string path);
    FileFeed(const FileFeed&) = delete;
    FileFeed& operator=(const FileFeed&) = delete;

    // Reads bytes on from where the last call stopped; records go to `into`,
    // lines that are not records to `problems`.
    void feed(std::string_view bytes, results::RecordStore& into, std::vector<FileProblem>& problems);
    // At the end of the first read: a last line without its line end counts
    // as a line, as the command line counts it. Appends to such a file
    // continue that line, so they call for a fresh read (continuesFinishedLine).
    void finish(results::RecordStore& into, std::vector<FileProblem>& problems);
    bool continuesFinishedLine() const noexcept { return finishedOpenLine_; }

    const std::string& path() const noexcept { return path_; }
    std::uint64_t bytesRead() const noexcept { return reader_.bytesFed(); }
    FileIdentity identity;  // of the file as it was when reading began
    long long finishSeen = 0;  // a database (postgresql:// URL): the last finish number read
    ContentSample sample;   // of the bytes read
    // The item log beside the file as far as it was read with it: the tests
    // that give the records their finish time and form, matched on as both
    // files grow. Null for a database and where there is no item log.
    std::unique_ptr<results::LiveTestMatch> tests;
    std::string testsPath;
    FileIdentity testsIdentity;
    ContentSample testsSample;

private:
    std::string path_;
    results::RecordStore* into_ = nullptr;
    std::uint16_t fileIndex_ = 0;  // this file's index in into_
    std::vector<FileProblem>* problems_ = nullptr;
    results::ResultsReader reader_;
    bool endsOpen_ = false;  // the last byte read did not end a line
    bool finishedOpenLine_ = false;
};

}  // namespace qvox::workbench
