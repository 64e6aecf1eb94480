#pragma once
// Number patterns such as "##0.0 A": '0' a digit always printed, '#' a digit printed only
// when significant, the first '.' the place of the decimal separator (printed as ','), any
// other character copied as it is. No grouping; negative values start with '-'.
#include <string>
#include <string_view>

namespace ts {

// Rounds half away from zero to the pattern's decimals. Values of 1e18 and above, NaN and
// infinities ignore the pattern and print in short general form ("1E300", "NAN", "-INF").
std::string FormatPattern(double value, std::string_view pattern);
// The same text appended to `out`, for loops that fill one buffer.
void AppendPattern(std::string& out, double value, std::string_view pattern);

}  // namespace ts
