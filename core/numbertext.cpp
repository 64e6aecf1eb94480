/*
 * Turns doubles, integers, durations and clock times into text, and swaps decimal commas and
 * points in texts already written. Doubles and integers go through std::to_chars, which ignores
 * the locale; the time forms hand snprintf integers only. FixedText decides rounding and sign, and
 * CommaFixedText passes its result through DecimalComma, while GroupedIntegerText starts from
 * IntToText. The functions share no state, so calls need no particular order.
 */
#include "numbertext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace ts {
namespace {

// Whether a magnitude lies exactly half-way between two texts of `decimals` places: then it
// is an odd multiple of 2^-(decimals + 1), the lowest bit it has.
bool IsTie(double magnitude, int decimals) {
    if (magnitude == 0) return false;
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    // The left side is the power of two of the lowest set bit. For 0.125 it is 52 - 2 - 53 = -3,
    // which makes a tie at two decimals.
    return std::countr_zero(mantissa) + exponent - 53 == -(decimals + 1);
}

}  // namespace

std::string ShortestText(double value, Exponent exponent) {
    // Room for any double in either form.
    char text[std::numeric_limits<double>::max_exponent10 + 32];
    // NaN and infinities fail the comparison and take the plain call in either mode.
    const auto r = exponent == Exponent::PastE15 && std::fabs(value) < 1e15
                       ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                       : std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

void AppendShortest(std::string& out, double value) {
    // The longest shortest form, such as "-2.2250738585072014e-308", has 24 characters.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

std::string IntToText(long long value) {
    std::string text;
    AppendInteger(text, value);
    return text;
}

std::string FixedText(double value, int decimals, FixedRule rule) {
    if (!std::isfinite(value)) return {};
    decimals = std::clamp(decimals, 0, 17);
    if (rule.rounding == Rounding::ScaledHalfAway) {
        // What is left is a value of `decimals` places, as near as a double comes to it.
        const double scale = std::pow(10.0, decimals);
        value = std::round(value * scale) / scale;
        // Scaling can overflow a large finite value: 1e300 with 17 places becomes infinite and
        // gives an empty text.
        if (!std::isfinite(value)) return {};
    }
    const double magnitude = std::fabs(value);
    // Room for the largest double in full, a carry and a sign.
    char text[std::numeric_limits<double>::max_exponent10 + 48];
    // The two bytes in front take a carried "1" and the "-", so the digits never have to move.
    char* const digits = text + 2;
    char* first = digits;
    char* end = nullptr;
    if (rule.rounding == Rounding::HalfAway && IsTie(magnitude, decimals)) {
        // One more place is exact and ends in "5": without it, one unit of the last place up.
        end = std::to_chars(digits, text + sizeof text, magnitude, std::chars_format::fixed,
                            decimals + 1)
                  .ptr;
        // Drops the final "5", and with no decimals the point as well: "2.5" becomes "2", then "3"
        // below.
        end -= decimals == 0 ? 2 : 1;
        for (char* p = end; p > digits;) {
            --p;
            if (*p == '.') continue;
            if (*p != '9') {
                ++*p;
                break;
            }
            *p = '0';
            // The carry ran through every digit: 9.5 without decimals goes from "9" to "0" and
            // then "10".
            if (p == digits) *--first = '1';
        }
    } else {
        end =
            std::to_chars(digits, text + sizeof text, magnitude, std::chars_format::fixed, decimals)
                .ptr;
    }
    // Tested on the rounded digits, so -0.004 at two places counts as zero.
    const bool zero = std::all_of(first, end, [](char c) { return c == '0' || c == '.'; });
    if (value < 0 && (rule.zero == ZeroSign::Kept || !zero)) *--first = '-';
    return std::string(first, end);
}

std::string DecimalPoint(std::string_view text, Commas commas) {
    std::string out(text);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // With BetweenDigits, "a, 3,5" becomes "a, 3.5": the first comma has no digit beside it.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == ',' && (commas == Commas::All || (i > 0 && i + 1 < out.size() &&
                                                        digit(out[i - 1]) && digit(out[i + 1]))))
            out[i] = '.';
    return out;
}

void DecimalComma(std::string& text) { std::replace(text.begin(), text.end(), '.', ','); }

std::string DurationText(double seconds, Hours hours) {
    const long long s = std::llround(std::max(seconds, 0.0));
    char text[32];
    // Half a minute rounds up: 3570 seconds give 60 minutes, "1:00".
    const long long minutes = (s + 30) / 60;
    // The hour test uses the rounded seconds, so 3599.6 prints as "1:00:00", not "60:00".
    const int n =
        hours == Hours::NoSeconds
            ? std::snprintf(text, sizeof text, "%lld:%02lld", minutes / 60, minutes % 60)
        : hours == Hours::FromAnHourOn && s < 3600
            ? std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60)
            : std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return std::string(text, static_cast<size_t>(std::max(n, 0)));
}

std::string ClockText(long long seconds) {
    seconds %= 86400;
    // The remainder keeps the sign of a negative input: -1 becomes 86399, "23:59:59".
    if (seconds < 0) seconds += 86400;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600,
                                seconds / 60 % 60, seconds % 60);
    return std::string(text, static_cast<size_t>(std::max(n, 0)));
}

std::string CommaFixedText(double value, int decimals) {
    std::string text = FixedText(value, decimals);
    DecimalComma(text);
    return text;
}

std::string GroupedIntegerText(long long value) {
    const std::string digits = IntToText(value);
    const size_t sign = digits[0] == '-' ? 1 : 0;
    std::string out = digits.substr(0, sign);
    for (size_t i = sign; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains; the first test keeps "-925" from
        // becoming "-,925".
        if (i > sign && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace ts
