// The server asks the command line (q_vox_results) for what it computes
// from a class's files (the CSV, the matrix, the item statistics, the class
// at a glance), so that the browser gets the very bytes a person running the
// command gets, and the server links none of it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "server/request.h"

namespace qvox::server {

struct CommandOutput {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs program with args (no shell), standard input empty; waits for it.
// Throws std::runtime_error when it cannot be started.
CommandOutput runCommand(const std::string& program, const std::vector<std::string>& args);

// The standard output of program as a download, read while it is sent: a
// large class's CSV is never held whole. Exit code 0 ends the body, and so
// does one of `withOutput` once the program has written something (lines
// that are not records were reported and skipped); any other, or a signal,
// throws from next() with what the program said on standard error, so that
// a cut-off output is never passed on as the whole. Destroying the stream
// before the end stops the program.
class CommandStream : public BodySource {
public:
    // Throws std::runtime_error when program cannot be started.
    CommandStream(const std::string& program, const std::vector<std::string>& args, std::vector<int> withOutput);
    ~CommandStream() override;
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    bool next(std::string& piece) override;

private:
    // Reads standard error as it comes, so that the program never waits on it.
    void drainErrors();
    void finish();

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string errors_;  // the start of standard error, for the log
    std::vector<int> withOutput_;
    std::size_t produced_ = 0;
    std::string name_;
};

}  // namespace qvox::server
