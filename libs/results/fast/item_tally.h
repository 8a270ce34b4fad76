// The figures of ItemStatistics (results/item_statistics.h) for logs read
// once from start to end, in memory that grows with the distinct items and
// response times, not with the rows: the command line's --items on a log of
// millions of answers.
//
//   ItemTally tally(leaveOutFlagged);
//   tally.add(response);                 // per row, in log order
//   tally.finish();
//   if (tally.splitTaker()) ...          // use ItemStatistics instead
//   std::string csv = itemCsv(tally.items());
//
// The test writes a test's rows in one piece, so a taker's rows follow each
// other: only the current taker is kept, and when the next begins it is
// folded into sums, per item (n, the item's scores x, the rest of the total
// y = T - x, x², y², xy) and per form (n, ΣT, ΣT², the right answers per
// position). Every sum is a whole number, so the correlations are exactly
// those of ItemStatistics, and KR-20's variance is computed exactly from
// them. A taker whose rows come back after another taker's (two copies of
// a log, tests of one second and name interleaved by hand) cannot be folded
// like that: ItemStatistics joins such rows into one taker. splitTaker()
// says so, and the figures must then come from ItemStatistics.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "results/item_log.h"
#include "results/item_statistics.h"
#include "results/fast/time_counts.h"

namespace qvox::results::fast {

class ItemTally {
public:
    explicit ItemTally(bool leaveOutFlagged) : leaveOutFlagged_(leaveOutFlagged) {}

    // Every row of a reader, in its order: a row's changedTexts tells which
    // texts may differ from the row given before it.
    void add(const ItemResponse& response);
    // Folds the last taker; call once, after the last row.
    void finish();

    // A taker's rows were not all together: these figures are not those of
    // ItemStatistics.
    bool splitTaker() const noexcept { return splitTaker_; }

    // As ItemStatistics gives them.
    std::vector<ItemSummary> items() const;
    std::vector<FormReliability> reliabilities() const;
    std::int64_t takers() const noexcept { return takers_; }
    std::int64_t leftOut() const noexcept { return leftOut_; }

private:
    static constexpr std::size_t kPositions = 120;
    struct Answer {
        std::int32_t item = 0;
        std::int16_t position = 0;
        bool yes = false;
        bool timed = false;
        double rtMs = 0;
    };
    struct ItemSums {
        std::int64_t takers = 0, yes = 0;
        // Over complete takers: the item's score x and the rest of the total y.
        std::int64_t n = 0, x = 0, y = 0, yy = 0, xy = 0;
    };
    struct FormSums {
        std::int64_t takers = 0, total = 0, totalSquares = 0;
        std::array<std::int64_t, kPositions> right{};  // per position
    };

    std::int32_t itemOf(const ItemResponse& response, int level);
    bool sameTaker(const ItemResponse& response) const;
    void foldTaker();

    bool leaveOutFlagged_;
    bool splitTaker_ = false;
    std::int64_t takers_ = 0, leftOut_ = 0;

    // Items: word and level digit as one key.
    std::unordered_map<std::string, std::int32_t> itemIndex_;
    std::vector<std::pair<int, std::string>> itemKeys_;  // (level, word)
    std::vector<ItemSums> itemSums_;
    std::string keyText_;  // reused for look-ups
    // The item last found at each (code, position): every taker of a form
    // sees the same word there, so most rows need one comparison of words
    // instead of a hash. Checked, never trusted: a log may be edited.
    struct Recent {
        std::int32_t code = -1, position = 0, item = 0;
    };
    std::array<Recent, 4096> recent_{};
    TimeCounts times_;
    std::map<std::pair<std::int32_t, std::string>, FormSums> forms_;  // (code, word list)

    // The current taker.
    bool open_ = false;
    std::int32_t code_ = 0;
    std::string wordList_, finishedUtc_, identity_;
    std::vector<Answer> answers_;
    std::array<std::int64_t, 6> yes_{};  // per level
    // Hashes of the takers already folded: a taker seen again was split.
    std::unordered_set<std::uint64_t> folded_;
};

}  // namespace qvox::results::fast
