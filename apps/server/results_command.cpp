/*
 * Runs an outside program with stdin from /dev/null and its standard output and error on pipes.
 * runCommand waits for it and collects both outputs in memory. CommandStream starts it in its
 * constructor and hands out its output piece by piece through next; the call that sees the end
 * reaps the program and throws unless the output counts as complete. A stream dropped before that
 * kills and reaps the program.
 */
#include "server/results_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qvox::server {
namespace {

// What a piece of a streamed output may hold: large enough that a fast
// program is read in few steps, small enough that memory stays flat.
constexpr std::size_t kPieceBytes = 256 * 1024;
// Standard error kept for the log; a program that reports a million bad
// lines says enough in the first of them.
constexpr std::size_t kErrorBytes = 16 * 1024;

struct Spawned {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

Spawned spawn(const std::string& program, const std::vector<std::string>& args) {
    int out[2], err[2];
    // Both pipes close on exec, so the child keeps only the copies dup2 makes as its descriptors 1
    // and 2.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    // A larger pipe lets the program write on while a piece is sent.
    ::fcntl(out[0], F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The program is taken as a path, not looked up on PATH. posix_spawn returns its error number
    // instead of setting errno, which is why strerror is given spawned below.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write ends are closed next whether or not spawning worked; while they stay
    // open, reads would never see end of file after the program exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error(program + ": " + std::strerror(spawned));
    }
    return {pid, out[0], err[0]};
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Waits again when a signal interrupts; a program ended by a signal gives -1, which no exit
    // code can be.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CommandOutput runCommand(const std::string& program, const std::vector<std::string>& args) {
    const Spawned child = spawn(program, args);
    CommandOutput result;
    // Both pipes at once, so that neither fills while the other is read.
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[65536];
    // A pipe counts as done on end of file or on a read error other than EINTR; the loop ends once
    // both are done, and only then is the program reaped.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    result.exitCode = waitFor(child.pid);
    return result;
}

CommandStream::CommandStream(const std::string& program, const std::vector<std::string>& args,
                             std::vector<int> withOutput)
    : withOutput_(std::move(withOutput)), name_(program) {
    // The name used in messages keeps only the arguments starting with "--", so program
    // "/usr/bin/x" with {"--csv", "out"} is reported as "/usr/bin/x --csv".
    for (const std::string& arg : args)
        if (arg.rfind("--", 0) == 0) name_ += " " + arg;
    const Spawned child = spawn(program, args);
    pid_ = child.pid;
    out_ = child.out;
    // Standard error is then made non-blocking, so reading it during the stream never holds up the
    // output.
    err_ = child.err;
    ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) | O_NONBLOCK);
}

CommandStream::~CommandStream() {
    if (pid_ > 0) {
        // The download was given up (the browser went away): the program
        // has nobody to compute for.
        ::kill(pid_, SIGKILL);
        waitFor(pid_);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
}

void CommandStream::drainErrors() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(err_, buffer, sizeof buffer);
        if (n > 0) {
            // Bytes beyond kErrorBytes are read and dropped, so a chatty program does not fill its
            // error pipe and stall, while only the first 16 KB are kept.
            errors_.append(buffer, static_cast<std::size_t>(std::min<std::size_t>(
                                       static_cast<std::size_t>(n), kErrorBytes - std::min(kErrorBytes, errors_.size()))));
            if (static_cast<std::size_t>(n) < sizeof buffer) return;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            ::close(err_);
            err_ = -1;
            return;
        }
    }
}

bool CommandStream::next(std::string& piece) {
    if (out_ < 0) return false;
    const std::size_t start = piece.size();
    piece.resize(start + kPieceBytes);
    std::size_t have = start;
    bool ended = false;
    // Loops until at least one byte is added or the output ends, so a true return always brings
    // new bytes.
    while (have == start && !ended) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(fds, err_ >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(name_ + ": poll: " + std::strerror(errno));
        }
        if (err_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) drainErrors();
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // What is there now, and more while the pipe has it, up to a piece.
        while (have < piece.size()) {
            const ssize_t n = ::read(out_, piece.data() + have, piece.size() - have);
            if (n > 0) {
                have += static_cast<std::size_t>(n);
                pollfd again{out_, POLLIN, 0};
                // Keeps reading without waiting while the pipe still has data, so a fast program
                // fills a piece in few steps.
                if (::poll(&again, 1, 0) <= 0 || !(again.revents & POLLIN)) break;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n == 0) {
                ended = true;
                break;
            } else {
                piece.resize(start);
                throw std::runtime_error(name_ + ": read: " + std::strerror(errno));
            }
        }
    }
    piece.resize(have);
    produced_ += have - start;
    if (!ended) return true;
    // At the end of the output the program is reaped before false is returned; finish may throw,
    // so a failed program is never taken for a complete body.
    finish();
    return false;
}

void CommandStream::finish() {
    ::close(out_);
    out_ = -1;
    // Blocking again, so the loop reads standard error to its end, which the program may still
    // write after closing its output.
    if (err_ >= 0) ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) & ~O_NONBLOCK);
    while (err_ >= 0) drainErrors();
    const int code = waitFor(pid_);
    pid_ = -1;
    // Exit 0 is complete; a code listed in withOutput counts only after some output. With {2},
    // exit 2 after writing bytes passes, but exit 2 with none throws, with the kept standard error
    // in the message.
    const bool complete =
        code == 0 || (produced_ > 0 && std::find(withOutput_.begin(), withOutput_.end(), code) != withOutput_.end());
    if (!complete)
        throw std::runtime_error(name_ + (code < 0 ? " was stopped by a signal" : " failed with exit code " +
                                                                                          std::to_string(code)) +
                                 (errors_.empty() ? std::string() : ": " + errors_));
}

}  // namespace qvox::server
