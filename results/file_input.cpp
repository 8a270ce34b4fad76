/*
 * Reads a file and hands its bytes to a callback in chunks of kReadChunkBytes. Any failure throws
 * InputError, which carries the path and either a system message or a fixed reason. Both public
 * entry points share readChunks. The regular-only one refuses directories, devices, pipes and
 * other entries that are not regular files before any byte is read.
 */
#include "results/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/file_descriptor.h"

namespace qvox::results {

InputError::InputError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

namespace {

void readChunks(const std::string& path, bool regularOnly, const std::function<void(std::string_view)>& onChunk) {
    // Checking with stat before open means a special file is never opened at all. O_NONBLOCK and
    // the fstat check below cover an entry that is replaced between the two calls.
    if (regularOnly) {
        struct stat entry {};
        if (::stat(path.c_str(), &entry) != 0) throw InputError(path, std::strerror(errno));
        if (S_ISDIR(entry.st_mode)) throw InputError(path, std::strerror(EISDIR));
        if (!S_ISREG(entry.st_mode)) throw InputError(path, kNotRegular);
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0)));
    if (file.get() < 0) throw InputError(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw InputError(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw InputError(path, std::strerror(EISDIR));
    if (regularOnly && !S_ISREG(info.st_mode)) throw InputError(path, kNotRegular);

    // Not zeroed: a small file should not pay for touching the whole buffer.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunkBytes);
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.get(), kReadChunkBytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw InputError(path, std::strerror(errno));
        }
        if (got == 0) return;
        // The view points into a buffer that the next read overwrites, so it stays valid only
        // while this call runs.
        onChunk(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
    }
}

}  // namespace

void readFileChunks(const std::string& path, const std::function<void(std::string_view)>& onChunk) {
    readChunks(path, false, onChunk);
}

void readRegularFileChunks(const std::string& path, const std::function<void(std::string_view)>& onChunk) {
    readChunks(path, true, onChunk);
}

}  // namespace qvox::results
