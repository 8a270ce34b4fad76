/*
 * Writes the whole buffer, looping over short writes and retrying on EINTR; any other error throws
 * OutputError.
 */
#include "cli/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qvox::cli {

void Output::flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, p, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            // Cleared before the throw, so a later flush cannot write the same bytes again.
            buffer_.clear();
            throw OutputError(std::strerror(err));
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    buffer_.clear();
}

}  // namespace qvox::cli
