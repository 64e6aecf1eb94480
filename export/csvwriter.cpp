#include "csvwriter.h"

namespace ts {

std::string CsvWriter::quoteField(std::string_view text) {
    if (text.find(';') == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void CsvWriter::write(const LogTable& table, const Sink& out, const CellText& cellText) {
    std::string line;
    for (int r = 0; r < table.rowCount(); ++r) {
        line.clear();
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c > 0) line += ';';
            const std::string_view stored = table.cell(c, r);
            if (cellText) {
                line += quoteField(cellText(c, r, stored));
            } else if (stored.find(';') != std::string_view::npos) {
                line += quoteField(stored);
            } else {
                line += stored;
            }
            // A row of a million columns goes out in parts, not as one long text.
            if (line.size() >= (1u << 16)) {
                out(line);
                line.clear();
            }
        }
        line += "\r\n";
        out(line);
    }
}

std::string CsvWriter::save(const LogTable& table, const std::string& path,
                            const CellText& cellText) {
    return WriteFileAtomically(path, [&](AtomicFile& f) {
        write(
            table, [&f](std::string_view s) { f.write(s); }, cellText);
    });
}

}  // namespace ts
