// Fixed-point text of a score, the one way every output of the results tools
// (CSV, summary, reports, the workbench) writes a fractional number.
//
//   fixedText(0.39344, 4) == "0.3934"
//   appendFixed(out, -1.5, 2) appends "-1.50"
//
// The text is the correctly rounded decimal of the double's exact value (ties
// to even), the same digits printf("%.*f") gives, except that a value that
// rounds to zero never carries a minus sign ("0.0000", never "-0.0000").
// decimals is 0..6. A value that is not finite gives "nan", "inf" or "-inf".
#pragma once

#include <cstdint>
#include <string>

namespace qvox::results {

void appendFixed(std::string& out, double value, int decimals);

std::string fixedText(double value, int decimals);

// The exact fraction numerator / denominator (denominator > 0, both far
// below 2^63 / 10^6), rounded half to even to decimals places: a value whose
// double lies just off a tie still rounds as the tie itself does.
void appendRatio(std::string& out, std::int64_t numerator, std::int64_t denominator, int decimals);
std::string ratioText(std::int64_t numerator, std::int64_t denominator, int decimals);

}  // namespace qvox::results
