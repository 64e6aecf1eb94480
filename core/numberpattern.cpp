#include "numberpattern.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace ts {
namespace {

bool isPlace(char c) { return c == '0' || c == '#'; }

// 18 significant digits, the precision an 80-bit float carries. Rounding is decided on these
// decimal digits, not on the binary value: 0.05 reads as 5.00000000000000003e-2 and rounds
// to 0,1, while 2.675 reads as 2.67499999999999982 and rounds to 2,67.
constexpr int kDigits = 18;

constexpr uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                               100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMaxFastDecimals = 9;

using Shape = NumberPattern::Shape;

// Short general form for values the pattern cannot hold: 15 digits, "E" and the exponent.
void appendGeneralForm(std::string& result, double value) {
    if (std::isnan(value)) {
        result += "NAN";
        return;
    }
    if (std::isinf(value)) {
        result += value < 0 ? "-INF" : "INF";
        return;
    }
    char buf[40];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    const size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.remove_suffix(1);
    if (mantissa.back() == '.') mantissa.remove_suffix(1);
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
}

// Lays the rounded digits into the pattern, appended to `result`. `whole` has no leading
// zeros; fracDigit(i) gives fraction digit i of the rounded value.
template <class FracDigit>
void layout(std::string& result, std::string_view pattern, const Shape& sh, bool negative,
            std::string_view whole, FracDigit fracDigit) {
    const int wholeLen = static_cast<int>(whole.size());
    const int padded = std::max(wholeLen, sh.forcedInt);
    auto wholeAt = [&](int k) {
        return k < padded - wholeLen ? '0' : whole[k - (padded - wholeLen)];
    };
    int fracLen = sh.fracPlaces;
    while (fracLen > sh.forcedFrac && fracDigit(fracLen - 1) == '0') --fracLen;

    const size_t bound = pattern.size() + static_cast<size_t>(padded) + 2;
    const size_t start = result.size();
    result.resize(start + bound);
    char* p = result.data() + start;
    if (negative) *p++ = '-';
    if (sh.suffix != std::string_view::npos) {
        // The places first, then plain text: the digits in one run, as the loop below
        // would lay them.
        for (int k = 0; k < padded; ++k) *p++ = wholeAt(k);
        if (fracLen > 0) *p++ = ',';
        for (int k = 0; k < fracLen; ++k) *p++ = fracDigit(k);
        for (size_t i = sh.suffix; i < pattern.size(); ++i) *p++ = pattern[i];
        result.resize(static_cast<size_t>(p - result.data()));
        return;
    }
    int intIndex = 0, fracIndex = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (i == sh.point) {
            if (sh.intPlaces == 0)
                for (int k = 0; k < padded; ++k) *p++ = wholeAt(k);
            if (fracLen > 0) *p++ = ',';
        } else if (isPlace(c) && i < sh.point) {
            // Digits the places cannot hold all go to the first place.
            const int at = padded - sh.intPlaces + intIndex;
            if (intIndex == 0) {
                for (int k = 0; k <= at; ++k) *p++ = wholeAt(k);
            } else if (at >= 0) {
                *p++ = wholeAt(at);
            }
            ++intIndex;
        } else if (isPlace(c)) {
            if (fracIndex < fracLen) *p++ = fracDigit(fracIndex);
            ++fracIndex;
        } else {
            *p++ = c;
        }
    }
    result.resize(static_cast<size_t>(p - result.data()));
}

// Exact binary arithmetic, used whenever the 18-digit view cannot decide otherwise: the
// value lies clearly off the half-way point. False when the slow path has to decide; then
// nothing was appended.
bool formatFast(double value, std::string_view pattern, const Shape& sh, std::string& result) {
    const double magnitude = std::fabs(value);
    if (sh.fracPlaces > kMaxFastDecimals ||
        !(magnitude * static_cast<double>(kPow10[sh.fracPlaces]) < 1e18))
        return false;
    const auto bits = std::bit_cast<uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    if (biased != 0) m |= uint64_t{1} << 52;
    const int shift = 1075 - std::max(biased, 1);  // magnitude = m / 2^shift
    using u128 = unsigned __int128;
    const u128 n = static_cast<u128>(m) * kPow10[sh.fracPlaces];
    uint64_t q = 0;
    if (shift <= 0) {
        q = static_cast<uint64_t>(n << -shift);
    } else if (shift < 120) {
        q = static_cast<uint64_t>(n >> shift);
        const u128 rest = n - (static_cast<u128>(q) << shift);
        const u128 half = static_cast<u128>(1) << (shift - 1);
        // Within about 1e-16 of the half-way point the 18 digits may round either way.
        const u128 margin = (n >> 53) + (half >> 52);
        if ((rest >= half ? rest - half : half - rest) <= margin) return false;
        if (rest >= half) ++q;
    }
    char wholeBuf[24];
    const uint64_t w = q / kPow10[sh.fracPlaces];
    const uint64_t f = q % kPow10[sh.fracPlaces];
    char* end = w ? std::to_chars(wholeBuf, wholeBuf + sizeof wholeBuf, w).ptr : wholeBuf;
    char fracBuf[kMaxFastDecimals];
    uint64_t rest = f;
    for (int i = sh.fracPlaces - 1; i >= 0; --i, rest /= 10)
        fracBuf[i] = static_cast<char>('0' + rest % 10);
    layout(result, pattern, sh, value < 0 && q != 0,
           std::string_view(wholeBuf, static_cast<size_t>(end - wholeBuf)),
           [&](int i) { return fracBuf[i]; });
    return true;
}

}  // namespace

std::string FormatPattern(double value, std::string_view pattern) {
    std::string result;
    AppendPattern(result, value, pattern);
    return result;
}

void AppendPattern(std::string& result, double value, std::string_view pattern) {
    AppendPattern(result, value, NumberPattern(pattern));
}

void AppendPattern(std::string& result, double value, const NumberPattern& numberPattern) {
    const std::string_view pattern = numberPattern.text();
    if (!std::isfinite(value) || pattern.empty()) return appendGeneralForm(result, value);
    const Shape& sh = numberPattern.shape();
    if (formatFast(value, pattern, sh, result)) return;

    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                 std::chars_format::scientific, kDigits - 1);
    char digits[kDigits + 1];
    int n = 0;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < kDigits) digits[n++] = *p;
    int exponent = 0;
    if (p < r.ptr) std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    int intLen = exponent + 1;  // digits before the decimal point
    if (intLen > kDigits) return appendGeneralForm(result, value);

    // Round half away from zero on the decimal digits.
    int count = std::min(intLen + sh.fracPlaces, kDigits);  // digits kept
    if (count < 0) {
        count = 0;
    } else if (count < kDigits && digits[count] >= '5') {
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
    const bool zero = std::all_of(digits, digits + count, [](char c) { return c == '0'; });
    auto digitAt = [&](int pos) { return pos >= 0 && pos < count ? digits[pos] : '0'; };

    char whole[kDigits + 2];
    int wholeLen = 0;
    for (int i = 0; i < intLen; ++i) {
        const char c = digitAt(i);
        if (wholeLen > 0 || c != '0') whole[wholeLen++] = c;
    }
    layout(result, pattern, sh, value < 0 && !zero,
           std::string_view(whole, static_cast<size_t>(wholeLen)),
           [&](int i) { return digitAt(intLen + i); });
}

}  // namespace ts
