// Standard output through one large buffer: the CSV of a million records is
// written in a few dozen system calls, not millions.
//
//   out.append(text);                       // any text
//   char* p = out.room(bound);              // or write up to bound bytes in place
//   out.commit(writeSomething(p));
//   out.flush();                            // at the end
#pragma once

#include <memory>
#include <stdexcept>
#include <string_view>

namespace qvox::cli {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Output {
public:
    explicit Output(int fd = 1);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void append(std::string_view text);
    // Free space for at least bytes bytes, flushing first if needed.
    char* room(std::size_t bytes);
    // The bytes up to end (from the last room) are written.
    void commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    // Writes everything; throws OutputError with the system's reason.
    void flush();

private:
    void writeAll(const char* p, std::size_t bytes);

    static constexpr std::size_t kFlushBytes = 1 << 20;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 2 * kFlushBytes;
    std::size_t used_ = 0;
    int fd_;
};

}  // namespace qvox::cli
