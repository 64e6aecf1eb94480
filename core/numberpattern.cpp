#include "numberpattern.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ts {
namespace {

bool isPlace(char c) { return c == '0' || c == '#'; }

// 18 significant digits, the precision an 80-bit float carries. Rounding is done on these
// decimal digits, not on the binary value: 0.05 reads as 5.00000000000000003e-2 and rounds
// to 0,1, while 2.675 reads as 2.67499999999999982 and rounds to 2,67.
constexpr int kDigits = 18;

struct Decimal {
    char digits[kDigits];
    int exponent;  // value = d0.d1d2... * 10^exponent
};

Decimal toDecimal(double magnitude) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                                 kDigits - 1);
    Decimal d{};
    int n = 0;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < kDigits) d.digits[n++] = *p;
    for (; n < kDigits; ++n) d.digits[n] = '0';
    int exponent = 0;
    if (p < r.ptr) std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    d.exponent = exponent;
    return d;
}

// Short general form for values the pattern cannot hold: 15 digits, "E" and the exponent.
std::string generalForm(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[40];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    const size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.remove_suffix(1);
    if (mantissa.back() == '.') mantissa.remove_suffix(1);
    std::string result;
    if (value < 0) result += '-';
    for (char c : mantissa) result += c == '.' ? ',' : c;
    result += 'E';
    std::string_view exponent = text.substr(e + 1);
    if (exponent.front() == '+') exponent.remove_prefix(1);
    if (exponent.front() == '-') {
        result += '-';
        exponent.remove_prefix(1);
    }
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    result += exponent;
    return result;
}

}  // namespace

std::string FormatPattern(double value, std::string_view pattern) {
    if (!std::isfinite(value) || pattern.empty()) return generalForm(value);

    size_t point = std::string_view::npos;
    int intPlaces = 0, forcedInt = 0, fracPlaces = 0, forcedFrac = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '.' && point == std::string_view::npos) {
            point = i;
        } else if (isPlace(c)) {
            if (point == std::string_view::npos) {
                ++intPlaces;
                if (c == '0' || forcedInt > 0) ++forcedInt;
            } else {
                ++fracPlaces;
                if (c == '0') forcedFrac = fracPlaces;
            }
        }
    }

    const Decimal dec = toDecimal(std::fabs(value));
    int intLen = dec.exponent + 1;  // digits before the decimal point
    if (intLen > kDigits) return generalForm(value);

    // Round half away from zero on the decimal digits.
    char digits[kDigits + 1];
    int count = intLen + fracPlaces;  // digits kept
    if (count >= kDigits) {
        std::copy(dec.digits, dec.digits + kDigits, digits);
        count = kDigits;
    } else if (count >= 0) {
        std::copy(dec.digits, dec.digits + count, digits);
        if (dec.digits[count] >= '5') {
            int i = count - 1;
            for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                std::copy_backward(digits, digits + count, digits + count + 1);
                digits[0] = '1';
                ++count;
                ++intLen;
            }
        }
    } else {
        count = 0;
    }
    const bool zero = std::all_of(digits, digits + count, [](char c) { return c == '0'; });
    auto digitAt = [&](int pos) { return pos >= 0 && pos < count ? digits[pos] : '0'; };

    std::string whole;  // integer digits without leading zeros, padded to forcedInt
    for (int i = 0; i < intLen; ++i) {
        const char c = digitAt(i);
        if (!whole.empty() || c != '0') whole += c;
    }
    if (static_cast<int>(whole.size()) < forcedInt)
        whole.insert(0, static_cast<size_t>(forcedInt) - whole.size(), '0');

    std::string frac;  // fraction digits, trailing zeros dropped down to forcedFrac
    int fracLen = fracPlaces;
    while (fracLen > forcedFrac && digitAt(intLen + fracLen - 1) == '0') --fracLen;
    for (int i = 0; i < fracLen; ++i) frac += digitAt(intLen + i);

    std::string out;
    out.reserve(pattern.size() + whole.size() + 2);
    if (value < 0 && !zero) out += '-';
    int intIndex = 0, fracIndex = 0;
    const int wholeLen = static_cast<int>(whole.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (i == point) {
            if (intPlaces == 0) out += whole;
            if (!frac.empty()) out += ',';
        } else if (isPlace(c) && i < point) {
            // Digits the places cannot hold all go to the first place.
            const int at = wholeLen - intPlaces + intIndex;
            if (intIndex == 0) {
                if (at >= 0) out.append(whole, 0, static_cast<size_t>(at) + 1);
            } else if (at >= 0) {
                out += whole[static_cast<size_t>(at)];
            }
            ++intIndex;
        } else if (isPlace(c)) {
            if (fracIndex < fracLen) out += frac[static_cast<size_t>(fracIndex)];
            ++fracIndex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace ts
