/*
 * Turns a whole cell text into a number, or into nullopt when anything in it does not belong to
 * the number. Both readers keep no state and share only the small character tests. The integer
 * reader gathers the magnitude in 64 bits and applies sign and range at the end. The decimal
 * reader trims blanks, tries a short exact route, and otherwise checks the grammar while copying
 * the text into a form from_chars accepts.
 */
#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace ts {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only leading blanks are skipped: "12 " gives nullopt here, while ReadDecimal accepts it.
std::optional<int32_t> ReadInteger(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && isBlank(t[i])) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i >= t.size()) return std::nullopt;

    bool hex = false;
    if (t[i] == '$' || t[i] == 'x' || t[i] == 'X') {
        hex = true;
        ++i;
    } else if (t[i] == '0' && i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A prefix with no digit after it, such as "$" or "0x", is no number.
    if (i >= t.size()) return std::nullopt;

    uint64_t value = 0;
    for (; i < t.size(); ++i) {
        const int d = hex ? hexDigit(t[i]) : (isDigit(t[i]) ? t[i] - '0' : -1);
        if (d < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        // Tested after each digit, so value never exceeds 32 bits before the next multiplication
        // and cannot overflow its 64.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (hex) {
        const auto bits = static_cast<uint32_t>(value);
        const auto v = static_cast<int32_t>(bits);
        // Negated as unsigned, which wraps: "-$1" gives -1, and "-$80000000" stays the lowest
        // int32 without signed overflow.
        return negative ? static_cast<int32_t>(0u - bits) : v;
    }
    if (negative) {
        // The negative range reaches one further, so "-2147483648" is accepted; negating in 64
        // bits keeps that case defined.
        if (value > 2147483648ull) return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(value));
    }
    if (value > 2147483647ull) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<double> ReadDecimal(std::string_view t) {
    size_t b = 0, e = t.size();
    while (b < e && isBlank(t[b])) ++b;
    while (e > b && isBlank(t[e - 1])) --e;
    t = t.substr(b, e - b);
    if (t.empty()) return std::nullopt;

    // Up to 15 digits and no exponent: the digits as an integer and one division by a power
    // of ten, both exact, give the correctly rounded value, as from_chars does. Most cells
    // are such; the rest go to from_chars below.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    {
        size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
        int64_t mantissa = 0;
        int digits = 0, fraction = 0;
        bool afterPoint = false;
        // Leading zeros count as digits too. The loop ends after a 16th digit, which the test
        // below then turns away. "-12,50" gives mantissa 1250 and fraction 2, so 1250 / 100 =
        // 12.5, negated last.
        for (; i < t.size() && digits <= 15; ++i) {
            const char c = t[i];
            if (isDigit(c)) {
                mantissa = mantissa * 10 + (c - '0');
                ++digits;
                fraction += afterPoint ? 1 : 0;
            } else if (c == ',' && !afterPoint) {
                afterPoint = true;
            } else {
                break;
            }
        }
        if (i == t.size() && digits > 0 && digits <= 15) {
            const double value = static_cast<double>(mantissa) / kPow10[fraction];
            return t[0] == '-' ? -value : value;
        }
    }

    // Check the grammar ourselves, then hand a "." form to from_chars.
    char small[128];
    std::string large;
    char* buf = small;
    // Each character read writes at most one to buf, so the text's own size is always enough.
    if (t.size() >= sizeof small) {
        large.resize(t.size());
        buf = large.data();
    }
    size_t n = 0, i = 0;
    if (t[i] == '+' || t[i] == '-') buf[n++] = t[i++];
    int digits = 0;
    bool nonZero = false;
    // "123" gives 3 and "0,001" gives -2; it serves only to tell underflow from overflow.
    long long magnitude = 0;  // decimal position of the first non-zero digit, roughly
    while (i < t.size() && isDigit(t[i])) {
        if (t[i] != '0') nonZero = true;
        if (nonZero) ++magnitude;
        buf[n++] = t[i++], ++digits;
    }
    if (i < t.size() && t[i] == ',') {
        buf[n++] = '.';
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            if (t[i] != '0') nonZero = true;
            if (!nonZero) --magnitude;
            buf[n++] = t[i++], ++digits;
        }
    }
    // "5," and ",5" pass, a lone sign or comma does not.
    if (digits == 0) return std::nullopt;
    long long exponent = 0;
    const bool hasExponent = i < t.size() && (t[i] == 'e' || t[i] == 'E');
    if (hasExponent) {
        buf[n++] = 'e';
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            expNegative = t[i] == '-';
            buf[n++] = t[i++];
        }
        int expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            // The cap keeps the sum from overflowing; buf still receives every exponent digit.
            exponent = std::min(exponent * 10 + (t[i] - '0'), 1000000000LL);
            buf[n++] = t[i++], ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    if (i != t.size()) return std::nullopt;

    const char* first = buf;
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double value = 0;
    auto r = std::from_chars(first, buf + n, value);
    // from_chars reports too large and too small alike. "1e-400" gives 1 - 400 < 0 and reads as
    // zero; "1e400" gives 401 and falls through to nullopt.
    if (r.ec == std::errc::result_out_of_range && r.ptr == buf + n && magnitude + exponent < 0) {
        // Too small for a double, yet a number: it reads as zero.
        return buf[0] == '-' ? -0.0 : 0.0;
    }
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace ts
