// The one save of a finished test: its result line and its item-log rows,
// appended under both files' locks, taken always in the same order (the
// results file, then the item log), so that every copy of the program and
// every server process lists tests in the same order in both files. Each file
// gets one write, synced, and is cut back when its append fails; a file that
// does not exist is left alone (the program never creates these files).
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <string>

#include "engine/item_log.h"
#include "engine/locked_append.h"

namespace qvox {

struct FinishedTestSave {
    std::string resultsFile;  // empty: no results file
    std::string resultLine;   // the record, without its line end
    std::string itemLogFile;  // empty: no item log
    // The rows in the form the log has (item_log.h), without header.
    std::function<std::string(ItemLogForm)> itemRows;
    // False (the desktop): the rows are written even when the line failed,
    // lest their data be lost with it. True (a store that keeps the test and
    // tries again): no rows without the line, so that both files stay as
    // they were and the next try writes both.
    bool rowsNeedLine = false;
    std::chrono::milliseconds lockWait = kResultsLockWait;
    // Called under the locks before anything is written, with the size of
    // each file the save will append to (-1 for a file it will not), so that
    // a caller can note where the appends begin. A throw ends the save with
    // nothing written and passes on.
    std::function<void(long long resultsSize, long long itemLogSize)> beforeWrite;
};

struct FinishedTestSaved {
    bool line = false;  // the result line is in its file
    bool rows = false;  // the rows are in their file
    std::exception_ptr lineFailure;
    std::exception_ptr rowsFailure;
    long long resultsOffset = -1;  // where the line begins (or would have)
    long long itemLogOffset = -1;  // where the rows' bytes begin
};

// Never throws an EInOutError itself: each file's failure is in the answer.
// A missing file is neither saved nor failed.
FinishedTestSaved saveFinishedTest(const FinishedTestSave& save);

}  // namespace qvox
