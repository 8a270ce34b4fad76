#include "results/number_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qvox::results {
namespace {

constexpr std::array<double, 7> kScale = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
constexpr std::array<std::uint64_t, 7> kIntScale = {1, 10, 100, 1000, 10000, 100000, 1000000};

// printf works from the exact binary value; it is the fallback for the rare
// value whose scaled product lies too near a rounding tie for a double
// multiplication to decide it.
void appendByPrintf(std::string& out, double value, int decimals) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) {
        out.append("nan");
        return;
    }
    const char* begin = text;
    // "-0.00" carries a sign that only says which side of zero was rounded away.
    if (text[0] == '-' && std::strspn(text + 1, "0.") == static_cast<std::size_t>(n - 1)) ++begin;
    out.append(begin, static_cast<std::size_t>(text + n - begin));
}

// Writes value with at least minDigits digits, backwards from end; returns
// where the text begins.
char* writeUnsigned(char* end, std::uint64_t value, int minDigits) {
    int count = 0;
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0 || count < minDigits);
    return end;
}

// units of 10^-decimals, with the sign only where they are not zero.
void appendUnits(std::string& out, std::uint64_t units, int decimals, bool negative) {
    const std::uint64_t scale = kIntScale[static_cast<std::size_t>(decimals)];
    char text[48];
    char* const end = text + sizeof text;
    char* begin = end;
    if (decimals > 0) {
        begin = writeUnsigned(begin, units % scale, decimals);
        *--begin = '.';
    }
    begin = writeUnsigned(begin, units / scale, 1);
    if (negative && units != 0) *--begin = '-';
    out.append(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace

void appendFixed(std::string& out, double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    if (!std::isfinite(value)) {
        out.append(std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
        return;
    }
    const double scaled = std::fabs(value) * kScale[static_cast<std::size_t>(decimals)];
    // Below 1e9 the product is off the exact one by less than 1e-7 of a unit,
    // so only a fraction within 1e-6 of one half can round either way.
    if (scaled >= 1e9) {
        appendByPrintf(out, value, decimals);
        return;
    }
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-6) {
        appendByPrintf(out, value, decimals);
        return;
    }
    const std::uint64_t units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    appendUnits(out, units, decimals, value < 0);
}

void appendRatio(std::string& out, std::int64_t numerator, std::int64_t denominator, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    if (denominator <= 0) {
        out.append("nan");
        return;
    }
    const bool negative = numerator < 0;
    const auto magnitude = static_cast<std::uint64_t>(negative ? -numerator : numerator);
    const std::uint64_t scale = kIntScale[static_cast<std::size_t>(decimals)];
    const auto d = static_cast<std::uint64_t>(denominator);
    std::uint64_t units = magnitude * scale / d;
    const std::uint64_t twiceRest = 2 * (magnitude * scale % d);
    if (twiceRest > d || (twiceRest == d && units % 2 == 1)) ++units;
    appendUnits(out, units, decimals, negative);
}

std::string ratioText(std::int64_t numerator, std::int64_t denominator, int decimals) {
    std::string text;
    appendRatio(text, numerator, denominator, decimals);
    return text;
}

std::string fixedText(double value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

}  // namespace qvox::results
