#include "csvwriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform.h"
#include "textutil.h"
#include "valuedecoder.h"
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

// Room putCell may use: separator, quotes, the formula mark, every byte doubled at most, and a
// word's slack.
inline size_t maxCellBytes(std::string_view text) { return 2 * text.size() + 12; }

// A field that holds the separator or a line break is quoted: unquoted, a line break would
// split the record.
inline bool needsQuotes(char c) { return c == ';' || c == '\n' || c == '\r'; }
inline bool needsQuotes(char c, CsvStyle style) {
    return c == style.separator || c == '\n' || c == '\r' || (style.quoteQuotes && c == '"');
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What may follow a number after a space: the units and states the decoded cells write
// ("m/s", "° C", "m   == ", "NC: up"). None of them lets a formula call a function, reach
// another program or another file: no "(", "|", "!", "[", quote or operator beyond these.
inline bool isUnitByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) ||
           std::string_view(" %/:=.,-_").find(c) != std::string_view::npos;
}

// Whether a text that begins with a sign is a number as the logs write them: digits with "."
// or "," before a fraction and maybe an exponent, then nothing, a logged value's flag
// (",'L'") or a unit after a space.
inline bool isNumberText(std::string_view t) {
    size_t i = 1;
    const auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && isDigit(t[i])) ++i;
        return i - from;
    };
    size_t count = digits();
    if (i + 1 < t.size() && (t[i] == '.' || t[i] == ',') && isDigit(t[i + 1])) {
        ++i;
        count += digits();
    }
    if (count == 0) return false;
    if (i + 1 < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        const size_t mark = i++;
        if (t[i] == '+' || t[i] == '-') ++i;
        if (digits() == 0) i = mark;
    }
    const std::string_view rest = t.substr(i);
    if (rest.empty()) return true;
    if (rest.size() == 4 && rest[0] == ',' && rest[1] == '\'' && rest[3] == '\'')
        return rest[2] >= ' ' && rest[2] <= '~';
    return rest[0] == ' ' && std::all_of(rest.begin(), rest.end(), isUnitByte);
}

// The usual short number in a word's low n bytes (the rest zero), as isNumberText takes it: a
// sign, then digits with at most one "," or "." among them, a digit last.
inline bool isShortNumber(uint64_t word, size_t n) {
    const auto sign = static_cast<unsigned char>(word);
    if (sign != '-' && sign != '+') return false;
    bool separator = false, digit = false;
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(word >> (8 * i));
        digit = static_cast<unsigned>(b - '0') < 10u;
        if (digit) continue;
        if ((b != ',' && b != '.') || separator) return false;
        separator = true;
    }
    return digit;
}

// OWASP's rule: a spreadsheet runs a field that begins with "=", "@", a tab or a CR as a
// formula, and one that begins with a sign unless it is a number. A table, as every cell is
// looked at: 1 a formula, 2 a sign.
constexpr auto kFormulaStart = [] {
    std::array<uint8_t, 256> starts{};
    for (const unsigned char c : {'=', '@', '\t', '\r'}) starts[c] = 1;
    starts['+'] = starts['-'] = 2;
    return starts;
}();
inline uint8_t formulaStart(char c) { return kFormulaStart[static_cast<unsigned char>(c)]; }
inline bool runsAsFormula(std::string_view text) {
    if (text.empty()) return false;
    const uint8_t start = formulaStart(text[0]);
    return start == 1 || (start == 2 && !isNumberText(text));
}

