#include "engine/word_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/errors.h"
#include "engine/file_descriptor.h"

namespace qvox {

namespace {

[[noreturn]] void overCapacity() {
    throw EInvalidOperation("Text exceeds memo capacity");
}

// Reads a regular file of at most the capacity. A file over it is read only
// up to the capacity and a few bytes more, which tell it is over without
// reading it all. Anything else (a directory, a FIFO, a device) counts as a
// file that cannot be opened: such entries could block the open or never
// end, and none of them is a word file.
std::string readRegularFile(const std::string& path) {
    // O_NONBLOCK keeps the open itself from waiting on a FIFO with no writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) throw EFOpenError(path);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFOpenError(path);

    auto readSome = [&](char* into, std::size_t count) {
        for (;;) {
            const ssize_t got = ::read(file.get(), into, count);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw EFOpenError(path);
        }
    };

    // Sized by the file, with the one byte that shows its end. A /proc file
    // reports size 0 and some take only reads of whole entries, and a file
    // may grow while it is read: those read on in whole blocks.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    const auto size = static_cast<std::size_t>(info.st_size);
    std::string text(size == 0 ? kBlock : std::min(size + 1, kWordListCapacity), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            if (filled == kWordListCapacity) {
                char probe[8];
                if (readSome(probe, sizeof probe) > 0) overCapacity();
                break;
            }
            text.resize(std::min(kWordListCapacity, std::max(kBlock, text.size() * 2)));
        }
        const std::size_t got = readSome(text.data() + filled, text.size() - filled);
        if (got == 0) break;
        filled += got;
    }
    text.resize(filled);
    return text;
}

// Calls onLine(begin, length) for each line of text, in order.
template <class OnLine>
void cutLines(std::string_view text, OnLine&& onLine) {
    // The next CR and the next LF, each found with a fast scan and kept until passed.
    std::size_t nextCr = text.find('\r');
    std::size_t nextLf = text.find('\n');
    std::size_t begin = 0;
    const std::size_t n = text.size();
    while (nextCr != std::string_view::npos || nextLf != std::string_view::npos) {
        const std::size_t brk = std::min(nextCr, nextLf);
        onLine(begin, brk - begin);
        // CR LF is one break; a lone CR or a lone LF is one break each.
        begin = brk + ((text[brk] == '\r' && brk + 1 < n && text[brk + 1] == '\n') ? 2 : 1);
        if (nextCr < begin) nextCr = text.find('\r', begin);
        if (nextLf < begin) nextLf = text.find('\n', begin);
    }
    if (begin < n) onLine(begin, n - begin);
}

std::string_view beforeNul(std::string_view text) {
    const std::size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
    text = beforeNul(text);
    std::vector<std::string> lines;
    cutLines(text, [&](std::size_t begin, std::size_t length) { lines.emplace_back(text.substr(begin, length)); });
    return lines;
}

void WordList::assign(std::string text) {
    if (text.size() > kWordListCapacity) overCapacity();
    text.resize(beforeNul(text).size());
    // Counted first, so that a text of many short lines takes no more than
    // its own size plus one entry per line.
    std::size_t count = 0;
    cutLines(text, [&](std::size_t, std::size_t) { ++count; });
    std::vector<Line> lines;
    lines.reserve(count);
    cutLines(text, [&](std::size_t begin, std::size_t length) {
        lines.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(length)});
    });
    text_ = std::make_shared<const std::string>(std::move(text));
    lines_ = std::move(lines);
}

void WordList::setText(std::string_view text) {
    try {
        assign(std::string(text));
    } catch (const std::bad_alloc&) {
        overCapacity();
    } catch (const std::length_error&) {
        overCapacity();
    }
}

void WordList::load(const std::string& path) {
    try {
        assign(readRegularFile(path));
    } catch (const std::bad_alloc&) {
        overCapacity();
    } catch (const std::length_error&) {
        overCapacity();
    }
}

void WordList::shuffle(SeededRandom& random) {
    if (lines_.size() < kShuffledLines) throw ProgrammingError("shuffle: fewer lines than a test needs");
    for (std::size_t i = 0; i < kShuffledLines; ++i) {
        const std::size_t r = random.draw(static_cast<std::uint32_t>(kShuffledLines));
        std::swap(lines_[i], lines_[r]);
    }
}

std::string_view WordList::lineAt(std::size_t position) const noexcept {
    if (position >= lines_.size()) return {};
    const Line line = lines_[position];
    return std::string_view(*text_).substr(line.offset, line.length);
}

std::vector<std::string> WordList::lines() const {
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) out.emplace_back(lineAt(i));
    return out;
}

std::array<std::string, kItemsPerLine> itemFields(std::string_view line) {
    std::array<std::string, kItemsPerLine> fields;
    for (std::size_t k = 0; k < kItemsPerLine; ++k) {
        const std::size_t start = k * kItemWidth;
        if (start < line.size()) fields[k] = std::string(line.substr(start, kItemWidth));
    }
    return fields;
}

std::string levelText(std::string_view item) {
    return std::string(item.substr(0, 1));
}

std::string wordText(std::string_view item) {
    const std::size_t blank = item.find(' ');
    // A blank at index 2 or later (position 3 or later) ends a word of at least one character.
    if (blank == std::string_view::npos || blank < 2) return {};
    return std::string(item.substr(1, blank - 1));
}

}  // namespace qvox
