#pragma once
// Number patterns such as "##0.0 A": '0' a digit always printed, '#' a digit printed only
// when significant, the first '.' the place of the decimal separator (printed as ','), any
// other character copied as it is. No grouping; negative values start with '-'.
#include <string>
#include <string_view>

namespace ts {

// A pattern read once, so loops that format many values with it do not read it again.
class NumberPattern {
  public:
    struct Shape {
        size_t point = std::string_view::npos;  // the first '.'
        int intPlaces = 0;
        int forcedInt = 0;  // integer places from the first '0' on
        int fracPlaces = 0;
        int forcedFrac = 0;  // fraction places up to the last '0'
        // Where the text after the places begins, when the pattern is places (with the
        // point) and then text holding no place and no '.'; otherwise npos.
        size_t suffix = std::string_view::npos;
    };

    constexpr explicit NumberPattern(std::string_view text) : text_(text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '.' && shape_.point == std::string_view::npos) {
                shape_.point = i;
            } else if (c == '0' || c == '#') {
                if (shape_.point == std::string_view::npos) {
                    ++shape_.intPlaces;
                    if (c == '0' || shape_.forcedInt > 0) ++shape_.forcedInt;
                } else {
                    ++shape_.fracPlaces;
                    if (c == '0') shape_.forcedFrac = shape_.fracPlaces;
                }
            }
        }
        size_t end = 0;
        while (end < text.size() && (text[end] == '0' || text[end] == '#' || text[end] == '.') &&
               (text[end] != '.' || end == shape_.point))
            ++end;
        bool plainAfter = end > 0 && (shape_.intPlaces > 0 || shape_.point < end);
        for (size_t i = end; i < text.size(); ++i)
            if (text[i] == '0' || text[i] == '#' || text[i] == '.') plainAfter = false;
        if (plainAfter) shape_.suffix = end;
    }
    constexpr std::string_view text() const { return text_; }
    constexpr const Shape& shape() const { return shape_; }

  private:
    std::string_view text_;
    Shape shape_;
};

// Rounds half away from zero to the pattern's decimals. Values of 1e18 and above, NaN and
// infinities ignore the pattern and print in short general form ("1E300", "NAN", "-INF").
std::string FormatPattern(double value, std::string_view pattern);
// The same text appended to `out`, for loops that fill one buffer.
void AppendPattern(std::string& out, double value, std::string_view pattern);
void AppendPattern(std::string& out, double value, const NumberPattern& pattern);

}  // namespace ts
