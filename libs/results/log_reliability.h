// The reliability of the scores of results files, from the item logs the
// test writes beside them: what a report on those files prints with the
// class's figures.
//
//   LogReliability r = reliabilityBeside({"class/q_vox_dat.txt"}, {.leaveOutFlagged = true});
//   for (const FormFigures& form : r.forms) ...
#pragma once

#include <string>
#include <vector>

#include "results/attempts.h"
#include "results/reliability.h"

namespace qvox::results {

struct LogReliabilityOptions {
    bool leaveOutFlagged = false;
    Attempts attempts = Attempts::All;  // each log's first, latest or every test of a name
};

struct LogReliability {
    std::vector<FormFigures> forms;  // by code, then word list
    std::vector<std::string> logs;   // the logs read
    std::vector<std::string> problems;  // "LOG: reason" for a log there but unreadable
};

// Reads q_vox_items.csv beside each results file (a file without one, or a
// database URL, adds nothing); each log once.
LogReliability reliabilityBeside(const std::vector<std::string>& resultsFiles, const LogReliabilityOptions& options);

}  // namespace qvox::results
