#include "engine/word_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/errors.h"
#include "engine/file_descriptor.h"

namespace qvox {

namespace {

// Reads a whole regular file. Anything else (a directory, a FIFO, a device)
// counts as a file that cannot be opened: such entries could block the open
// or never end, and none of them is a word file.
std::string readRegularFile(const std::string& path) {
    // O_NONBLOCK keeps the open itself from waiting on a FIFO with no writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) throw EFOpenError(path);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFOpenError(path);

    // Read straight into a string of the file's size; a file that grows
    // meanwhile is read on to its end.
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size()) text.resize(text.size() + (1 << 16));
        const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EFOpenError(path);
        }
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    return text;
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

    std::vector<std::string> lines;
    lines.reserve(text.size() / 92 + 1);
    // The next CR and the next LF, each found with a fast scan and kept until passed.
    std::size_t nextCr = text.find('\r');
    std::size_t nextLf = text.find('\n');
    std::size_t begin = 0;
    const std::size_t n = text.size();
    while (nextCr != std::string_view::npos || nextLf != std::string_view::npos) {
        const std::size_t brk = std::min(nextCr, nextLf);
        lines.emplace_back(text.substr(begin, brk - begin));
        // CR LF is one break; a lone CR or a lone LF is one break each.
        begin = brk + ((text[brk] == '\r' && brk + 1 < n && text[brk + 1] == '\n') ? 2 : 1);
        if (nextCr < begin) nextCr = text.find('\r', begin);
        if (nextLf < begin) nextLf = text.find('\n', begin);
    }
    if (begin < n) lines.emplace_back(text.substr(begin));
    return lines;
}

void WordList::setText(std::string_view text) {
    try {
        std::vector<std::string> lines = splitLines(text);
        lines_ = std::move(lines);
    } catch (const std::bad_alloc&) {
        throw EInvalidOperation("Text exceeds memo capacity");
    } catch (const std::length_error&) {
        throw EInvalidOperation("Text exceeds memo capacity");
    }
}

void WordList::load(const std::string& path) {
    std::string text;
    try {
        text = readRegularFile(path);
    } catch (const std::bad_alloc&) {
        throw EInvalidOperation("Text exceeds memo capacity");
    } catch (const std::length_error&) {
        throw EInvalidOperation("Text exceeds memo capacity");
    }
    setText(text);
}

void WordList::shuffle(SeededRandom& random) {
    if (lines_.size() < kShuffledLines) lines_.resize(kShuffledLines);
    for (std::size_t i = 0; i < kShuffledLines; ++i) {
        const std::size_t r = random.draw(static_cast<std::uint32_t>(kShuffledLines));
        std::swap(lines_[i], lines_[r]);
    }
}

const std::string& WordList::lineAt(std::size_t position) const noexcept {
    static const std::string empty;
    return position < lines_.size() ? lines_[position] : empty;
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
