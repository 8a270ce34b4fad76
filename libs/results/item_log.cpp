#include "results/item_log.h"

#include <array>
#include <utility>

#include "engine/bands.h"
#include "results/byte_scan.h"
#include "results/file_input.h"

namespace qvox::results {
namespace {

enum Field {
    kFinished,
    kIdentity,
    kCode,
    kWordList,
    kPosition,
    kSet,
    kWord,
    kLevel,
    kAnswer,
    kRt,
    kTestId,
    kFieldCount = kTestId,  // of the first form
    kFieldCountWithId
};

bool parseWhole(std::string_view text, std::int32_t low, std::int32_t high, std::int32_t& value) {
    if (text.empty() || text.size() > 6) return false;
    std::int32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

// Digits, optionally a point and more digits: what the log writes for a time.
std::optional<double> parseMilliseconds(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    double whole = 0, scale = 1;
    bool point = false, digits = false;
    for (const char c : text) {
        if (c == '.' && !point && digits) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        if (point) {
            scale /= 10;
            whole += (c - '0') * scale;
        } else {
            whole = whole * 10 + (c - '0');
        }
    }
    if (text.back() == '.') return std::nullopt;
    return whole;
}

bool isBlankRow(const CsvRow& row) {
    return row.fields.size() == 1 && row.fields[0].empty();
}

constexpr std::string_view kFirstName = kItemLogHeader.substr(0, kItemLogHeader.find(','));

// 0 for a row that is no header, else its number of fields.
std::size_t headerFields(const CsvRow& row) {
    static const std::array<std::string_view, kFieldCountWithId> kNames = [] {
        std::array<std::string_view, kFieldCountWithId> names;
        std::string_view rest = kItemLogHeaderWithTestId;
        for (std::string_view& name : names) {
            const std::size_t comma = rest.find(',');
            name = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        return names;
    }();
    if (row.malformed || (row.fields.size() != kFieldCount && row.fields.size() != kFieldCountWithId)) return 0;
    for (std::size_t i = 0; i < row.fields.size(); ++i)
        if (row.fields[i] != kNames[i]) return 0;
    return row.fields.size();
}

}  // namespace

std::optional<int> levelIndex(std::string_view level) {
    // The band's name, or its digit as the word file has it; the oldest logs
    // wrote "Err" for a pseudo-word.
    // Asked once for every row of a log: decided by length first.
    static_assert(kLevels == 6);
    switch (level.size()) {
    case 1:
        if (level[0] >= '0' && level[0] <= '5') return level[0] - '0';
        break;
    case 2:  // "6k".."9k"
        if (level[1] == 'k' && level[0] >= '6' && level[0] <= '9') return level[0] - '5';
        break;
    case 3:
        if (level == "10k") return 5;
        if (level == "Err") return 0;
        break;
    case 6:
        if (level == "pseudo") return 0;
        break;
    default: break;
    }
    return std::nullopt;
}

ItemLogReader::ItemLogReader(ResponseHandler onResponse, ProblemHandler onProblem)
    : onResponse_(std::move(onResponse)),
      onProblem_(std::move(onProblem)),
      csv_(false),
      rowHandler_([this](const CsvRow& row) { take(row); }) {}

void ItemLogReader::feed(std::string_view bytes) {
    if (headerMissing_) return;
    if (!headerStartChecked_) {
        static constexpr std::string_view kMark = "\xEF\xBB\xBF";
        std::size_t markEnd = 0;  // the bytes of this chunk that belong to a mark
        for (std::size_t i = 0; i < bytes.size() && !headerStartChecked_; ++i) {
            const char c = bytes[i];
            if (leadBytes_ < kMark.size()) {  // a mark counts only as the file's first bytes
                if (c == kMark[leadBytes_] && markMatched_ == leadBytes_) {
                    ++leadBytes_;
                    ++markMatched_;
                    markEnd = i + 1;
                    continue;
                }
                if (markMatched_ > 0) headerMissing_ = true;  // half a mark
                leadBytes_ = kMark.size();
                if (headerMissing_) return;
            }
            if (headerMatched_ == 0 && (c == '\r' || c == '\n')) continue;  // blank lines before it
            if (c == '"') continue;                                           // a spreadsheet may quote the names
            // The first form's header is the start of the second's.
            const bool lineEnd = c == '\r' || c == '\n';
            if (headerMatched_ == kItemLogHeaderWithTestId.size() ||
                (headerMatched_ == kItemLogHeader.size() && lineEnd)) {
                headerStartChecked_ = lineEnd;
                headerMissing_ = !headerStartChecked_;
            } else if (c != kItemLogHeaderWithTestId[headerMatched_]) {
                headerMissing_ = true;
            } else {
                ++headerMatched_;
                continue;
            }
            if (headerMissing_) return;
        }
        bytes.remove_prefix(markEnd);
    }
    csv_.feed(bytes, rowHandler_);
}

void ItemLogReader::finish() {
    if (!headerMissing_) csv_.finish(rowHandler_);
}

void ItemLogReader::take(const CsvRow& row) {
    if (headerMissing_) return;
    if (!headerSeen_) {
        if (isBlankRow(row)) return;
        const std::size_t fields = headerFields(row);
        headerSeen_ = fields != 0;
        headerMissing_ = !headerSeen_;
        withTestIds_ = fields == kFieldCountWithId;
        return;
    }
    // A header again (logs joined by hand) begins with the first column's name.
    if (isBlankRow(row) || (!row.fields.empty() && row.fields[0].size() == kFirstName.size() && headerFields(row)))
        return;
    ItemResponse& r = response_;
    r.line = row.line;
    const auto& f = row.fields;
    // Each field is parsed once: a log has millions of rows.
    std::optional<double> rt;
    const bool width = f.size() == kFieldCount || (withTestIds_ && f.size() == kFieldCountWithId);
    const bool valid = !row.malformed && width && parseWhole(f[kCode], 0, 9999, r.code) &&
                       parseWhole(f[kPosition], 1, 120, r.position) && levelIndex(f[kLevel]) &&
                       (f[kAnswer] == "yes" || f[kAnswer] == "no") &&
                       (f[kRt].empty() || (rt = parseMilliseconds(f[kRt])));
    if (!valid) {
        onProblem_(Problem{row.line, std::string(kNotAnItemRow)});
        return;
    }
    // A test's rows repeat its time, name and word list: those are copied
    // only when they change.
    unsigned changed = kTextWord;
    const auto keep = [&changed](std::string& text, std::string_view field, unsigned bit) {
        if (sameBytes(text, field)) return;
        text.assign(field);
        changed |= bit;
    };
    keep(r.finishedUtc, f[kFinished], kTextFinished);
    keep(r.identity, f[kIdentity], kTextIdentity);
    keep(r.wordList, f[kWordList], kTextWordList);
    keep(r.set, f[kSet], kTextSet);
    r.word.assign(f[kWord]);
    keep(r.level, f[kLevel], kTextLevel);
    r.yes = f[kAnswer] == "yes";
    r.rtMs = rt;
    keep(r.testId, f.size() > kTestId ? f[kTestId] : std::string_view(), kTextTestId);
    r.typedName = f.size() == kFieldCountWithId;
    r.changedTexts = gaveRow_ ? changed : ~0u;
    gaveRow_ = true;
    onResponse_(r);
}

void readItemLogFile(const std::string& path, ItemLogReader& reader, ChunkReading read) {
    read(path, [&reader, &path](std::string_view chunk) {
        reader.feed(chunk);
        if (!reader.isItemLog()) throw InputError(path, std::string(kNotAnItemLog));
    });
    reader.finish();
    if (!reader.isItemLog()) throw InputError(path, std::string(kNotAnItemLog));
}

}  // namespace qvox::results
