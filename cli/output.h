// Standard output through one large buffer: the CSV of a million records is
// written in a few hundred system calls, not millions.
#pragma once

#include <stdexcept>
#include <string>

namespace qvox::cli {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Output {
public:
    explicit Output(int fd = 1) : fd_(fd) { buffer_.reserve(kFlushBytes + (64 << 10)); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Append here, then call maybeFlush() at a row's end.
    std::string& buffer() noexcept { return buffer_; }
    void maybeFlush() {
        if (buffer_.size() >= kFlushBytes) flush();
    }
    // Writes everything; throws OutputError with the system's reason.
    void flush();

private:
    static constexpr std::size_t kFlushBytes = 1 << 20;
    std::string buffer_;
    int fd_;
};

}  // namespace qvox::cli
