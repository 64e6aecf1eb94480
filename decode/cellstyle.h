#pragma once
// Background of a log-table value cell, before any flag colour of the decoder replaces it.
#include <string_view>

#include "valuedecoder.h"

namespace ts {

constexpr Rgb kChecksumFailedColour = 0xFF0000;
constexpr Rgb kSelectedRowColour = 0xEEEE99;
constexpr Rgb kEvenRowColour = 0xDDDDDD;
constexpr Rgb kOddRowColour = 0xEEEEEE;

// Checksum failure beats the selected row, which beats the even/odd stripes.
Rgb RowBackground(int row, int selectedRow, bool checksumFailed);

// Motor currents get a touch of blue, temperatures a touch of red; both when the name has both.
Rgb ApplyColumnTint(Rgb colour, std::string_view columnName);

Rgb CellBackground(int row, int selectedRow, bool checksumFailed, std::string_view columnName);

}  // namespace ts
