// Every score of a record, once: its name as a reader sees it, its CSV
// column, its decimals and where its value comes from. The CSV, the summary,
// the workbench's columns and the printed reports all read this table, so a
// new score is one row here (and its sentence in reports/score_texts.cpp).
//
//   for (const ScoreInfo& s : scoreTable()) row.push_back(s.value(scores, storedRaw, storedAdjusted));
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scoring.h"

namespace qvox::results {

// In the order of the CSV and the summary.
enum class Score {
    Raw,
    Adjusted,
    Hits,
    FalseAlarms,
    H,
    F,
    HMinusF,
    Cfg,
    DeltaM,
    Isdt,
    CorrectAv,
    DPrime,
    Criterion,
    APrime,
    BDoublePrime
};
inline constexpr std::size_t kScoreCount = 15;

struct ScoreInfo {
    Score score;
    std::string_view csvName;  // "h_minus_f"
    std::string_view name;     // "h − f", as headers and reports show it
    int decimals;              // of one record's value; 0 for a whole number
    // Taken from the line as written (raw, adjusted), not from its counts:
    // a hand-edited line shows what it says, and the mismatch flags tell.
    bool stored;
    // A score added after scripts had come to read the CSV by column
    // position: its column comes after the old last one (code), not among
    // the other scores, so that no old column moves.
    bool csvAtEnd;
    // The value of a record; empty where the score is undefined. A counted
    // score with decimals must follow from h and f alone: the CSV writer
    // keeps their texts by h and f (results/csv_rows.cpp).
    std::optional<double> (*value)(const Scores& counted, std::int32_t storedRaw, std::int32_t storedAdjusted);
};

const std::array<ScoreInfo, kScoreCount>& scoreTable();
inline const ScoreInfo& scoreInfo(Score score) {
    return scoreTable()[static_cast<std::size_t>(score)];
}

// A record's value as every output writes it: decimals as the table gives
// them, empty where undefined. Δm is rounded from its exact ratio, not from
// its double, so that a value on a rounding tie reads the same everywhere.
void appendScoreText(std::string& out, const ScoreInfo& info, const Scores& counted, std::int32_t storedRaw,
                     std::int32_t storedAdjusted);
std::string scoreText(const ScoreInfo& info, const Scores& counted, std::int32_t storedRaw,
                      std::int32_t storedAdjusted);

// A taker's binomial standard errors: of h over its 100 real words, of f
// over its 20 pseudo-words, and of h - f, the root of their squares' sum.
struct StandardErrors {
    std::optional<double> h, f, hMinusF;
};
StandardErrors standardErrors(const Scores& s);

// Statistics over records (means, SDs) of a whole-number score get two
// decimals; the others as many as a record's value.
int statisticDecimals(const ScoreInfo& info);

}  // namespace qvox::results
