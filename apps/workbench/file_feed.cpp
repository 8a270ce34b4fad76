/*
 * Binds one results file to a results reader whose callbacks add records to a store and unreadable
 * lines to a problem list. Each feed or finish call first points those callbacks at the caller's
 * store and list, and looks up this file's index there.
 */
#include "workbench/file_feed.h"

namespace qvox::workbench {

FileFeed::FileFeed(std::string path)
    : path_(std::move(path)),
      reader_(
          [this](std::int64_t line, const results::RecordFields& r) {
              into_->add(fileIndex_, line, r.identity, r.raw, r.adjusted, r.label, r.counts);
          },
          [this](const results::Problem& p) {
              problems_->push_back({path_, p.line, p.reason});
          }) {}

void FileFeed::feed(std::string_view bytes, results::RecordStore& into, std::vector<FileProblem>& problems) {
    if (bytes.empty()) return;
    into_ = &into;
    fileIndex_ = into.addFile(path_);
    problems_ = &problems;
    reader_.feed(bytes);
    sample.add(bytes);
    endsOpen_ = bytes.back() != '\n' && bytes.back() != '\r';
}

void FileFeed::finish(results::RecordStore& into, std::vector<FileProblem>& problems) {
    // With nothing left open on the last line, the reader has no pending line to close.
    if (!endsOpen_) return;
    into_ = &into;
    fileIndex_ = into.addFile(path_);
    problems_ = &problems;
    reader_.finish();
    finishedOpenLine_ = true;
}

}  // namespace qvox::workbench
