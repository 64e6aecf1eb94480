#pragma once
// `table -o FILE`: the CSV goes into the file while the log is still loading, so the disk
// writes beside the parser instead of after it. Whole or not at all, as every output file:
// a load that fails leaves no file, and one that starts over writes the file anew.
#include <optional>
#include <string>

#include "atomicfile.h"
#include "csvwriter.h"
#include "logloader.h"

namespace ts {

class TableCsvFile {
  public:
    explicit TableCsvFile(std::string path) : path_(std::move(path)) {}

    // A device or FIFO cannot take back what a load that starts over wrote: written after
    // the load only.
    static bool canWriteDuringLoad(const std::string& path);

    // Hook these into LoadOptions::rowsDone and prepareRows.
    void rowsDone(const LogTable& table, int from, int to, std::string_view prepared);
    static void prepareRows(const LogTable& rows, std::string& prepared) {
        CsvRowStream::prepare(rows, prepared);
    }
    // After a load that succeeded: the rest of the table, then the file is put in place.
    // Empty result: written; otherwise the error text naming the file.
    std::string finish(const LoadResult& loaded);

  private:
    std::string path_;
    std::optional<AtomicFile> file_;
    std::optional<CsvRowStream> rows_;
    bool openFailed_ = false;
};

}  // namespace ts
