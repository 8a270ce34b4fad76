#include "cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qvox::cli {

Output::Output(int fd) : buffer_(std::make_unique_for_overwrite<char[]>(2 * kFlushBytes)), fd_(fd) {}

char* Output::room(std::size_t bytes) {
    if (used_ + bytes > capacity_ || used_ >= kFlushBytes) flush();
    if (bytes > capacity_) {
        // A row larger than the buffer: only a huge identity does this.
        buffer_ = std::make_unique_for_overwrite<char[]>(bytes);
        capacity_ = bytes;
    }
    return buffer_.get() + used_;
}

void Output::append(std::string_view text) {
    // A block of a large file's rows goes out as it lies, after what was
    // waiting: copying it first would cost as much as writing it.
    if (text.size() >= kFlushBytes / 4) {
        flush();
        writeAll(text.data(), text.size());
        return;
    }
    while (!text.empty()) {
        const std::size_t part = std::min(text.size(), kFlushBytes);
        std::memcpy(room(part), text.data(), part);
        used_ += part;
        text.remove_prefix(part);
    }
}

void Output::flush() {
    const std::size_t used = used_;
    used_ = 0;
    writeAll(buffer_.get(), used);
}

void Output::writeAll(const char* p, std::size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd_, p, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw OutputError(std::strerror(errno));
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace qvox::cli
