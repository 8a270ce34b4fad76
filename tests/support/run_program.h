// Runs q_vox_results (QVOX_RESULTS_PROGRAM, defined by the test's build) as
// a user would, in a chosen working directory, and keeps what it wrote to
// standard output and standard error and its status. The command-line and
// the workbench tests both run it through here.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {

struct ProgramRun {
    int status = -1;  // the exit status, or -1 if it did not exit normally
    std::string out;
    std::string err;
};

// How a run is set up beyond its arguments.
struct RunSetup {
    std::string outFile;                 // where standard output goes, if not to a private capture file
    unsigned deadlineSeconds = 60;       // a run still going then is killed (status -1): a hang fails the test
    std::function<void()> inChild = {};  // called in the child just before the program starts
    std::string program = {};            // another copy of q_vox_results to run, if not the build's
};

// outFile: where standard output goes, if not to a private capture file.
inline ProgramRun runResults(const std::vector<std::string>& args, const std::string& workDir,
                             const RunSetup& setup);

inline ProgramRun runResults(const std::vector<std::string>& args, const std::string& workDir = ".",
                             const std::string& outFile = {}) {
    return runResults(args, workDir, RunSetup{outFile});
}

inline ProgramRun runResults(const std::vector<std::string>& args, const std::string& workDir,
                             const RunSetup& setup) {
    const std::string& outFile = setup.outFile;
    TempDir capture;
    const std::string outPath = outFile.empty() ? capture.file("out") : outFile, errPath = capture.file("err");
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | (outFile.empty() ? O_TRUNC : O_APPEND), 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        std::string program = setup.program.empty() ? std::string(QVOX_RESULTS_PROGRAM) : setup.program;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (setup.inChild) setup.inChild();
        ::alarm(setup.deadlineSeconds);  // survives the exec
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    ProgramRun run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (outFile.empty()) run.out = readBytes(outPath);
    run.err = readBytes(errPath);
    return run;
}

}  // namespace qvox::testing
