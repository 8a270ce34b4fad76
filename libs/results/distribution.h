// A distribution of values, kept as value -> how often. Mean, SD, median,
// minimum and maximum are exact, and memory grows with the number of distinct
// values only: every score of a record takes few distinct values (h and f
// are whole hundredths and twentieths), so a million records cost no more
// than a class.
//
//   Distribution d;  d.add(0.51);  d.add(0.6);
//   d.count() == 2;  *d.median() == 0.555;  d.sd() is the sample SD (n - 1)
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace qvox::results {

class Distribution {
public:
    void add(double value, std::int64_t times = 1);

    std::int64_t count() const noexcept { return count_; }
    // Empty when there is no value.
    std::optional<double> mean() const;
    // The sample standard deviation; empty for fewer than two values.
    std::optional<double> sd() const;
    // For an even count, the mean of the two middle values.
    std::optional<double> median() const;
    std::optional<double> min() const;
    std::optional<double> max() const;

private:
    std::map<double, std::int64_t> counts_;
    std::int64_t count_ = 0;
};

}  // namespace qvox::results
