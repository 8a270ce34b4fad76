// Reads a file in blocks of whole lines and works on them on several threads
// at once (up to four, as the machine has cores), for outputs that take
// longer to make than to read (the CSV of a million records). Each block is
// worked into its own output; the outputs are emitted one at a time in the
// file's order, so the result is what one thread reading the file from the
// start would give.
//
//   forEachLineBlock(path, 4 << 20, 16 << 20,
//       [](std::string_view bytes, std::int64_t firstLine, BlockOutput& out) { ... },   // any thread
//       [](BlockOutput& out) { ... });                           // in order, on this thread
//
// A block ends just after a line end and starts at the start of a line (a
// CR LF is never cut in two); firstLine is the number of its first line,
// counted as LineSplitter counts them (CR, LF and CR LF each end a line).
// Only the last block may end without a line end. A line longer than a
// block is longer than any line a reader takes (kMaxLineBytes): it is
// skipped and reported as kNotARecord without being held, so that memory
// stays flat. The work should feed a block to its reader in pieces of
// kReadChunkBytes, as readFileChunks would. Throws InputError as
// readFileChunks does. The threads are those of runOrderedBlocks
// (results/fast/ordered_blocks.h): one reads and cuts the blocks, up to four
// work on them, and this thread emits them; an exception comes out as it
// would from one thread, after the blocks before it were emitted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "results/results_reader.h"

namespace qvox::results::fast {

// Memory for a block or its text, in huge pages where the system gives
// them: a block's megabytes would otherwise cost a page fault every 4 kB,
// which came to a fifth of the time of a large file's --csv.
struct HugeBlockFree {
    void operator()(char* p) const noexcept;
};
using HugeBlock = std::unique_ptr<char[], HugeBlockFree>;
HugeBlock hugeBlock(std::size_t bytes);

// Text written in place, as rows are: room(bound) gives bound free bytes,
// commit(end) keeps those written, and nothing is zeroed first.
class TextBuffer {
public:
    char* room(std::size_t bytes) {
        if (size_ + bytes > capacity_) {
            capacity_ = std::max(2 * capacity_, size_ + bytes);
            HugeBlock grown = hugeBlock(capacity_);
            if (size_) std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
        }
        return data_.get() + size_;
    }
    void commit(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    std::string_view view() const noexcept { return {data_.get(), size_}; }
    void clear() noexcept { size_ = 0; }
    // Room for bytes in all, so that the first block does not grow it step by step.
    void reserve(std::size_t bytes) {
        if (bytes > capacity_) room(bytes - size_);
    }

private:
    HugeBlock data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct BlockOutput {
    TextBuffer text;
    std::vector<Problem> problems;  // with their lines in the file
};

// Blocks of this size, for files of at least kBlockFileBytes: below it the
// threads' start costs more than they bring.
inline constexpr std::size_t kBlockBytes = 2 << 20;
inline constexpr std::uint64_t kBlockFileBytes = 16 << 20;

using BlockWork = std::function<void(std::string_view bytes, std::int64_t firstLine, BlockOutput& out)>;
using BlockEmit = std::function<void(BlockOutput& out)>;

// The number of lines that bytes holds, which start at a line start and end
// with a whole line end (a CR at its end is not followed by an LF).
std::int64_t countLines(std::string_view bytes);

// False, having read nothing, for a file that is not a regular file of at
// least minBytes (a pipe, a small class): the caller reads it as usual then.
bool forEachLineBlock(const std::string& path, std::size_t blockBytes, std::uint64_t minBytes, const BlockWork& work,
                      const BlockEmit& emit);

}  // namespace qvox::results::fast
