// The reliability of the scores the tools report, per test form (a code
// with a word list), from the item logs: what KR-20 of the number right
// does not tell.
//
//   ReliabilityTally tally({.firstAttemptsOnly = true});
//   for each log: tally.add(row) for each row, then tally.endOfFile();
//   std::string csv = reliabilityCsv(tally.forms());
//
// Over the complete tests of a form (all 120 positions answered once):
//
// - Split half, for h, h - f, cfg, delta_m, isdt and correct_av: the score
//   on the odd sets (1, 3, .. 19) and on the even sets (2, 4, .. 20), each
//   half 50 real words (10 a band) and 10 pseudo-words scored as the whole
//   test is (h = hits / 50, f = false alarms / 10); r is Pearson's over the
//   tests where both halves have the score, and the Spearman-Brown estimate
//   of the whole test's reliability is 2r / (1 + r) (Spearman 1910; Brown
//   1910). Sets, not single items, are split, since a set shows one item of
//   each level.
// - KR-20 of all 120 items, of the 100 real words alone and of the 20
//   pseudo-words alone (each item right or wrong), as ItemStatistics
//   computes it, with Feldt's interval for all 120.
// - Per item of the form: the share right and the corrected item-total
//   correlation within the form (the pooled figures of --items mix forms on
//   which a word stands among other words).
// - Per pseudo-word of the form: its false-alarm rate and the correlation
//   of its yes with f over the form's other pseudo-words.
//
// Figures need kMinReliabilityTakers complete tests of the form; below
// that only n is given. Tests are told apart as ItemStatistics tells them
// (time, identity, code, word list and test id); with firstAttemptsOnly a
// test whose name (trimmed, ASCII letters folded) came before in the same
// log is left out, with leaveOutFlagged a test whose yes counts carry a
// scoring flag.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "results/attempts.h"
#include "results/item_log.h"

namespace qvox::results {

struct ReliabilityOptions {
    bool firstAttemptsOnly = false;
    bool leaveOutFlagged = false;
};

// The scores the split half is given for, by their CSV names.
inline constexpr std::string_view kSplitHalfScores[] = {"h", "h_minus_f", "cfg", "delta_m", "isdt", "correct_av"};
inline constexpr std::size_t kSplitHalfScoreCount = std::size(kSplitHalfScores);

struct SplitHalf {
    std::int64_t n = 0;  // tests with the score on both halves
    std::optional<double> r;
    std::optional<double> spearmanBrown;
};

struct KuderRichardson {
    std::int64_t items = 0;
    std::optional<double> kr20;
};

struct FormItem {
    std::int32_t position = 0;  // 1..120
    std::string word;
    std::string level;  // the band, as --items names it
    std::optional<double> shareRight;
    std::optional<double> itemTotal;  // corrected item-total r within the form
    // Pseudo-words only: the share answered yes, and r of that yes with f
    // over the other pseudo-words.
    std::optional<double> falseAlarmRate;
    std::optional<double> withF;
};

struct FormFigures {
    std::int32_t code = 0;
    std::string wordList;
    std::int64_t takers = 0;  // complete tests counted
    bool enough = false;      // at least kMinReliabilityTakers
    KuderRichardson all, realWords, pseudoWords;
    std::optional<double> allLow, allHigh;  // Feldt's 95 % interval of all's KR-20
    std::array<SplitHalf, kSplitHalfScoreCount> splitHalf;
    std::vector<FormItem> items;  // by position
};

class ReliabilityTally {
public:
    explicit ReliabilityTally(ReliabilityOptions options = {}) : options_(options) {}
    void add(const ItemResponse& response);
    // The rows of one log are in: first attempts are counted per log.
    void endOfFile();
    // By code, then word list.
    std::vector<FormFigures> forms() const;
    std::int64_t retakesLeftOut() const noexcept { return retakesLeftOut_; }

private:
    struct Form {
        std::int32_t code = 0;
        std::string wordList;
        std::array<std::int8_t, 120> level;
        std::array<std::string, 120> word;
        std::vector<std::bitset<120>> right;  // one per complete test counted
        std::vector<bool> spoiled;            // a test whose rows came again after it was complete
        Form() { level.fill(-1); }
    };
    struct Partial {
        std::size_t form = 0;
        std::bitset<120> answered, right;
        std::array<std::int64_t, 6> yes{};
        bool repeated = false;
        bool retake = false;
    };
    Partial& partialOf(const ItemResponse& response);
    void fold(Partial& test);
    std::vector<std::bitset<120>> counted(const Form& form) const;

    ReliabilityOptions options_;
    std::map<std::pair<std::int32_t, std::string>, std::size_t> formIndex_;
    std::vector<Form> forms_;
    std::unordered_map<std::string, Partial> open_;
    // Each complete test by its key's hash: its form and place there.
    std::unordered_map<std::size_t, std::pair<std::size_t, std::size_t>> folded_;
    std::string openKey_;
    Partial* last_ = nullptr;
    RetakeFinder retakes_;
    std::int64_t retakesLeftOut_ = 0;
};

// The machine-readable table, long in form (one figure a row):
//   code,word_list,statistic,score,position,word,level,n,value
// statistics: kr20 (score total, real_words, pseudo_words), kr20_low and
// kr20_high (total), split_half_r and spearman_brown (per score),
// item_share_right and item_total_r (per position), pseudo_fa_rate and
// pseudo_r_with_f (per pseudo-word); values with 4 decimals, empty where
// undefined or too few tests.
std::string reliabilityCsv(const std::vector<FormFigures>& forms);

// One line per form for people: the split halves and the KR-20 of real
// words and pseudo-words.
std::string reliabilityLines(const std::vector<FormFigures>& forms);

}  // namespace qvox::results
