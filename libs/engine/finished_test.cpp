#include "engine/finished_test.h"

#include <memory>
#include <optional>

namespace qvox {

namespace {

// A file of the save, opened; or the failure that kept it from opening.
struct Part {
    std::unique_ptr<LockedAppendFile> file;
    std::exception_ptr failure;
};

Part openPart(const std::string& path) {
    Part part;
    if (path.empty()) return part;
    try {
        if (existsAsFile(path)) part.file = std::make_unique<LockedAppendFile>(path);
    } catch (...) {
        part.failure = std::current_exception();
    }
    return part;
}

void lockPart(Part& part, std::chrono::steady_clock::time_point deadline) {
    if (!part.file) return;
    try {
        part.file->lock(deadline);
    } catch (...) {
        part.failure = std::current_exception();
        part.file.reset();
    }
}

}  // namespace

FinishedTestSaved saveFinishedTest(const FinishedTestSave& save) {
    FinishedTestSaved saved;
    // One deadline for both locks: the taker waits once, not twice.
    const auto deadline = std::chrono::steady_clock::now() + save.lockWait;
    Part line = openPart(save.resultsFile);
    lockPart(line, deadline);
    // A save of the rows alone (the line went out before) needs no line.
    const bool rowsAlone = !save.rowsNeedLine || save.resultsFile.empty();
    const bool rowsWanted = rowsAlone || line.file;
    Part rows = rowsWanted ? openPart(save.itemLogFile) : Part{};
    lockPart(rows, deadline);
    saved.lineFailure = line.failure;
    saved.rowsFailure = rows.failure;

    std::string lineBytes, rowBytes;
    if (line.file) {
        saved.resultsOffset = line.file->sizeBefore();
        lineBytes.reserve(save.resultLine.size() + 2);
        lineBytes.append(save.resultLine).append("\r\n");
    }
    if (rows.file) {
        saved.itemLogOffset = rows.file->sizeBefore();
        rowBytes = itemLogAppend(*rows.file, save.itemRows);
    }
    if (save.beforeWrite && (line.file || rows.file)) save.beforeWrite(saved.resultsOffset, saved.itemLogOffset);

    if (line.file) {
        try {
            line.file->append(lineBytes);
            saved.line = true;
        } catch (...) {
            saved.lineFailure = std::current_exception();
        }
    }
    if (rows.file && (saved.line || rowsAlone)) {
        try {
            rows.file->append(rowBytes);
            saved.rows = true;
        } catch (...) {
            saved.rowsFailure = std::current_exception();
        }
    }
    // Both locks are let go together, when the files close here.
    return saved;
}

}  // namespace qvox