// The cell as stored, quoted when needsQuotes says so, after a separator if asked, at p;
// returns its end. Most cells are one word: looked at for those bytes and stored whole, the
// slack to be written over by what follows.
inline char* putCell(char* p, std::string_view text, bool separator) {
    *p = ';';
    p += separator;
    const size_t n = text.size();
    const bool short8 = n - 1 < 8;
    const uint64_t word = short8 ? loadShort(text.data(), n) : 0;
    // Line breaks and a leading tab or CR are found among the bytes below 0x0E; the rare word
    // with one of the others takes the exact test below.
    if (short8 && !hasByte(word, ';', n) && !hasByteBelow(word, 0x0E, n)) {
        std::memcpy(p, &word, sizeof word);
        // A sign first: a number as a rule, else the text again after the formula mark.
        if (formulaStart(static_cast<char>(word))) [[unlikely]] {
            if (!isShortNumber(word, n) && runsAsFormula(text)) {
                *p++ = '\'';
                std::memcpy(p, &word, sizeof word);
            }
        }
        return p + n;
    }
    if (n == 0) return p;  // an empty text may have no address to copy from
    const bool formula = runsAsFormula(text);
    if (std::none_of(text.begin(), text.end(), [](char c) { return needsQuotes(c); })) {
        *p = '\'';
        p += formula;
        std::memcpy(p, text.data(), n);
        return p + n;
    }
    *p++ = '"';
    *p = '\'';
    p += formula;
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

// Up to this many columns a block keeps the last value of each; wider tables decode every
// cell afresh rather than hold a memory that grows with their width.
constexpr int kRememberedColumns = 4096;

// The rule of every column, from the header row.
struct DecodedColumns {
    explicit DecodedColumns(const LogTable& header) {
        const int columns = header.columnCount();
        rules.resize(static_cast<size_t>(columns));
        remembered.resize(rules.size());
        for (int c = 0; c < columns; ++c) {
            rules[c] = RuleForColumn(header.cell(c, 0));
            remembered[c] = columns <= kRememberedColumns && rules[c] != Rule::None;
        }
    }
    std::vector<Rule> rules;
    std::vector<char> remembered;
};

// Cell texts are a few bytes: a plain loop beats a call to memcmp.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// One block's decoding: ParseValue keeps no state between cells, so a block needs nothing
// from the blocks before it.
struct BlockDecoder {
    BlockDecoder(const DecodedColumns& columns, const ErrorCodeTexts* errorCodes)
        : columns(columns), errorCodes(errorCodes) {
        if (columns.rules.size() <= static_cast<size_t>(kRememberedColumns))
            last.resize(columns.rules.size());
    }

    // The text written for a cell.
    std::string_view text(int c, int r, std::string_view stored) {
        if (r == 0 || c == 0) return stored;
        // ParseValue shows such a cell trimmed and changes nothing else ("ele_raw" has a
        // rule of its own).
        const Rule rule = columns.rules[c];
        if (rule == Rule::None) return Trim(stored);
        const std::string_view trimmed = Trim(stored);
        if (columns.remembered[c]) {
            Last& l = last[c];
            if (!l.valid || !sameText(l.text, trimmed)) {
                ParseValueInto(rule, trimmed, errorCodes, l.decoded);
                l.text.assign(trimmed);
                l.valid = true;
            }
            return l.decoded.text;
        }
        ParseValueInto(rule, trimmed, errorCodes, cell);
        return cell.text;
    }

    const DecodedColumns& columns;
    const ErrorCodeTexts* errorCodes;
    DecodedCell cell;  // one text buffer for the cells decoded afresh
    // ParseValue turns a text always into the same display text, so a value that repeats
    // the one above it (a constant column, an idle motor) is not decoded again.
    struct Last {
        std::string text;
        DecodedCell decoded;
        bool valid = false;
    };
    std::vector<Last> last;
};

// Cells [first, last) of the table in the writer's cell texts; see formatCells. `columns`:
// the rules of the table's columns, for decoded texts.
template <class Flush>
std::string* formatBlock(const LogTable& table, const CsvCells& cells,
                         const DecodedColumns* columns, size_t first, size_t last,
                         std::string* part, const Flush& flush) {
    if (cells.texts == CellTexts::Stored) return formatStoredCells(table, first, last, part, flush);
    BlockDecoder d(*columns, cells.errorCodes);
    return formatCells(
        table, first, last,
        [&d](int c, int r, std::string_view stored) { return d.text(c, r, stored); }, part, flush);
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
};

void formatBlockParts(const LogTable& table, const CsvCells& cells, const DecodedColumns* columns,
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
    const size_t all =
        static_cast<size_t>(table.columnCount()) * static_cast<size_t>(table.rowCount());
    const size_t first = block.index * blockCells;
    const size_t last = std::min(all, first + blockCells);
    std::string* part = nextPart();
    part = formatBlock(table, cells, columns, first, last, part, flush);
    if (!part->empty()) ++block.used;
}

}  // namespace

std::string CsvWriter::quoteField(std::string_view text, CsvStyle style) {
    std::string out;
    appendField(out, text, style);
    return out;
}

