#pragma once
// `table -o FILE` and `decode -o FILE`: the CSV goes into the file while the log is still
// loading, so the disk writes beside the parser instead of after it, and the rows need not
// be kept. Whole or not at all, as every output file: a load that fails leaves no file, and
// one that starts over writes the file anew.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "atomicfile.h"
#include "csvwriter.h"
#include "logloader.h"

namespace ts {

// How the rows become text: by default as stored.
struct CsvRowsText {
    // The text of rows 1.. of `rows` but for their first column (see CsvRowStream::prepare);
    // row 0 of `header` names the columns. Runs on several threads at once.
    std::function<void(const LogTable& header, const LogTable& rows, std::string& prepared)>
        prepare = &CsvRowStream::prepare;
    // The whole text of a table whose rows were kept.
    std::function<void(const LogTable& table, const CsvWriter::Sink& out)> whole =
        [](const LogTable& table, const CsvWriter::Sink& out) {
            CsvWriter::writeParallel(table, out);
        };
};

class TableCsvFile {
  public:
    explicit TableCsvFile(std::string path, CsvRowsText text = {})
        : path_(std::move(path)), text_(std::move(text)) {}

    // A device or FIFO cannot take back what a load that starts over wrote: written after
    // the load only.
    static bool canWriteDuringLoad(const std::string& path);

    // Sets LoadOptions::rowsDone and prepareRows to write into this file.
    void hookInto(LoadOptions& options);
    void rowsDone(const LogTable& table, int from, int to, std::string_view prepared);
    // After a load that succeeded: the rest of the table, then the file is put in place.
    // Empty result: written; otherwise the error text naming the file.
    std::string finish(const LoadResult& loaded);

  private:
    std::string path_;
    CsvRowsText text_;
    std::optional<AtomicFile> file_;
    std::optional<CsvRowStream> rows_;
    std::string prepared_;  // for rows that come without
    bool openFailed_ = false;
};

}  // namespace ts
