// Reads a file in large chunks, read-only: the results tools never write to a
// file they read. Regular files, pipes and process substitutions all work.
//
//   readFileChunks("q_vox_dat.txt", [](std::string_view chunk) { ... });
//
// Throws InputError, whose reason is the system's ("No such file or
// directory", "Is a directory", ...), if the file cannot be opened or read.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/file_descriptor.h"

namespace qvox::results {

// Small enough that a chunk is still in the processor's cache when it is
// parsed after the read that copied it (a quarter of a megabyte made the
// large files' --csv and --items a tenth faster than a whole one).
inline constexpr std::size_t kReadChunkBytes = 1 << 18;

class InputError : public std::runtime_error {
public:
    InputError(std::string path, std::string reason);
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

void readFileChunks(const std::string& path, const std::function<void(std::string_view)>& onChunk);

// The same for a window, which must never wait on a file: only a regular
// file is read (anything else is refused as "not a regular file" before it
// is opened, and again after, should it have been swapped in between), and
// the open never blocks.
void readRegularFileChunks(const std::string& path, const std::function<void(std::string_view)>& onChunk);

inline constexpr const char* kNotRegular = "not a regular file";

// How a reader of whole files gets their chunks: one of the two above, or
// another way of reading with their errors (the command line reads large
// files a few chunks ahead, results/fast/read_ahead.h).
using ChunkReading = void (*)(const std::string& path, const std::function<void(std::string_view)>& onChunk);

// The parts of readFileChunks, for another way of reading: the file opened
// (InputError as readFileChunks throws it), one chunk of at most
// kReadChunkBytes read into buffer (0 at the end), and every chunk from
// where fd stands.
FileDescriptor openInputFile(const std::string& path, bool regularOnly);
std::size_t readChunk(int fd, const std::string& path, char* buffer);
void readChunksOf(int fd, const std::string& path, const std::function<void(std::string_view)>& onChunk);

}  // namespace qvox::results
