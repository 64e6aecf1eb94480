#pragma once
// Shared by the fuzz targets: the input as a log table, and a comparison of two loads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "logloader.h"

namespace ts::fuzz {

// Rows are lines, cells are tab-separated: a table of any shape from any bytes.
LogTable TableFromBytes(std::string_view bytes);

// Empty when the two loads agree on everything the program shows; otherwise the first
// difference.
std::string Difference(const LoadResult& a, const LoadResult& b);

}  // namespace ts::fuzz
