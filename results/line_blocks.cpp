/*
 * Splits a regular file into blocks that end on line ends and runs work on two blocks at a time,
 * one of them on a second thread. The outputs are emitted in file order, each with its block's
 * first line number. BlockCutter does the reading and cutting, while forEachLineBlock pairs the
 * blocks and reports lines longer than a block as problems. It returns false when the file should
 * be read the usual way instead.
 */
#include "results/line_blocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

#include "engine/file_descriptor.h"
#include "results/file_input.h"

namespace qvox::results {
namespace {

enum class Next {
    Lines,
    TooLong,
    End
};

class BlockCutter {
public:
    BlockCutter(const std::string& path, int fd, std::size_t blockBytes)
        : path_(path), fd_(fd), blockBytes_(blockBytes) {}

    // Returns one of four outcomes: a block of whole lines, the unterminated tail at end of file,
    // TooLong after dropping a line that has no end within a block, or End once nothing is left.
    Next next(std::string& block) {
        fill(blockBytes_);
        if (pending_.empty()) return Next::End;
        if (const std::size_t cut = lastLineEnd(); cut != 0) {
            block.assign(pending_, 0, cut);
            pending_.erase(0, cut);
            return Next::Lines;
        }
        if (eof_) {  // the unfinished last line
            block.swap(pending_);
            pending_.clear();
            return Next::Lines;
        }
        skipLine();
        return Next::TooLong;
    }

private:
    void fill(std::size_t want) {
        while (pending_.size() < want && !eof_) {
            const std::size_t had = pending_.size();
            // Reading at least a full chunk each time stops a shortfall of a few bytes from
            // costing one small read per shortfall.
            const std::size_t room = std::max(want - had, kReadChunkBytes);
            pending_.resize(had + room);
            const ssize_t got = ::read(fd_, pending_.data() + had, room);
            pending_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
            if (got < 0) {
                if (errno == EINTR) continue;
                throw InputError(path_, std::strerror(errno));
            }
            if (got == 0) eof_ = true;
        }
    }

    // Just past the last whole line end in pending_; 0 for none. A CR at the
    // very end counts only at the end of the file, since an LF may follow.
    std::size_t lastLineEnd() const {
        for (std::size_t at = pending_.size(); at-- > 0;) {
            const char c = pending_[at];
            if (c == '\n') return at + 1;
            // Holding back a trailing CR keeps a CR LF pair from being split across two blocks,
            // where it would be counted as two line ends.
            if (c == '\r' && (at + 1 < pending_.size() || eof_)) return at + 1;
        }
        return 0;
    }

    // Drops a line of more than a block, and its line end, reading on as
    // far as it goes.
    void skipLine() {
        for (;;) {
            const auto end = std::find_if(pending_.begin(), pending_.end(), [](char c) { return c == '\r' || c == '\n'; });
            if (end != pending_.end()) {
                const bool cr = *end == '\r';
                pending_.erase(pending_.begin(), end + 1);
                if (cr) {
                    // The LF of a CR LF pair may not have been read yet, so one more byte is
                    // fetched before it is dropped.
                    fill(1);
                    if (!pending_.empty() && pending_[0] == '\n') pending_.erase(0, 1);
                }
                return;
            }
            pending_.clear();
            if (eof_) return;
            fill(blockBytes_);
        }
    }

    const std::string& path_;
    int fd_;
    std::size_t blockBytes_;
    std::string pending_;
    bool eof_ = false;
};

}  // namespace

std::int64_t countLines(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n == 0) return 0;
    std::int64_t lines = 0;
    // Counts each LF and each CR that is not followed by LF. Example: "a\r\nb\n" scores 0 at the
    // CR and 1 at the first LF, and the final byte adds 1, for a total of 2.
    for (std::size_t i = 0; i + 1 < n; ++i) lines += (s[i] == '\n') | ((s[i] == '\r') & (s[i + 1] != '\n'));
    return lines + (s[n - 1] == '\n' || s[n - 1] == '\r');
}

bool forEachLineBlock(const std::string& path, std::size_t blockBytes, std::uint64_t minBytes, const BlockWork& work,
                      const BlockEmit& emit) {
    // With fewer than two hardware threads the pairing gains nothing, so the caller reads the file
    // itself.
    if (std::thread::hardware_concurrency() < 2) return false;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return false;  // the usual reading reports it
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) < minBytes)
        return false;

    BlockCutter cutter(path, file.get(), std::max(blockBytes, 2 * kMaxLineBytes));
    std::string first, second;
    BlockOutput firstOut, secondOut;
    auto tooLong = [&emit](std::int64_t line) {
        BlockOutput out;
        out.problems.push_back(Problem{line, std::string(kNotARecord)});
        emit(out);
    };
    // The outputs keep their memory from block to block.
    std::int64_t line = 1;
    for (;;) {
        const Next a = cutter.next(first);
        if (a == Next::End) break;
        if (a == Next::TooLong) {
            // A dropped line still counts as one line, which keeps later line numbers right.
            tooLong(line++);
            continue;
        }
        const Next b = cutter.next(second);
        // Every block except the last ends on a line end, so the second block starts
        // countLines(first) lines later.
        const std::int64_t secondLine = line + countLines(first);
        firstOut.text.clear();
        firstOut.problems.clear();
        // If there is no second block of lines, the first block is worked alone. A TooLong second
        // block is then reported at its own line.
        if (b != Next::Lines) {
            work(first, line, firstOut);
            emit(firstOut);
            line = secondLine;
            if (b == Next::End) break;
            tooLong(line++);
            continue;
        }
        secondOut.text.clear();
        secondOut.problems.clear();
        // The second block is worked on another thread while this thread works the first. The
        // first output is emitted before get, and get waits for the second block and rethrows
        // anything its work threw.
        auto other = std::async(std::launch::async, [&] { work(second, secondLine, secondOut); });
        work(first, line, firstOut);
        emit(firstOut);
        other.get();
        emit(secondOut);
        line = secondLine + countLines(second);
    }
    return true;
}

}  // namespace qvox::results
