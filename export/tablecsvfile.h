#pragma once
// `table -o FILE` and `decode -o FILE`: the CSV goes into the file while the log is still
// loading, so the disk writes beside the parser instead of after it, and the rows need not
// be kept. Whole or not at all, as every output file: a load that fails leaves no file, and
// one that starts over writes the file anew.
#include <optional>
#include <string>
#include <string_view>

#include "atomicfile.h"
#include "csvwriter.h"
#include "logloader.h"

namespace ts {

class TableCsvFile {
  public:
    explicit TableCsvFile(std::string path, CsvCells cells = {})
        : path_(std::move(path)),
          writer_([this](std::string_view text) { file_->write(text); }, cells),
          cells_(cells) {}
    TableCsvFile(const TableCsvFile&) = delete;
    TableCsvFile& operator=(const TableCsvFile&) = delete;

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
    CsvWriter writer_;  // into file_
    CsvCells cells_;
    std::optional<AtomicFile> file_;
    bool rowsWritten_ = false;
    bool openFailed_ = false;
};

}  // namespace ts
