#pragma once
// Where Prev and Next go: the error lines in numeric row/column order, never wrapping.
#include <optional>

#include "errorlinelist.h"

namespace ts {

// Below this many table rows (header included) Prev and Next do nothing.
constexpr int kMinRowsForErrorWalk = 10;

// First entry whose row is after the selected row.
std::optional<ErrorLine> NextErrorLine(const ErrorLineList& lines, int tableRows, int selectedRow);
// Last entry whose row is before the selected row.
std::optional<ErrorLine> PrevErrorLine(const ErrorLineList& lines, int tableRows, int selectedRow);

}  // namespace ts
