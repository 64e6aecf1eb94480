#pragma once
// Numbers as the program writes them for people and other programs, in the C locale: the
// shortest text of a double, integers, fixed decimals, decimal comma and point, durations and
// clock times. The cells' own display patterns ("##0.0 A") are numberpattern's.
#include <charconv>
#include <string>
#include <string_view>

namespace ts {

// Whether the shortest text may use an exponent.
enum class Exponent {
    WhenShorter,  // "1e-07", "1e+22": std::to_chars's shortest form
    PastE15,      // "0.0000001"; an exponent only from 1e15 on
};
// The shortest text that reads back as the same double ("0.1", "-2.5").
std::string ShortestText(double value, Exponent exponent = Exponent::WhenShorter);
void AppendShortest(std::string& out, double value);

// An integer: "-12". Inline: the decoder and the row numbers append one a cell.
inline void AppendInteger(std::string& out, long long value) {
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}
std::string IntToText(long long value);

// How a value is rounded to fixed decimals.
enum class Rounding {
    // By the exact binary value, to the nearer text; exactly half-way between two:
    HalfEven,  // to the even digit, as std::to_chars and printf: 0.125 gives "0.12"
    HalfAway,  // away from zero, as Qt's QString::number: 0.125 gives "0.13"
    // The value times 10^decimals rounded half away from zero as a double, then divided back:
    // the log generator's rule (1.005 times 100 is 100.49999999999999: "1.00").
    ScaledHalfAway,
};
// When a negative value that rounds to zero keeps its "-".
enum class ZeroSign {
    Dropped,  // "0.00": the sign only when a digit is not zero
    Kept,     // "-0.00" for -0.001 (as Qt writes it); -0.0 itself is "0.00"
};
struct FixedRule {
    Rounding rounding = Rounding::HalfEven;
    ZeroSign zero = ZeroSign::Dropped;
};

// `decimals` (0 to 17) places after a ".", no grouping. Empty for NaN and infinities.
std::string FixedText(double value, int decimals, FixedRule rule = {});

// Which commas are decimal commas.
enum class Commas {
    All,            // every ",": a cell that holds one number
    BetweenDigits,  // only one with a digit on both sides: a text that has commas of its own
};
// The text with its decimal commas as points: the table stores a logged "." as ",", and files
// for other programs (KML, photo logs, the summary) want the point back.
std::string DecimalPoint(std::string_view text, Commas commas = Commas::All);
// Every "." as ",", in place: a number text as the table stores it.
void DecimalComma(std::string& text);

// For a pilot's eyes, as the log's own texts read: fixed decimals with a decimal comma
// ("3,41"), and integers grouped by thousands with a comma ("2,925").
std::string CommaFixedText(double value, int decimals);
std::string GroupedIntegerText(long long value);

// A duration's form.
enum class Hours {
    Always,        // "h:mm:ss"
    FromAnHourOn,  // "m:ss" below an hour, "h:mm:ss" from one on
    NoSeconds,     // "h:mm", to the nearest minute: a logbook's hours
};
// Whole seconds (rounded; a negative duration is 0), hours as many as it takes.
std::string DurationText(double seconds, Hours hours = Hours::Always);

// "hh:mm:ss" of whole seconds of the day; other seconds wrap round the day.
std::string ClockText(long long seconds);

}  // namespace ts
