/*
 * Picks a cell's colour in two steps: the row's state gives the base, then the column name
 * brightens single channels of it. Colours are packed with red in bits 16 to 23 and blue in the
 * lowest eight.
 */
#include "cellstyle.h"

#include <algorithm>

namespace ts {

namespace {

constexpr int kTint = 8;

Rgb AddToChannel(Rgb colour, int shift) {
    // The cap stops a carry into the neighbouring channel: 0xEE becomes 0xF6, 0xFF stays 0xFF.
    const int channel = std::min(255, static_cast<int>((colour >> shift) & 0xFF) + kTint);
    return (colour & ~(Rgb{0xFF} << shift)) | (static_cast<Rgb>(channel) << shift);
}

}  // namespace

Rgb RowBackground(int row, int selectedRow, bool checksumFailed) {
    if (checksumFailed) return kChecksumFailedColour;
    if (row == selectedRow) return kSelectedRowColour;
    return row % 2 == 0 ? kEvenRowColour : kOddRowColour;
}

Rgb ApplyColumnTint(Rgb colour, std::string_view columnName) {
    if (columnName.find("_Current") != std::string_view::npos) colour = AddToChannel(colour, 0);
    if (columnName.find("_Temp") != std::string_view::npos) colour = AddToChannel(colour, 16);
    return colour;
}

Rgb CellBackground(int row, int selectedRow, bool checksumFailed, std::string_view columnName) {
    return ApplyColumnTint(RowBackground(row, selectedRow, checksumFailed), columnName);
}

}  // namespace ts
