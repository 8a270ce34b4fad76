// Reads item logs (q_vox_items.csv): one row per answer of every test, after
// the header
//
//   finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms
//
// or the same with a last column test_id (the form with test ids, whose
// identity is the name as typed; engine/item_log.h). RFC 4180, UTF-8. A row
// is taken when it has the ten fields (or eleven under the second header: a
// row of ten there, written by an older copy or stored by an older server,
// has no test id), a code of 0 to
// 9999, a position of 1 to 120, an answer "yes" or "no", a level the test
// knows (see levelIndex) and an rt_ms that is empty or a decimal number.
// Any other row is reported as a Problem (kNotAnItemRow) and skipped; blank
// lines are skipped silently, and so is a repeated header (logs joined with
// cat). A file whose first row is not the header is not an item log:
// readItemLogFile throws InputError for it, as soon as the first bytes that
// differ from the header arrive. A UTF-8 byte-order mark before the header
// is taken. The writer never puts a line break in a field, so a quote left
// open spoils its own line only (reported), and reading goes on with the next.
//
//   ItemLogReader reader([](const ItemResponse& r) { ... }, [](const Problem& p) { ... });
//   reader.feed(bytes);  ...  reader.finish();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/item_log.h"
#include "results/csv_reader.h"
#include "results/results_reader.h"

namespace qvox::results {

inline constexpr std::string_view kNotAnItemRow = "not an item log row";
inline constexpr std::string_view kNotAnItemLog = "not an item log (its first line is not the item log's header)";

struct ItemResponse {
    std::int64_t line = 0;
    std::string finishedUtc;
    std::string identity;  // UTF-8, as every text here
    std::int32_t code = 0;
    std::string wordList;
    std::int32_t position = 0;  // 1..120 in the order the test showed the items
    std::string set;
    std::string word;
    std::string level;  // as the log writes it
    bool yes = false;
    std::optional<double> rtMs;
    std::string testId;       // empty where the log has none
    bool typedName = false;   // identity is the name as typed (the form with test ids)
    // The texts that may differ from those of the row given before it
    // (kTextFinished | ...): a reader sets only those that do, so that a
    // consumer of millions of rows need not compare them again. All are set
    // for a reader's first row and by anyone who does not know.
    unsigned changedTexts = ~0u;
};

enum ItemText : unsigned {
    kTextFinished = 1u << 0,
    kTextIdentity = 1u << 1,
    kTextWordList = 1u << 2,
    kTextSet = 1u << 3,
    kTextWord = 1u << 4,
    kTextLevel = 1u << 5,
    kTextTestId = 1u << 6,
};

// The level of an item from its text in the log: 0 for the pseudo-words
// ("pseudo", "Err" or "0"), 1..5 for the bands ("6k".."10k" or "1".."5");
// empty for any other text.
std::optional<int> levelIndex(std::string_view level);

using ResponseHandler = std::function<void(const ItemResponse& response)>;

class ItemLogReader {
public:
    ItemLogReader(ResponseHandler onResponse, ProblemHandler onProblem);

    void feed(std::string_view bytes);
    void finish();
    // False once the first row was read and was not the header.
    bool isItemLog() const noexcept { return !headerMissing_; }
    // The form its header gave the log (the first form until the header is read).
    bool withTestIds() const noexcept { return withTestIds_; }

private:
    void take(const CsvRow& row);

    ResponseHandler onResponse_;
    ProblemHandler onProblem_;
    CsvReader csv_;
    CsvRowHandler rowHandler_;
    bool headerSeen_ = false;
    bool headerMissing_ = false;
    bool withTestIds_ = false;
    ItemResponse response_;  // reused, so that its texts keep their memory from row to row
    bool gaveRow_ = false;
    // The first line is checked byte by byte as it comes, so that a file that
    // is no item log is refused at its first bytes, not after its first line.
    bool headerStartChecked_ = false;
    std::size_t headerMatched_ = 0;  // bytes of the header seen so far (quotes aside)
    std::size_t leadBytes_ = 0;      // of the file's first three, those looked at for a mark
    std::size_t markMatched_ = 0;
};

// Reads the whole file; throws InputError if it cannot be read or is not an
// item log (in which case nothing of it has been delivered).
// read: readRegularFileChunks for the window.
void readItemLogFile(const std::string& path, ItemLogReader& reader, ChunkReading read = readFileChunks);

}  // namespace qvox::results
