/*
 * Opens input files read-only and reads them in chunks of kReadChunkBytes, turning every system
 * failure into an InputError that carries the path and the system's reason. openInputFile opens
 * and checks the file, readChunk does one read, and readChunksOf calls onChunk for each chunk
 * until a read returns 0. The two public readers differ only in the regularOnly flag.
 */
#include "results/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace qvox::results {

InputError::InputError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

FileDescriptor openInputFile(const std::string& path, bool regularOnly) {
    // A stat before the open refuses a non-regular path without opening it.
    if (regularOnly) {
        struct stat entry {};
        if (::stat(path.c_str(), &entry) != 0) throw InputError(path, std::strerror(errno));
        if (S_ISDIR(entry.st_mode)) throw InputError(path, std::strerror(EISDIR));
        if (!S_ISREG(entry.st_mode)) throw InputError(path, kNotRegular);
    }
    // O_NONBLOCK only where regular files are wanted, so the open cannot wait on a FIFO that
    // replaced the file after the stat.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0)));
    if (file.get() < 0) throw InputError(path, std::strerror(errno));
    // fstat checks the file actually opened, catching a path swapped between stat and open; a
    // read-only open of a directory succeeds, so it is refused here in both modes.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw InputError(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw InputError(path, std::strerror(EISDIR));
    if (regularOnly && !S_ISREG(info.st_mode)) throw InputError(path, kNotRegular);
    return file;
}

std::size_t readChunk(int fd, const std::string& path, char* buffer) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, kReadChunkBytes);
        if (got >= 0) return static_cast<std::size_t>(got);
        // An interrupted read is retried; any other error throws.
        if (errno != EINTR) throw InputError(path, std::strerror(errno));
    }
}

void readChunksOf(int fd, const std::string& path, const std::function<void(std::string_view)>& onChunk) {
    // Not zeroed: a small file should not pay for touching the whole buffer.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunkBytes);
    while (const std::size_t got = readChunk(fd, path, buffer.get())) onChunk(std::string_view(buffer.get(), got));
}

void readFileChunks(const std::string& path, const std::function<void(std::string_view)>& onChunk) {
    const FileDescriptor file = openInputFile(path, false);
    readChunksOf(file.get(), path, onChunk);
}

void readRegularFileChunks(const std::string& path, const std::function<void(std::string_view)>& onChunk) {
    const FileDescriptor file = openInputFile(path, true);
    readChunksOf(file.get(), path, onChunk);
}

}  // namespace qvox::results
