#pragma once
// The log table as ";"-separated text, one line per row, CR LF line ends.
#include <functional>
#include <string>
#include <string_view>

#include "atomicfile.h"
#include "logtable.h"

namespace ts {

class CsvWriter {
  public:
    // The text written for a cell; by default the cell as stored. The returned text must stay
    // valid until the next call, so one reused buffer serves every cell.
    using CellText = std::function<std::string_view(int column, int row, std::string_view stored)>;

    static std::string quoteField(std::string_view text);
    // Appends the field, quoted when it holds the separator.
    static void appendField(std::string& out, std::string_view text);
    // The text arrives in blocks of whole lines.
    using Sink = std::function<void(std::string_view)>;
    static void write(const LogTable& table, const Sink& out, const CellText& cellText = {});
    // Empty result: written; otherwise the error text.
    static std::string save(const LogTable& table, const std::string& path,
                            const CellText& cellText = {});
};

}  // namespace ts
