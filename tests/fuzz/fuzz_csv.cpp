// The CSV writer against the format written out plainly: fields joined by ";", a field with
// a ";" or a line break quoted with its quotes doubled, a field a spreadsheet would run as a
// formula marked with a leading "'", CR LF after every row.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "csvwriter.h"
#include "fuzzsupport.h"

namespace {

// "=", "@", tab and CR always start a formula; a sign does unless a number follows it: digits
// with one "." or "," before the fraction and an exponent, then nothing, a flag (",'L'") or a
// unit after a space. Bytes past ASCII count as unit text only (\x01 here).
bool runsAsFormula(std::string_view cell) {
    if (cell.empty()) return false;
    if (std::string_view("=@\t\r").find(cell[0]) != std::string_view::npos) return true;
    if (cell[0] != '+' && cell[0] != '-') return false;
    static const std::regex number(
        "[+-]([0-9]+([.,][0-9]+)?|[.,][0-9]+)([eE][+-]?[0-9]+)?"
        "(|,'[ -~]'| [a-zA-Z0-9 %/:=.,_\\-\x01]*)");
    std::string ascii(cell);
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '\x01';
        else if (c == '\x01')
            c = '\x02';
    return !std::regex_match(ascii, number);
}

std::string expected(const ts::LogTable& table) {
    std::string out;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c > 0) out += ';';
            const std::string_view cell = table.cell(c, r);
            const char* mark = runsAsFormula(cell) ? "'" : "";
            if (cell.find_first_of(";\r\n") == std::string_view::npos) {
                out += mark;
                out += cell;
                continue;
            }
            out += '"';
            out += mark;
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
