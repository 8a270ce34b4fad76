/*
 * Holds one constant row per score, in the Score enum's order, naming its CSV column, its shown
 * name, its decimals and a function that takes the value from counted Scores or from the stored
 * raw and adjusted numbers. scoreTable hands out the array, and scoreInfo in the header indexes it
 * by enum value, which a compile-time check keeps valid. appendScoreText formats one row's value:
 * Δm from its exact ratio when defined, whole numbers as integers, the rest in fixed decimals, and
 * nothing where the value is empty. standardErrors and statisticDecimals derive further figures
 * from the same Scores and rows.
 */
#include "results/score_table.h"

#include <algorithm>
#include <cmath>

#include "results/number_text.h"

namespace qvox::results {
namespace {

// Lifts a count into the optional the row functions return; it is never empty, so whole-number
// scores always print.
std::optional<double> whole(std::int64_t v) {
    return static_cast<double>(v);
}

// Rows must stay in enum order and number kScoreCount. The fifth field marks raw and adjusted as
// stored, and the sixth marks d′, c, A′ and B″, whose CSV columns go at the end. Rows for cfg, Δm,
// I_SDT, A′ and B″ pass optionals through from Scores, so they can be empty.
constexpr std::array<ScoreInfo, kScoreCount> kTable = {{
    {Score::Raw, "raw", "Raw", 0, true, false, [](const Scores&, std::int32_t raw, std::int32_t) { return whole(raw); }},
    {Score::Adjusted, "adjusted", "Adjusted", 0, true, false,
     [](const Scores&, std::int32_t, std::int32_t adjusted) { return whole(adjusted); }},
    {Score::Hits, "hits", "Hits", 0, false, false, [](const Scores& s, std::int32_t, std::int32_t) { return whole(s.hits); }},
    {Score::FalseAlarms, "false_alarms", "False alarms", 0, false, false,
     [](const Scores& s, std::int32_t, std::int32_t) { return whole(s.falseAlarms); }},
    {Score::H, "h", "h", 4, false, false,
     [](const Scores& s, std::int32_t, std::int32_t) { return std::optional<double>(s.h); }},
    {Score::F, "f", "f", 4, false, false,
     [](const Scores& s, std::int32_t, std::int32_t) { return std::optional<double>(s.f); }},
    {Score::HMinusF, "h_minus_f", "h − f", 4, false, false,
     [](const Scores& s, std::int32_t, std::int32_t) { return std::optional<double>(s.hMinusF); }},
    {Score::Cfg, "cfg", "cfg", 4, false, false, [](const Scores& s, std::int32_t, std::int32_t) { return s.cfg; }},
    {Score::DeltaM, "delta_m", "Δm", 4, false, false, [](const Scores& s, std::int32_t, std::int32_t) { return s.deltaM; }},
    {Score::Isdt, "isdt", "I_SDT", 4, false, false, [](const Scores& s, std::int32_t, std::int32_t) { return s.isdt; }},
    {Score::CorrectAv, "correct_av", "% correct", 2, false, false,
     [](const Scores& s, std::int32_t, std::int32_t) { return std::optional<double>(s.correctAv); }},
    {Score::DPrime, "d_prime", "d′", 4, false, true,
     [](const Scores& s, std::int32_t, std::int32_t) { return std::optional<double>(s.dPrime); }},
    {Score::Criterion, "c", "c", 4, false, true,
     [](const Scores& s, std::int32_t, std::int32_t) { return std::optional<double>(s.criterion); }},
    {Score::APrime, "a_prime", "A′", 4, false, true, [](const Scores& s, std::int32_t, std::int32_t) { return s.aPrime; }},
    {Score::BDoublePrime, "b_double_prime", "B″", 4, false, true,
     [](const Scores& s, std::int32_t, std::int32_t) { return s.bDoublePrime; }},
}};

// Each row sits at its enum's place, so scoreInfo is an index.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].score) != i) return false;
    return true;
}
// A row out of place fails the build instead of giving scoreInfo the wrong row.
static_assert(inOrder(), "the score table's rows follow the Score enum");

}  // namespace

const std::array<ScoreInfo, kScoreCount>& scoreTable() {
    return kTable;
}

void appendScoreText(std::string& out, const ScoreInfo& info, const Scores& counted, std::int32_t storedRaw,
                     std::int32_t storedAdjusted) {
    // When counted.deltaM is empty, Δm's row function returns empty as well, so nothing is
    // written.
    if (info.score == Score::DeltaM && counted.deltaM) {
        appendRatio(out, counted.deltaMNumerator, counted.deltaMDenominator, info.decimals);
        return;
    }
    const auto value = info.value(counted, storedRaw, storedAdjusted);
    if (!value) return;
    // Decimals 0 marks a whole count, printed as an integer: an adjusted score of 3150 gives
    // "3150", not "3150.0".
    if (info.decimals == 0) out.append(std::to_string(static_cast<std::int64_t>(*value)));
    else appendFixed(out, *value, info.decimals);
}

std::string scoreText(const ScoreInfo& info, const Scores& counted, std::int32_t storedRaw,
                      std::int32_t storedAdjusted) {
    std::string text;
    appendScoreText(text, info, counted, storedRaw, storedAdjusted);
    return text;
}

StandardErrors standardErrors(const Scores& s) {
    StandardErrors e;
    // Binomial variance p(1 − p)/n: h 0.8 gives 0.0016, so an SE of 0.04, and f 0.1 gives 0.0045;
    // the SE of h − f is then sqrt(0.0061) ≈ 0.078. All three members are always set.
    const double h = s.h * (1 - s.h) / 100.0, f = s.f * (1 - s.f) / 20.0;
    e.h = std::sqrt(h);
    e.f = std::sqrt(f);
    e.hMinusF = std::sqrt(h + f);
    return e;
}

int statisticDecimals(const ScoreInfo& info) {
    // Whole-number rows (decimals 0) get 2 and the others keep their own: % correct stays at 2 and
    // h at 4.
    return std::max(info.decimals, 2);
}

}  // namespace qvox::results
