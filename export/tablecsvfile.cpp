#include "tablecsvfile.h"

namespace ts {

bool TableCsvFile::canWriteDuringLoad(const std::string& path) {
    return !AtomicFile::writesInPlace(path);
}

void TableCsvFile::hookInto(LoadOptions& options) {
    options.rowsDone = [this](const LogTable& table, int from, int to, std::string& prepared) {
        rowsDone(table, from, to, prepared);
    };
    options.prepareRows = [this](const LogTable& header, const LogTable& rows,
                                 std::string& prepared) {
        writer_.prepareRows(header, rows, prepared);
    };
}

void TableCsvFile::rowsDone(const LogTable& table, int from, int to, std::string_view prepared) {
    if (openFailed_) return;
    if (!file_) {
        file_.emplace(path_);
        if (!file_->open()) {
            openFailed_ = true;  // told after the load, whose own error comes first
            return;
        }
    }
    rowsWritten_ = true;
    writer_.writeRows(table, from, to, prepared);
}

std::string TableCsvFile::finish(const LoadResult& loaded) {
    if (openFailed_) return file_->error();
    if (rowsWritten_ && loaded.rowsHandedOn)
        return file_->commit() ? std::string() : file_->error();
    // Rows of a stream that was given up, or none handed on: the table from the start.
    file_.reset();
    return WriteFileAtomically(path_, [&](AtomicFile& f) {
        CsvWriter([&f](std::string_view s) { f.write(s); }, cells_).writeTable(loaded.table);
    });
}

}  // namespace ts
