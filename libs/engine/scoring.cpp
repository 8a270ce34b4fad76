/*
 * Derives every score of a test from its six yes counts, turning hits and false alarms into exact
 * whole percentages first so that fractions and flags compare without rounding. resultForCounts
 * adds the decimal texts, and recordResult, called once the identity is known, builds the record
 * from them.
 */
#include "engine/scoring.h"

#include <algorithm>
#include <cmath>

namespace qvox {

namespace {

// Clamps a count into 0..20, so a negative or oversized count cannot push h or f beyond 1.
std::int64_t limited(std::int64_t count) {
    return std::clamp<std::int64_t>(count, 0, kBandCountLimit);
}

}  // namespace

LevelCounts adjustedCounts(const LevelCounts& counts) {
    LevelCounts adjusted = counts;
    const std::int64_t errors = counts[0];
    // Each band loses the whole pseudo-word count: counts {4, 20, 18, 15, 10, 5} give bands {16,
    // 14, 11, 6, 1}, and a band below 4 stays at 0.
    for (int level = 1; level < kLevels; ++level) adjusted[level] = errors < counts[level] ? counts[level] - errors : 0;
    return adjusted;
}

Scores scoreCounts(const LevelCounts& counts) {
    Scores s;
    std::int64_t limitedHits = 0;
    for (int level = 1; level < kLevels; ++level) {
        // hits sums the unclamped counts while raw sums the clamped ones, so a band count of 23
        // adds 23 hits but only 20 to raw.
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
    // Twenty pseudo-words make each false alarm worth 5 percent, and five bands of 20 make each
    // limited hit 1 percent; with 4 false alarms f is 0.20.
    const std::int64_t fPercent = limited(counts[0]) * 5;  // of 20, in hundredths
    s.h = static_cast<double>(hPercent) / 100.0;
    s.f = static_cast<double>(fPercent) / 100.0;
    s.hMinusF = s.h - s.f;
    // f reaches 1 at 20 or more false alarms, where the 1 - f of cfg and delta_m would divide by
    // zero, so both stay empty.
    const bool fIsOne = fPercent == 100;
    if (!fIsOne) s.cfg = s.hMinusF / (1.0 - s.f);
    if (!fIsOne && hPercent > 0) {
        // For the example counts, h 0.68 and f 0.20 give cfg 0.48 / 0.80 = 0.6 and the exact
        // fraction (48 x 68 - 20 x 80) / (80 x 68) = 1664 / 5440, about 0.306.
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
    // For the example, 50 x (0.68 + 1 - 0.20) = 74.
    s.correctAv = 50.0 * (s.h + 1.0 - s.f);

    // Adding 0.5 to each count keeps both rates strictly inside 0..1, as normalQuantile needs: 100
    // hits give 100.5 / 101, no false alarms 0.5 / 21.
    const double hCorrected = (static_cast<double>(hPercent) + 0.5) / 101.0;
    const double fCorrected = (static_cast<double>(limited(counts[0])) + 0.5) / 21.0;
    const double zh = normalQuantile(hCorrected), zf = normalQuantile(fCorrected);
    s.dPrime = zh - zf;
    s.criterion = -(zh + zf) / 2.0;
    const double h = s.h, f = s.f;
    // The second branch mirrors the first for h below f; the divisor is 0 only where h and f are
    // both 0 or both 1, leaving aPrime empty.
    const double aDenominator = hPercent >= fPercent ? 4.0 * h * (1.0 - f) : 4.0 * f * (1.0 - h);
    if (aDenominator != 0.0) {
        s.aPrime = hPercent >= fPercent ? 0.5 + (h - f) * (1.0 + h - f) / aDenominator
                                        : 0.5 - (f - h) * (1.0 + f - h) / aDenominator;
    }
    const double hSpread = h * (1.0 - h), fSpread = f * (1.0 - f);
    // The spreads sum to 0 only where h and f are each 0 or 1, which leaves bDoublePrime empty.
    if (hSpread + fSpread != 0.0)
        s.bDoublePrime = hPercent >= fPercent ? (hSpread - fSpread) / (hSpread + fSpread)
                                              : (fSpread - hSpread) / (fSpread + hSpread);

    // Checks the unclamped counts of every level, pseudo-words included, so a single count of 21
    // sets the flag.
    for (const std::int64_t count : counts)
        if (count > kItemsPerLevel) s.flags |= kFlagOver20;
    if (counts[0] >= 5) s.flags |= kFlagFalseAlarmsHigh;
    if (hPercent <= fPercent) s.flags |= kFlagNoDiscrimination;
    return s;
}

double normalQuantile(double p) {
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01,  -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double low = 0.02425;
    double x = 0;
    // Three regions: the lower tail below 0.02425, the central part, and the upper tail, which
    // applies the lower-tail formula to 1 - p with the sign turned.
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        const double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    // One step of Halley's method on the exact normal distribution.
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    // e is how far the normal distribution at x misses p, and u divides it by the normal density
    // at x; the return applies Halley's correction to x.
    const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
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
    // The pseudo-word count comes last, after the five band counts, and the record ends with a
    // blank.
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
