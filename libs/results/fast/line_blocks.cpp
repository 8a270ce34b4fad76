#include "results/fast/line_blocks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "engine/file_descriptor.h"
#include "results/file_input.h"
#include "results/huge_pages.h"
#include "results/fast/ordered_blocks.h"

namespace qvox::results::fast {
namespace {

enum class Next {
    Lines,
    TooLong,
    End
};

// Cuts the file into blocks of whole lines, each read straight into a
// buffer of the caller's: only the unfinished line at a block's end is
// copied, to the start of the next block, and nothing is zeroed.
class BlockCutter {
public:
    BlockCutter(const std::string& path, int fd, std::size_t blockBytes)
        : path_(path), fd_(fd), blockBytes_(blockBytes) {}

    // buffer: blockBytes free bytes, which block then views.
    Next next(char* buffer, std::string_view& block) {
        std::size_t size = carry_.size();
        std::memcpy(buffer, carry_.data(), size);
        carry_.clear();
        size += fill(buffer + size, blockBytes_ - size);
        if (size == 0) return Next::End;
        if (const std::size_t cut = lastLineEnd(buffer, size); cut != 0) {
            carry_.assign(buffer + cut, size - cut);
            block = std::string_view(buffer, cut);
            return Next::Lines;
        }
        if (eof_) {  // the unfinished last line
            block = std::string_view(buffer, size);
            return Next::Lines;
        }
        skipLine(buffer, size);
        return Next::TooLong;
    }

private:
    // Reads until want bytes are in or the file ends; returns the count.
    std::size_t fill(char* at, std::size_t want) {
        std::size_t got = 0;
        while (got < want && !eof_) {
            const ssize_t n = ::read(fd_, at + got, want - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw InputError(path_, std::strerror(errno));
            }
            if (n == 0) eof_ = true;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

    // Just past the last whole line end of bytes; 0 for none. A CR at the
    // very end counts only at the end of the file, since an LF may follow.
    std::size_t lastLineEnd(const char* bytes, std::size_t size) const {
        for (std::size_t at = size; at-- > 0;) {
            const char c = bytes[at];
            if (c == '\n') return at + 1;
            if (c == '\r' && (at + 1 < size || eof_)) return at + 1;
        }
        return 0;
    }

    // Drops a line of more than a block, whose first size bytes buffer
    // holds (with no line end but perhaps a CR as its last byte), and its
    // line end, reading on as far as it goes; what follows the line end is
    // carried to the next block.
    void skipLine(char* buffer, std::size_t size) {
        for (;; size = fill(buffer, blockBytes_)) {
            const char* const end = buffer + size;
            const char* at = std::find_if(static_cast<const char*>(buffer), end, [](char c) { return c == '\r' || c == '\n'; });
            if (at == end) {
                if (eof_) return;
                continue;
            }
            if (*at++ == '\r') {
                if (at == end && !eof_) {
                    // The LF of this CR LF may be the next byte read.
                    char next = 0;
                    if (fill(&next, 1) == 1 && next != '\n') carry_.push_back(next);
                    return;
                }
                if (at != end && *at == '\n') ++at;
            }
            carry_.assign(at, static_cast<std::size_t>(end - at));
            return;
        }
    }

    const std::string& path_;
    int fd_;
    std::size_t blockBytes_;
    std::string carry_;
    bool eof_ = false;
};


}  // namespace

void HugeBlockFree::operator()(char* p) const noexcept {
    freeHugePages(p);
}

HugeBlock hugeBlock(std::size_t bytes) {
    if (bytes < kHugePage) {
        void* p = std::malloc(std::max<std::size_t>(bytes, 1));
        if (p == nullptr) throw std::bad_alloc();
        return HugeBlock(static_cast<char*>(p));
    }
    return HugeBlock(static_cast<char*>(hugePages(bytes)));
}

std::int64_t countLines(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n == 0) return 0;
    // Every LF ends a line, and every CR that no LF follows. The next block
    // cannot start before this count is known, so it is taken sixteen bytes
    // at a time.
    std::int64_t lines = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Each byte lane counts its line ends (a match is -1, subtracted) for up
    // to 127 rounds of two, then the lanes are summed.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    while (i + 17 <= n) {
        __m128i counts = zero;
        for (int round = 0; round < 127 && i + 17 <= n; ++round, i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(here, lf));
            counts = _mm_sub_epi8(counts, _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(here, cr)));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        lines += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    for (; i + 1 < n; ++i) lines += (s[i] == '\n') | ((s[i] == '\r') & (s[i + 1] != '\n'));
    return lines + (s[n - 1] == '\n' || s[n - 1] == '\r');
}

namespace {

struct LineBlock {
    HugeBlock buffer;
    std::string_view bytes;
    std::int64_t firstLine = 0;
    bool tooLong = false;
    BlockOutput out;
};

}  // namespace

bool forEachLineBlock(const std::string& path, std::size_t blockBytes, std::uint64_t minBytes, const BlockWork& work,
                      const BlockEmit& emit) {
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2) return false;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return false;  // the usual reading reports it
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) < minBytes)
        return false;

    // Past four workers the reading, one block at a time on one thread,
    // would keep the others waiting.
    const unsigned workers = std::min(cores, 4u);
    const std::size_t bufferBytes = std::max(blockBytes, 2 * kMaxLineBytes);
    BlockCutter cutter(path, file.get(), bufferBytes);
    std::int64_t line = 1;  // the first line of the next block
    runOrderedBlocks<LineBlock>(
        2 * workers, workers,
        [&](BlockFeed<LineBlock>& feed) {
            for (;;) {
                LineBlock& block = feed.take();
                if (!block.buffer) {
                    block.buffer = hugeBlock(bufferBytes);
                    // The CSV of a results file is two to three times its
                    // block. Room costs nothing until it is written to, but
                    // growing copies what was written into pages that must
                    // first be cleared.
                    block.out.text.reserve(4 * bufferBytes);
                }
                const Next next = cutter.next(block.buffer.get(), block.bytes);
                if (next == Next::End) return;
                block.tooLong = next == Next::TooLong;
                block.firstLine = line;
                // Counted here, in order, so that every block knows its first line.
                line += block.tooLong ? 1 : countLines(block.bytes);
                block.out.text.clear();
                block.out.problems.clear();
                feed.send();
            }
        },
        [&work](LineBlock& block) {
            if (block.tooLong) block.out.problems.push_back(Problem{block.firstLine, std::string(kNotARecord)});
            else work(block.bytes, block.firstLine, block.out);
        },
        [&emit](LineBlock& block) { emit(block.out); });
    return true;
}

}  // namespace qvox::results::fast
