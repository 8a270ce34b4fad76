// The server asks the command line (q_vox_results) for what it computes
// from a class's files (the CSV, the matrix, the item statistics, the class
// at a glance), so that the browser gets the very bytes a person running the
// command gets, and the server links none of it.
#pragma once

#include <string>
#include <vector>

namespace qvox::server {

struct CommandOutput {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs program with args (no shell), standard input empty; waits for it.
// Throws std::runtime_error when it cannot be started.
CommandOutput runCommand(const std::string& program, const std::vector<std::string>& args);

}  // namespace qvox::server
