// The results file: one line per finished test, appended to a file that must
// already exist (see locked_append.h for what an append guarantees).
#pragma once

#include <chrono>
#include <string>

#include "engine/locked_append.h"

namespace qvox {

inline constexpr const char* kResultsFilePath = "q_vox_dat.txt";

// Appends record + CR LF to the file at path if an entry of that name exists
// and is not a directory, and returns whether it did. Throws EInOutError on a
// failure, leaving the file as it was before the call.
bool appendResultLine(const std::string& path, const std::string& record,
                      std::chrono::milliseconds lockWait = kResultsLockWait);

}  // namespace qvox
