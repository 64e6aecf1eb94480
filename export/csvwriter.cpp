#include "csvwriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "cpucores.h"
#include "workqueue.h"

namespace ts {

namespace {
// Lines are gathered into parts of about this size before they go to the sink.
constexpr size_t kBlockBytes = 1u << 20;
// Room for a part and the cell that takes it past kBlockBytes, as a rule.
constexpr size_t kPartRoom = kBlockBytes + (kBlockBytes >> 2);

// Appends cells [first, last) of the table, counted row by row (row * columns + column), to
// *part; a part that has grown to kBlockBytes goes to `flush`, which returns the next part.
template <class Text, class Flush>
std::string* formatCells(const LogTable& table, size_t first, size_t last, const Text& text,
                         std::string* part, const Flush& flush) {
    const auto columns = static_cast<size_t>(table.columnCount());
    while (first < last) {
        const auto row = static_cast<int>(first / columns);
        const size_t rowEnd = (first / columns + 1) * columns;
        const size_t stop = std::min(last, rowEnd);
        for (auto column = static_cast<int>(first % columns); first < stop; ++first, ++column) {
            if (column > 0) *part += ';';
            CsvWriter::appendField(*part, text(column, row, table.cell(column, row)));
            // A row of a million columns goes out in parts, not as one long text.
            if (part->size() >= kBlockBytes) part = flush(part);
        }
        if (first == rowEnd) *part += "\r\n";
    }
    return part;
}

// The n bytes at s (1 to 8) in the low bytes of a word, the rest zero; reads no byte
// outside them.
inline uint64_t loadShort(const char* s, size_t n) {
    if (n >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, s, 4);
        std::memcpy(&hi, s + n - 4, 4);
        return lo | (uint64_t{hi} << (8 * (n - 4)));
    }
    const auto at = [s](size_t i) { return uint64_t{static_cast<unsigned char>(s[i])}; };
    return at(0) | at(n / 2) << (8 * (n / 2)) | at(n - 1) << (8 * (n - 1));
}

// Whether one of the low n bytes of word (the rest zero) is below `limit` (at most 0x80).
inline bool hasByteBelow(uint64_t word, uint8_t limit, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t low = n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
    const uint64_t x = word | ~low;  // the bytes past n count as 0xFF, never below
    return ((x - kOnes * limit) & ~x & (kOnes << 7)) != 0;
}

// Whether one of the low n bytes of word (the rest zero) is c (not zero).
inline bool hasByte(uint64_t word, char c, size_t n) {
    return hasByteBelow(word ^ (0x0101010101010101ull * static_cast<unsigned char>(c)), 1, n);
}

// Room putCell may use: separator, quotes, every byte doubled at most, and a word's slack.
inline size_t maxCellBytes(std::string_view text) { return 2 * text.size() + 11; }

// A field that holds the separator or a line break is quoted: unquoted, a line break would
// split the record.
inline bool needsQuotes(char c) { return c == ';' || c == '\n' || c == '\r'; }

// The cell as stored, quoted when needsQuotes says so, after a separator if asked, at p;
// returns its end. Most cells are one word: looked at for those bytes and stored whole, the
// slack to be written over by what follows.
inline char* putCell(char* p, std::string_view text, bool separator) {
    *p = ';';
    p += separator;
    const size_t n = text.size();
    const bool short8 = n - 1 < 8;
    const uint64_t word = short8 ? loadShort(text.data(), n) : 0;
    // Line breaks are found among the bytes below 0x0E; the rare word with one of the others
    // takes the exact test below.
    if (short8 && !hasByte(word, ';', n) && !hasByteBelow(word, 0x0E, n)) {
        std::memcpy(p, &word, sizeof word);
        return p + n;
    }
    if (n == 0) return p;  // an empty text may have no address to copy from
    if (std::none_of(text.begin(), text.end(), needsQuotes)) {
        std::memcpy(p, text.data(), n);
        return p + n;
    }
    *p++ = '"';
    for (const char c : text) {
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    *p++ = '"';
    return p;
}

// formatCells for the cells as stored, the usual case and the one that must be quick: the
// text goes straight into the part's bytes.
template <class Flush>
std::string* formatStoredCells(const LogTable& table, size_t first, size_t last, std::string* part,
                               const Flush& flush) {
    const auto columns = static_cast<size_t>(table.columnCount());
    size_t used = part->size();
    // Room for n more bytes; the part is cut back to `used` before it leaves. Grown in small
    // steps, as growing clears the bytes.
    const auto room = [&](size_t n) {
        if (part->size() - used < n) part->resize(used + std::max<size_t>(n, 64u << 10));
        return part->data() + used;
    };
    while (first < last) {
        const size_t row = first / columns;
        const size_t rowEnd = (row + 1) * columns;
        const size_t stop = std::min(last, rowEnd);
        bool separator = first % columns > 0;
        const auto put = [&](std::string_view text) {
            char* p = room(maxCellBytes(text));
            used = static_cast<size_t>(putCell(p, text, separator) - part->data());
            separator = true;
            // A row of a million columns goes out in parts, not as one long text.
            if (used >= kBlockBytes) {
                part->resize(used);
                part = flush(part);
                used = part->size();
            }
        };
        table.forEachCell(static_cast<int>(row), static_cast<int>(first % columns),
                          static_cast<int>(stop - row * columns), put);
        first = stop;
        if (first == rowEnd) {
            char* p = room(2);
            p[0] = '\r';
            p[1] = '\n';
            used += 2;
        }
    }
    part->resize(used);
    return part;
}

// How many cells make about `bytes` of stored text, judged from cells spread over the table.
size_t cellsForBytes(const LogTable& table, size_t bytes) {
    const auto columns = static_cast<size_t>(table.columnCount());
    const size_t cells = columns * static_cast<size_t>(table.rowCount());
    const size_t samples = std::min<size_t>(cells, 4096);
    size_t text = 0;
    for (size_t k = 0; k < samples; ++k) {
        const size_t i = k * cells / samples;
        text += table.cell(static_cast<int>(i % columns), static_cast<int>(i / columns)).size() + 1;
    }
    const size_t perCell = samples ? std::max<size_t>(1, text / samples) : 1;
    return std::max<size_t>(1, bytes / perCell);
}

// The text of one block of cells, formatted on a worker; its parts serve again for a later
// block once they went to the sink.
struct FormattedBlock {
    size_t index = 0;
    std::vector<std::string> parts;
    size_t used = 0;
    std::function<void()> done;
};

void formatBlock(const LogTable& table, const CsvWriter::MakeBlockCells& makeCells,
                 size_t blockCells, FormattedBlock& block) {
    block.used = 0;
    auto nextPart = [&block]() -> std::string* {
        if (block.parts.size() == block.used) block.parts.emplace_back().reserve(kPartRoom);
        std::string* p = &block.parts[block.used];
        p->clear();
        return p;
    };
    const auto flush = [&](std::string*) {
        ++block.used;
        return nextPart();
    };
    CsvWriter::BlockCells cells = makeCells ? makeCells() : CsvWriter::BlockCells{};
    const size_t all =
        static_cast<size_t>(table.columnCount()) * static_cast<size_t>(table.rowCount());
    const size_t first = block.index * blockCells;
    const size_t last = std::min(all, first + blockCells);
    std::string* part = nextPart();
    if (cells.text)
        part = formatCells(table, first, last, cells.text, part, flush);
    else
        part = formatStoredCells(table, first, last, part, flush);
    if (!part->empty()) ++block.used;
    block.done = std::move(cells.done);
}

}  // namespace

std::string CsvWriter::quoteField(std::string_view text) {
    std::string out;
    appendField(out, text);
    return out;
}

void CsvWriter::appendField(std::string& out, std::string_view text) {
    // Most cells are a few bytes: a plain loop beats a call to memchr.
    const bool plain = std::none_of(text.begin(), text.end(), needsQuotes);
    if (plain) {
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

namespace {

// Rows [first, last) of the table to `out`, gathered in `block`, which is left empty.
void writeRows(const LogTable& table, int first, int last, const CsvWriter::Sink& out,
               const CsvWriter::CellText& cellText, std::string& block) {
    if (block.capacity() < kPartRoom) block.reserve(kPartRoom);
    const auto columns = static_cast<size_t>(table.columnCount());
    if (columns == 0) {
        for (int r = first; r < last; ++r) block += "\r\n";
    } else {
        const size_t from = columns * static_cast<size_t>(first);
        const size_t to = columns * static_cast<size_t>(last);
        const auto flush = [&out](std::string* part) {
            out(*part);
            part->clear();
            return part;
        };
        if (cellText)
            formatCells(table, from, to, cellText, &block, flush);
        else
            formatStoredCells(table, from, to, &block, flush);
    }
    if (!block.empty()) out(block);
    block.clear();
}

}  // namespace

void CsvWriter::write(const LogTable& table, const Sink& out, const CellText& cellText) {
    std::string block;
    writeRows(table, 0, table.rowCount(), out, cellText, block);
}

void CsvRowStream::write(const LogTable& table, int from, int to, std::string_view prepared) {
    from = std::max(from, 0);
    to = std::min(to, table.rowCount());
    if (from >= to) return;
    if (prepared.empty()) return writeRows(table, from, to, out_, {}, block_);
    // Each row: its number, then the rest of its line as prepare() left it after its length.
    if (block_.capacity() < kPartRoom) block_.reserve(kPartRoom);
    for (int r = from; r < to; ++r) {
        CsvWriter::appendField(block_, table.cell(0, r));
        uint32_t length = 0;
        if (prepared.size() >= sizeof length) {
            std::memcpy(&length, prepared.data(), sizeof length);
            prepared.remove_prefix(sizeof length);
        }
        length = static_cast<uint32_t>(std::min<size_t>(length, prepared.size()));
        block_.append(prepared.data(), length);
        prepared.remove_prefix(length);
        if (block_.size() >= kBlockBytes) {
            out_(block_);
            block_.clear();
        }
    }
    if (!block_.empty()) out_(block_);
    block_.clear();
}

size_t CsvRowStream::beginPrepared(std::string& prepared) {
    const size_t at = prepared.size();
    prepared.append(sizeof(uint32_t), '\0');
    return at;
}

void CsvRowStream::endPrepared(std::string& prepared, size_t lengthAt) {
    const auto length = static_cast<uint32_t>(prepared.size() - lengthAt - sizeof(uint32_t));
    std::memcpy(prepared.data() + lengthAt, &length, sizeof length);
}

void CsvRowStream::prepare(const LogTable&, const LogTable& rows, std::string& prepared) {
    size_t used = prepared.size();
    const auto room = [&](size_t n) {
        if (prepared.size() - used < n)
            prepared.resize(std::max(used + n, std::max<size_t>(2 * prepared.size(), 64u << 10)));
        return prepared.data() + used;
    };
    for (int r = 1; r < rows.rowCount(); ++r) {
        room(sizeof(uint32_t));
        const size_t lengthAt = used;
        used += sizeof(uint32_t);
        rows.forEachCell(r, 1, rows.columnCount(), [&](std::string_view text) {
            used = static_cast<size_t>(putCell(room(maxCellBytes(text)), text, true) -
                                       prepared.data());
        });
        std::memcpy(room(2), "\r\n", 2);
        used += 2;
        const auto length = static_cast<uint32_t>(used - lengthAt - sizeof(uint32_t));
        std::memcpy(prepared.data() + lengthAt, &length, sizeof length);
    }
    prepared.resize(used);
}

void CsvWriter::writeParallel(const LogTable& table, const Sink& out,
                              const MakeBlockCells& makeCells, CsvThreads threads) {
    const unsigned count = threads.count ? threads.count : UsableCores();
    const size_t cells =
        static_cast<size_t>(table.columnCount()) * static_cast<size_t>(table.rowCount());
    // Decoded text runs longer than the stored, so half a part of stored text a block.
    const size_t blockCells =
        threads.blockCells ? threads.blockCells : cellsForBytes(table, kBlockBytes / 2);
    const size_t blocks = (cells + blockCells - 1) / blockCells;
    if (count > 1 && blocks > 1) {
        const auto workers = static_cast<unsigned>(std::min<size_t>(count, blocks));
        // At most two blocks a worker held at once: the memory stays bounded.
        OrderedWork<FormattedBlock> formatted(
            [&](FormattedBlock& block) { formatBlock(table, makeCells, blockCells, block); },
            workers, 2 * static_cast<size_t>(workers));
        std::vector<std::vector<std::string>> spareParts;
        const auto handOutFront = [&] {
            FormattedBlock& block = formatted.front();
            for (size_t p = 0; p < block.used; ++p) out(block.parts[p]);
            if (block.done) block.done();
            spareParts.push_back(std::move(block.parts));
            formatted.pop();
        };
        for (size_t b = 0; b < blocks; ++b) {
            while (formatted.full()) handOutFront();
            FormattedBlock block;
            block.index = b;
            if (!spareParts.empty()) {
                block.parts = std::move(spareParts.back());
                spareParts.pop_back();
            }
            formatted.push(std::move(block));
        }
        while (!formatted.empty()) handOutFront();
        return;
    }
    BlockCells one = makeCells ? makeCells() : BlockCells{};
    write(table, out, one.text);
    if (one.done) one.done();
}

std::string CsvWriter::save(const LogTable& table, const std::string& path,
                            const CellText& cellText) {
    return WriteFileAtomically(path, [&](AtomicFile& f) {
        const Sink sink = [&f](std::string_view s) { f.write(s); };
        // A caller's cell text need not be safe on several threads.
        if (cellText)
            write(table, sink, cellText);
        else
            writeParallel(table, sink);
    });
}

}  // namespace ts
