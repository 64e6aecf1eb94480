#include "tablecsvfile.h"

#include <sys/stat.h>

namespace ts {

bool TableCsvFile::canWriteDuringLoad(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

void TableCsvFile::rowsDone(const LogTable& table, int from, int to, std::string_view prepared) {
    if (openFailed_) return;
    if (!file_) {
        file_.emplace(path_);
        if (!file_->open()) {
            openFailed_ = true;  // told after the load, whose own error comes first
            return;
        }
        rows_.emplace([this](std::string_view text) { file_->write(text); });
    }
    rows_->write(table, from, to, prepared);
}

std::string TableCsvFile::finish(const LoadResult& loaded) {
    if (openFailed_) return file_->error();
    if (rows_ && loaded.rowsHandedOn) return file_->commit() ? std::string() : file_->error();
    // Rows of a stream that was given up, or none handed on: the table from the start.
    rows_.reset();
    file_.reset();
    return CsvWriter::save(loaded.table, path_);
}

}  // namespace ts
