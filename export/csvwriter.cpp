#include "csvwriter.h"

namespace ts {

namespace {
// Lines are gathered into blocks of about this size before they go to the sink.
constexpr size_t kBlockBytes = 1u << 20;
}  // namespace

std::string CsvWriter::quoteField(std::string_view text) {
    std::string out;
    appendField(out, text);
    return out;
}

void CsvWriter::appendField(std::string& out, std::string_view text) {
    if (text.find(';') == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void CsvWriter::write(const LogTable& table, const Sink& out, const CellText& cellText) {
    std::string block;
    block.reserve(kBlockBytes + (kBlockBytes >> 2));
    const int columns = table.columnCount();
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0) block += ';';
            const std::string_view stored = table.cell(c, r);
            appendField(block, cellText ? cellText(c, r, stored) : stored);
            // A row of a million columns goes out in parts, not as one long text.
            if (block.size() >= kBlockBytes) {
                out(block);
                block.clear();
            }
        }
        block += "\r\n";
    }
    if (!block.empty()) out(block);
}

std::string CsvWriter::save(const LogTable& table, const std::string& path,
                            const CellText& cellText) {
    return WriteFileAtomically(path, [&](AtomicFile& f) {
        write(
            table, [&f](std::string_view s) { f.write(s); }, cellText);
    });
}

}  // namespace ts
