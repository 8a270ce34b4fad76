// Cuts a stream of bytes into numbered lines, chunk by chunk. CR LF, a lone CR
// and a lone LF each end a line (so LF CR is two line ends); a final line
// end adds no empty line. A CR LF pair split across two chunks is still one
// line end, and a line split across chunks is kept until its end arrives.
//
//   LineSplitter lines;
//   lines.feed(chunk, [](const Line& line) { ... });   // as often as bytes come
//   lines.finish([](const Line& line) { ... });        // the unfinished last line, if any
//
// Memory is bounded: a line longer than kMaxLineBytes is delivered with
// tooLong set and its text empty.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qvox::results {

inline constexpr std::size_t kMaxLineBytes = 1 << 20;

struct Line {
    std::int64_t number = 0;  // from 1
    std::string_view text;    // without its line end; valid during the callback only
    bool tooLong = false;
};

class LineSplitter {
public:
    template <class OnLine>
    void feed(std::string_view bytes, OnLine&& onLine) {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        if (p == end) return;
        if (skipLf_ && *p == '\n') ++p;
        skipLf_ = false;
        while (p != end) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = lf ? lf : end;
            const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
            if (cr) stop = cr;
            if (stop == end) {  // no line end in the rest of this chunk
                keep(p, end);
                return;
            }
            deliver(p, stop, onLine);
            p = stop + 1;
            if (*stop == '\r') {
                if (p == end) skipLf_ = true;
                else if (*p == '\n') ++p;
            }
        }
    }

    template <class OnLine>
    void finish(OnLine&& onLine) {
        if (!partial_.empty() || tooLong_) deliver(nullptr, nullptr, onLine);
        skipLf_ = false;
    }

    // Lines delivered so far.
    std::int64_t lines() const noexcept { return number_; }
    // Bytes held of an unfinished line.
    std::size_t pendingBytes() const noexcept { return partial_.size(); }

private:
    void keep(const char* begin, const char* end) {
        if (tooLong_ || begin == end) return;
        const auto size = static_cast<std::size_t>(end - begin);
        if (partial_.size() + size > kMaxLineBytes) {
            tooLong_ = true;
            std::string().swap(partial_);
            return;
        }
        partial_.append(begin, size);
    }

    template <class OnLine>
    void deliver(const char* begin, const char* end, OnLine& onLine) {
        Line line;
        line.number = ++number_;
        if (partial_.empty() && !tooLong_) {
            line.text = std::string_view(begin, static_cast<std::size_t>(end - begin));
        } else {
            keep(begin, end);
            line.tooLong = tooLong_;
            if (!tooLong_) line.text = partial_;
        }
        onLine(static_cast<const Line&>(line));
        partial_.clear();
        tooLong_ = false;
    }

    std::string partial_;
    std::int64_t number_ = 0;
    bool skipLf_ = false;
    bool tooLong_ = false;
};

}  // namespace qvox::results
