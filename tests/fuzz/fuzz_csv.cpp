// The CSV writer against the format written out plainly: fields joined by ";", a field with
// a ";" or a line break quoted with its quotes doubled, CR LF after every row.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "csvwriter.h"
#include "fuzzsupport.h"

namespace {

std::string expected(const ts::LogTable& table) {
    std::string out;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c > 0) out += ';';
            const std::string_view cell = table.cell(c, r);
            if (cell.find_first_of(";\r\n") == std::string_view::npos) {
                out += cell;
                continue;
            }
            out += '"';
            for (char ch : cell) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ts::LogTable table =
        ts::fuzz::TableFromBytes({reinterpret_cast<const char*>(data), size});
    std::string written;
    ts::CsvWriter([&](std::string_view s) { written += s; }).writeTable(table, {1, 0});
    if (written != expected(table)) {
        std::fprintf(stderr, "CSV differs from the format\n");
        std::abort();
    }
    return 0;
}
