#include "engine/scoring.h"

#include <algorithm>

namespace qvox {

namespace {

std::int64_t limited(std::int64_t count) {
    return std::clamp<std::int64_t>(count, 0, kBandCountLimit);
}

}  // namespace

LevelCounts adjustedCounts(const LevelCounts& counts) {
    LevelCounts adjusted = counts;
    const std::int64_t errors = counts[0];
    for (int level = 1; level < kLevels; ++level) adjusted[level] = errors < counts[level] ? counts[level] - errors : 0;
    return adjusted;
}

Scores scoreCounts(const LevelCounts& counts) {
    Scores s;
    std::int64_t limitedHits = 0;
    for (int level = 1; level < kLevels; ++level) {
        limitedHits += limited(counts[level]);
        s.hits += counts[level];
    }
    s.raw = limitedHits * kScoreFactor;
    const LevelCounts adjusted = adjustedCounts(counts);
    for (int level = 1; level < kLevels; ++level) s.adjusted += adjusted[level];
    s.adjusted *= kScoreFactor;
    s.falseAlarms = counts[0];

    // h and f as exact fractions of 100, so that every comparison below is
    // made on whole numbers and not on rounded doubles.
    const std::int64_t hPercent = limitedHits;             // of 5 bands x 20
    const std::int64_t fPercent = limited(counts[0]) * 5;  // of 20, in hundredths
    s.h = static_cast<double>(hPercent) / 100.0;
    s.f = static_cast<double>(fPercent) / 100.0;
    s.hMinusF = s.h - s.f;
    const bool fIsOne = fPercent == 100;
    if (!fIsOne) s.cfg = s.hMinusF / (1.0 - s.f);
    if (!fIsOne && hPercent > 0) {
        s.deltaM = *s.cfg - s.f / s.h;
        // (H - F) / (100 - F) - F / H with H and F in hundredths.
        s.deltaMNumerator = (hPercent - fPercent) * hPercent - fPercent * (100 - fPercent);
        s.deltaMDenominator = (100 - fPercent) * hPercent;
    }
    if (hPercent >= fPercent && hPercent > 0) {
        const double a = 4.0 * s.h * (1.0 - s.f);
        const double b = s.hMinusF * (1.0 + s.hMinusF);
        const double denominator = a - b;
        if (denominator != 0.0) s.isdt = 1.0 - (a - 2.0 * b) / denominator;
    }
    s.correctAv = 50.0 * (s.h + 1.0 - s.f);

    for (const std::int64_t count : counts)
        if (count > kItemsPerLevel) s.flags |= kFlagOver20;
    if (counts[0] >= 5) s.flags |= kFlagFalseAlarmsHigh;
    if (hPercent <= fPercent) s.flags |= kFlagNoDiscrimination;
    return s;
}

std::vector<std::string> flagNames(unsigned flags) {
    std::vector<std::string> names;
    if (flags & kFlagOver20) names.emplace_back("over_20");
    if (flags & kFlagFalseAlarmsHigh) names.emplace_back("fa_high");
    if (flags & kFlagNoDiscrimination) names.emplace_back("no_discrimination");
    return names;
}

std::string decimalText(std::int64_t value) {
    return std::to_string(value);
}

std::string buildRecord(const std::string& identity, const std::string& rawText, const std::string& adjustedText,
                        const std::string& label, const std::array<std::string, kLevels>& countTexts) {
    std::string record;
    record.reserve(identity.size() + label.size() + 48);
    record.append(identity).append(": ").append(rawText).append(": ").append(adjustedText);
    record.append(": ").append(label);
    for (int level = 1; level < kLevels; ++level) record.append(" ").append(countTexts[level]);
    record.append(": ").append(countTexts[0]).append(" ");
    return record;
}

TestResult resultForCounts(const LevelCounts& counts) {
    TestResult result;
    result.scores = scoreCounts(counts);
    result.counts = counts;
    result.adjustedCounts = adjustedCounts(counts);
    for (int level = 0; level < kLevels; ++level) result.countTexts[level] = decimalText(counts[level]);
    result.rawScoreText = decimalText(result.scores.raw);
    result.adjustedScoreText = decimalText(result.scores.adjusted);
    return result;
}

void recordResult(TestResult& result, const std::string& identity, const std::string& label) {
    result.identity = identity;
    result.record = buildRecord(identity, result.rawScoreText, result.adjustedScoreText, label, result.countTexts);
}

std::string recordForCounts(const std::string& identity, const std::string& label, const LevelCounts& counts) {
    TestResult result = resultForCounts(counts);
    recordResult(result, identity, label);
    return result.record;
}

}  // namespace qvox
