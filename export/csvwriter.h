#pragma once
// The log table as ";"-separated text, one line per row, CR LF line ends. One writer makes
// every CSV of the program: the cells as stored or as decoded, from a whole table after the
// load or from the rows a load hands on while it reads.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "atomicfile.h"
#include "logtable.h"

namespace ts {

class ErrorCodeTexts;

// The text of a value cell: as logged, or the display text that ParseValue gives it. The
// header row and the point numbers are written as stored either way. Decoding only makes
// the text: the faults are counted by the load's decoding pass.
enum class CellTexts { Stored, Decoded };
struct CsvCells {
    CellTexts texts = CellTexts::Stored;
    const ErrorCodeTexts* errorCodes = nullptr;  // for Decoded; null: codes as bare numbers
};

// How fields are quoted. The table's CSV (";") quotes a field that holds the separator or a
// line break and leaves a quote alone, as the device's tools do; the logbook (",") quotes one
// that holds a quote too, as RFC 4180 asks. The photo log's names must match the photo files,
// so it marks no formulas.
struct CsvStyle {
    char separator = ';';
    bool quoteQuotes = false;
    bool markFormulas = true;
};
inline constexpr CsvStyle kLogbookCsv{',', true};
inline constexpr CsvStyle kPhotoLogCsv{',', true, false};

// How a whole table is shared out.
struct CsvThreads {
    unsigned count = 0;     // 0: one for every core this process may use
    size_t blockCells = 0;  // cells in a block; 0: about half a megabyte of stored text
};

class CsvWriter {
  public:
    // The text arrives in blocks of whole lines, a very wide row in parts.
    using Sink = std::function<void(std::string_view)>;

    explicit CsvWriter(Sink out, CsvCells cells = {}) : out_(std::move(out)), cells_(cells) {}

    static std::string quoteField(std::string_view text, CsvStyle style = {});
    // Appends the field, quoted as the style asks. A field that a spreadsheet would run as a
    // formula gets a leading "'" (OWASP's rule) where the style marks formulas: one that begins
    // with "=", "+", "-", "@", a tab or a CR and is no number. A number stays as it is, also
    // with what logs and decoded cells write after it ("-5,3", "-5.3", "+3", "-1,'L'",
    // "-0,1 m/s", "-7,0 °").
    static void appendField(std::string& out, std::string_view text, CsvStyle style = {});

    // The whole table, formatted in blocks on several threads (at most two blocks a thread
    // held at once) and handed to the sink in row order on the calling thread.
    void writeTable(const LogTable& table, CsvThreads threads = {});

    // For a load that hands its rows on (LoadOptions::prepareRows): the text of rows 1.. of
    // `rows` but for their first column, which is numbered later; row 0 of `header` names the
    // columns. Runs on several threads at once.
    void prepareRows(const LogTable& header, const LogTable& rows, std::string& prepared) const;
    // Rows [from, to) of `table` as the load hands them on (LoadOptions::rowsDone), with
    // `prepared` from prepareRows for the same rows; without it they are formatted here.
    void writeRows(const LogTable& table, int from, int to, std::string_view prepared = {});

    // The table as stored into a file, whole or not at all. Empty result: written; otherwise
    // the error text.
    static std::string save(const LogTable& table, const std::string& path);

  private:
    Sink out_;
    CsvCells cells_;
    std::string block_;  // reused from call to call
};

}  // namespace ts
