#pragma once
// The program's number reading: "," is the decimal separator, "." is never one.
// Cell texts are read only through these, never through std::stod or the C locale.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ts {

// Leading blanks, optional sign, then decimal digits or hex digits after "$", "x" or "0x".
// Decimal values must fit in int32; hex values up to FFFFFFFF wrap like a 32-bit register.
std::optional<int32_t> ReadInteger(std::string_view text);

// Optional sign, digits with an optional "," and an optional exponent; blanks around allowed.
std::optional<double> ReadDecimal(std::string_view text);

}  // namespace ts
