/*
 * Hands a file's chunks to onChunk in file order. A regular file of at least kReadAheadBytes, on a
 * machine reporting two or more hardware threads, is read on a filler thread up to kChunksAhead
 * chunks ahead while this thread runs onChunk; otherwise readChunksOf reads it on this thread.
 */
#include "results/fast/read_ahead.h"

#include <sys/stat.h>

#include <memory>
#include <thread>

#include "results/file_input.h"
#include "results/fast/ordered_blocks.h"

namespace qvox::results::fast {
namespace {

// Bounds the memory to this many buffers of kReadChunkBytes.
constexpr std::size_t kChunksAhead = 4;

struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
};

}  // namespace

void readFileChunksAhead(const std::string& path, const std::function<void(std::string_view)>& onChunk) {
    const FileDescriptor file = openInputFile(path, false);
    struct stat info {};
    const bool large = ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
                       static_cast<std::uint64_t>(info.st_size) >= kReadAheadBytes;
    if (!large || std::thread::hardware_concurrency() < 2) return readChunksOf(file.get(), path, onChunk);
    runOrderedBlocks<Chunk>(
        kChunksAhead,
        [&](BlockFeed<Chunk>& feed) {
            for (;;) {
                Chunk& chunk = feed.take();
                // Each slot's buffer is made once and reused whenever that slot comes round again.
                if (!chunk.bytes) chunk.bytes = std::make_unique_for_overwrite<char[]>(kReadChunkBytes);
                chunk.size = readChunk(file.get(), path, chunk.bytes.get());
                // A zero-byte read ends the filling unsent; the held slot returns free, so onChunk
                // never sees an empty chunk.
                if (chunk.size == 0) return;
                feed.send();
            }
        },
        [&onChunk](Chunk& chunk) { onChunk(std::string_view(chunk.bytes.get(), chunk.size)); });
}

}  // namespace qvox::results::fast
