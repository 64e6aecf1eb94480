#pragma once
// Where "Go to" jumps: a point number, or a time of day (H:MM or H:MM:SS) meaning the first
// point whose GPS time of day is at or after it.
#include <optional>
#include <string_view>

#include "logtable.h"

namespace ts {

std::optional<int> FindGoToRow(const LogTable& table, std::string_view text);

// Seconds since midnight of a "time" cell ("2026-05-14T10:00:01Z"), or none.
std::optional<int> TimeOfDayOfCell(std::string_view cell);

}  // namespace ts
