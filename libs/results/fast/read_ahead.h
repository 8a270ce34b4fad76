// readFileChunks for the command line: a file of 16 MB or more is read a few
// chunks ahead on a thread of its own, so that the kernel's copy (a tenth of
// the work of --items) goes on beside the caller's work on the chunks
// before. The chunks and errors are readFileChunks's, in the same order: a
// read error comes after the chunks read before it.
//
//   readResultsFile(path, reader, fast::readFileChunksAhead);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qvox::results::fast {

inline constexpr std::uint64_t kReadAheadBytes = 16 << 20;

void readFileChunksAhead(const std::string& path, const std::function<void(std::string_view)>& onChunk);

}  // namespace qvox::results::fast