void CsvWriter::appendField(std::string& out, std::string_view text, CsvStyle style) {
    // Most cells are a few bytes: a plain loop beats a call to memchr, and the table's style
    // one with its separator known.
    const bool plain =
        style.separator == ';' && !style.quoteQuotes
            ? std::none_of(text.begin(), text.end(), [](char c) { return needsQuotes(c); })
            : std::none_of(text.begin(), text.end(),
                           [style](char c) { return needsQuotes(c, style); });
    const bool formula = style.markFormulas && runsAsFormula(text);
    if (plain) {
        if (formula) out += '\'';
        out += text;
        return;
    }
    out += '"';
    if (formula) out += '\'';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void CsvWriter::writeRows(const LogTable& table, int from, int to, std::string_view prepared) {
    from = std::max(from, 0);
    to = std::min(to, table.rowCount());
    if (from >= to) return;
    if (block_.capacity() < kPartRoom) block_.reserve(kPartRoom);
    const auto flush = [this](std::string* part) {
        out_(*part);
        part->clear();
        return part;
    };
    if (prepared.empty() || from == 0) {
        const auto columns = static_cast<size_t>(table.columnCount());
        if (columns == 0) {
            for (int r = from; r < to; ++r) block_ += "\r\n";
        } else {
            std::optional<DecodedColumns> rules;
            if (cells_.texts == CellTexts::Decoded) rules.emplace(table);
            formatBlock(table, cells_, rules ? &*rules : nullptr,
                        columns * static_cast<size_t>(from), columns * static_cast<size_t>(to),
                        &block_, flush);
        }
    } else {
        // Each row: its number, then the rest of its line as prepareRows left it after its
        // length.
        for (int r = from; r < to; ++r) {
            appendField(block_, table.cell(0, r));
            uint32_t length = 0;
            if (prepared.size() >= sizeof length) {
                std::memcpy(&length, prepared.data(), sizeof length);
                prepared.remove_prefix(sizeof length);
            }
            length = static_cast<uint32_t>(std::min<size_t>(length, prepared.size()));
            block_.append(prepared.data(), length);
            prepared.remove_prefix(length);
            if (block_.size() >= kBlockBytes) flush(&block_);
        }
    }
    if (!block_.empty()) out_(block_);
    block_.clear();
}

void CsvWriter::prepareRows(const LogTable& header, const LogTable& rows,
                            std::string& prepared) const {
    size_t used = prepared.size();
    const auto room = [&](size_t n) {
        if (prepared.size() - used < n)
            prepared.resize(std::max(used + n, std::max<size_t>(2 * prepared.size(), 64u << 10)));
        return prepared.data() + used;
    };
    std::optional<DecodedColumns> rules;
    std::optional<BlockDecoder> decoder;
    if (cells_.texts == CellTexts::Decoded) {
        rules.emplace(header);
        decoder.emplace(*rules, cells_.errorCodes);
    }
    const int columns = std::min(rows.columnCount(), header.columnCount());
    for (int r = 1; r < rows.rowCount(); ++r) {
        room(sizeof(uint32_t));
        const size_t lengthAt = used;
        used += sizeof(uint32_t);
        if (decoder) {
            for (int c = 1; c < columns; ++c) {
                const std::string_view text = decoder->text(c, r, rows.cell(c, r));
                used = static_cast<size_t>(putCell(room(maxCellBytes(text)), text, true) -
                                           prepared.data());
            }
        } else {
            rows.forEachCell(r, 1, rows.columnCount(), [&](std::string_view text) {
                used = static_cast<size_t>(putCell(room(maxCellBytes(text)), text, true) -
                                           prepared.data());
            });
        }
        std::memcpy(room(2), "\r\n", 2);
        used += 2;
        const auto length = static_cast<uint32_t>(used - lengthAt - sizeof(uint32_t));
        std::memcpy(prepared.data() + lengthAt, &length, sizeof length);
    }
    prepared.resize(used);
}

void CsvWriter::writeTable(const LogTable& table, CsvThreads threads) {
    const unsigned count = threads.count ? threads.count : os::UsableCores();
    const size_t cells =
        static_cast<size_t>(table.columnCount()) * static_cast<size_t>(table.rowCount());
    // Decoded text runs longer than the stored, so half a part of stored text a block.
    const size_t blockCells =
        threads.blockCells ? threads.blockCells : cellsForBytes(table, kBlockBytes / 2);
    const size_t blocks = (cells + blockCells - 1) / blockCells;
    if (count <= 1 || blocks <= 1) return writeRows(table, 0, table.rowCount());
    std::optional<DecodedColumns> rules;
    if (cells_.texts == CellTexts::Decoded) rules.emplace(table);
    const DecodedColumns* columns = rules ? &*rules : nullptr;
    const auto workers = static_cast<unsigned>(std::min<size_t>(count, blocks));
    // At most two blocks a worker held at once: the memory stays bounded.
    OrderedWork<FormattedBlock> formatted(
        [&](FormattedBlock& block) { formatBlockParts(table, cells_, columns, blockCells, block); },
        workers, 2 * static_cast<size_t>(workers));
    std::vector<std::vector<std::string>> spareParts;
    const auto handOutFront = [&] {
        FormattedBlock& block = formatted.front();
        for (size_t p = 0; p < block.used; ++p) out_(block.parts[p]);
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
}

std::string CsvWriter::save(const LogTable& table, const std::string& path) {
    return WriteFileAtomically(path, [&](AtomicFile& f) {
        CsvWriter([&f](std::string_view s) { f.write(s); }).writeTable(table);
    });
}

}  // namespace ts
