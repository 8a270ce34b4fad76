// Scoring: every score of a finished test as a pure function of its six yes
// counts (index = level; 0 is the pseudo-words, 1..5 the bands 6k..10k), and
// the result record built from them. The test run, the results reader and the
// reports all score through here, so a score means the same everywhere.
//
// Sources of the published scores:
// - h, f, h - f and the correction for guessing (cfg): the standard yes/no
//   treatment (Anderson & Freebody 1983; Meara & Buxton 1987).
// - delta_m: Meara's Δm (Meara 1992, EFL Vocabulary Tests).
// - isdt: Huibregtse, Admiraal & Meara (2002), "Scores on a yes-no vocabulary
//   test: correction for guessing and response style", Language Testing 19(3).
// - correct_av: the averaged percent correct, 50 (h + 1 - f), of lexical
//   decision tests of this family (Lemhöfer & Broersma 2012).
// - d_prime and c: signal detection's sensitivity z(H) - z(F) and criterion
//   -(z(H) + z(F)) / 2, on rates with the log-linear correction of Hautus
//   (1995), "Corrections for extreme proportions and their biasing effects
//   on estimated values of d'", Behavior Research Methods, Instruments, &
//   Computers 27(1): H = (hits + 0.5) / (100 + 1), F = (false alarms + 0.5) /
//   (20 + 1), so that both are defined for every taker.
// - a_prime and b_double_prime: the non-parametric sensitivity A' and bias
//   B'' of Grier (1971), "Nonparametric indexes for sensitivity and bias:
//   computing formulas", Psychological Bulletin 75(6), in the form
//   Stanislaw & Todorov (1999), "Calculation of signal detection theory
//   measures", Behavior Research Methods, Instruments, & Computers 31(1),
//   give for h < f as well, on the plain h and f; undefined where the formula
//   divides by zero.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvox {

inline constexpr int kLevels = 6;
// Items of each level on a standard form (20 sets, one item of each level a set).
inline constexpr std::int64_t kItemsPerLevel = 20;
// A band's yes count takes part in the raw score, h and f up to this value
// only; the gauges show the same limit.
inline constexpr std::int32_t kBandCountLimit = 20;
// Both scores are shown and recorded as their sums times this factor.
inline constexpr std::int32_t kScoreFactor = 50;

// Yes counts by level, 0..5.
using LevelCounts = std::array<std::int64_t, kLevels>;

enum ScoreFlag : unsigned {
    kFlagOver20 = 1u << 0,            // a count above 20: not a standard form
    kFlagFalseAlarmsHigh = 1u << 1,   // 5 or more pseudo-words answered yes
    kFlagNoDiscrimination = 1u << 2,  // h <= f: real words not told from pseudo-words
};

struct Scores {
    std::int64_t raw = 0;       // sum of the band counts limited to 20, times 50
    std::int64_t adjusted = 0;  // sum of the bands less the pseudo-word count (never below 0), times 50
    std::int64_t hits = 0;
    std::int64_t falseAlarms = 0;
    double h = 0;
    double f = 0;
    double hMinusF = 0;
    // Undefined scores are empty: cfg when f = 1; delta_m when f = 1 or h = 0;
    // isdt unless h >= f and h > 0 (and its denominator is not 0).
    std::optional<double> cfg;
    std::optional<double> deltaM;
    // delta_m as the exact fraction numerator / denominator (denominator > 0),
    // which its text is rounded from, so that every tie rounds half to even.
    std::int64_t deltaMNumerator = 0;
    std::int64_t deltaMDenominator = 0;
    std::optional<double> isdt;
    double correctAv = 0;
    double dPrime = 0;     // log-linear rates
    double criterion = 0;  // c, log-linear rates
    std::optional<double> aPrime;
    std::optional<double> bDoublePrime;
    unsigned flags = 0;
};

Scores scoreCounts(const LevelCounts& counts);

// The standard normal quantile z(p), 0 < p < 1 (Acklam's approximation with
// one step of Halley's method: error below 1e-15).
double normalQuantile(double p);

// The names of the flags set in flags, in a fixed order: "over_20",
// "fa_high", "no_discrimination".
std::vector<std::string> flagNames(unsigned flags);

// The band counts after the adjustment: each of levels 1..5 less the count of
// level 0, never below 0; level 0 unchanged.
LevelCounts adjustedCounts(const LevelCounts& counts);

// A non-negative whole number in decimal digits; zero is "0".
std::string decimalText(std::int64_t value);

// The record of a finished test, without its line end:
// "<identity>: <raw>: <adjusted>: <label> <c1> <c2> <c3> <c4> <c5>: <c0> ".
// countTexts are indexed by level.
std::string buildRecord(const std::string& identity, const std::string& rawText, const std::string& adjustedText,
                        const std::string& label, const std::array<std::string, kLevels>& countTexts);

// The values of a finished test, as it shows and records them.
struct TestResult {
    Scores scores;
    LevelCounts counts{};                         // the yes counts as the test counted them
    LevelCounts adjustedCounts{};                 // see adjustedCounts
    std::array<std::string, kLevels> countTexts;  // decimal texts of counts
    std::string rawScoreText;                     // decimal text of scores.raw
    std::string adjustedScoreText;                // decimal text of scores.adjusted
    std::string identity;                         // as recorded (bytes)
    std::string record;                           // without its line end
};

// Every value of the result but the identity and the record, which wait for
// the identity: the scores are shown before it is read.
TestResult resultForCounts(const LevelCounts& counts);

// Completes a result with the identity and the record built from it.
void recordResult(TestResult& result, const std::string& identity, const std::string& label);

// The whole record for counts as the test counted them.
std::string recordForCounts(const std::string& identity, const std::string& label, const LevelCounts& counts);

}  // namespace qvox
