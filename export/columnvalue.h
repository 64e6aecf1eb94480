#pragma once
// Reading a value of the log table by column name, as the track exports do.
#include <string>
#include <string_view>

#include "logtable.h"

namespace ts {

inline constexpr std::string_view kNotFound = "not found";

// The column whose row-0 text equals name in ASCII upper case, among columns 1 up to the
// spare column (not included); the last match wins. -1 when there is none.
int FindExportColumn(const LogTable& table, std::string_view name);

// Field `field` (from 1) of a ','-separated cell; 0 or less gives the whole text, a field
// beyond the last gives the last.
std::string_view CellField(std::string_view text, int field);

// The text of the named column in `row`, whole (field 0) or one field of it, as stored;
// "not found" when the table has no such column.
std::string ColumnValue(const LogTable& table, std::string_view name, int row, int field);

}  // namespace ts
