#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "engine/scoring.h"
#include "results/number_text.h"

namespace qvox::results {
namespace {

std::string printfText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

TEST(FixedText, RoundsAsPrintfDoesButNeverWritesMinusZero) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.39344262295081966, 4, "0.3934"},  // isdt of the worked example
        {0.51, 4, "0.5100"},
        {68.0, 2, "68.00"},
        {-5.042105263157895, 4, "-5.0421"},
        {0.03125, 4, "0.0312"},  // an exact tie goes to the even digit
        {0.03135, 4, "0.0314"},  // not a tie: the double lies just above ...35
        {0.00015, 4, "0.0001"},  // and this one just below ...15
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.00001, 4, "0.0000"},
        {-0.0, 2, "0.00"},
        {0.99995, 4, "1.0000"},
        {-114.0, 4, "-114.0000"},
        {123456.789, 1, "123456.8"},
        {1e12 + 0.5, 2, "1000000000000.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixedText(c.value, c.decimals), c.text);
    }
}

// Δm's exact value can be a tie at four decimals (with h = 0.32 and f = 0.15
// it is -0.26875 exactly); its double lies off the tie, so only the fraction
// rounds it half to even as the tie itself.
TEST(RatioText, RoundsTheExactFractionHalfToEven) {
    const struct {
        LevelCounts counts;
        const char* deltaM;
    } scores[] = {
        {{3, 20, 12, 0, 0, 0}, "-0.2688"},
        {{2, 20, 20, 20, 4, 0}, "0.4438"},
        {{5, 20, 20, 20, 20, 16}, "0.6862"},
        {{3, 18, 15, 10, 6, 2}, "0.1294"},  // the worked example, no tie
    };
    for (const auto& c : scores) {
        const Scores s = scoreCounts(c.counts);
        ASSERT_TRUE(s.deltaM);
        EXPECT_EQ(ratioText(s.deltaMNumerator, s.deltaMDenominator, 4), c.deltaM);
        EXPECT_NEAR(static_cast<double>(s.deltaMNumerator) / static_cast<double>(s.deltaMDenominator), *s.deltaM, 1e-12);
    }
    const struct {
        std::int64_t numerator, denominator;
        int decimals;
        const char* text;
    } ratios[] = {
        {1, 8, 2, "0.12"}, {3, 8, 2, "0.38"}, {-1, 8, 2, "-0.12"}, {5, 2, 0, "2"},
        {7, 2, 0, "4"},    {-1, 100000, 4, "0.0000"}, {-114, 1, 4, "-114.0000"},
    };
    for (const auto& r : ratios) EXPECT_EQ(ratioText(r.numerator, r.denominator, r.decimals), r.text) << r.text;
}

TEST(FixedText, AgreesWithPrintfOnEveryScoreAndOnRandomValues) {
    for (int hits = 0; hits <= 100; ++hits) {
        for (int falseAlarms = 0; falseAlarms <= 20; ++falseAlarms) {
            const Scores s = scoreCounts({falseAlarms, hits / 5 + (hits % 5 > 0), hits / 5 + (hits % 5 > 1),
                                          hits / 5 + (hits % 5 > 2), hits / 5 + (hits % 5 > 3), hits / 5});
            for (const auto& value : {std::optional<double>(s.h), std::optional<double>(s.f),
                                      std::optional<double>(s.hMinusF), s.cfg, s.deltaM, s.isdt})
                if (value) {
                    ASSERT_EQ(fixedText(*value, 4), printfText(*value, 4)) << *value;
                }
            ASSERT_EQ(fixedText(s.correctAv, 2), printfText(s.correctAv, 2));
        }
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-1000.0, 1000.0);
    for (int i = 0; i < 200000; ++i) {
        const double value = spread(random);
        const int decimals = i % 7;
        ASSERT_EQ(fixedText(value, decimals), printfText(value, decimals)) << value;
    }
}

}  // namespace
}  // namespace qvox::results
