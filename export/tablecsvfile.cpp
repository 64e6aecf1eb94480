#include "tablecsvfile.h"

namespace ts {

bool TableCsvFile::canWriteDuringLoad(const std::string& path) {
    return !AtomicFile::writesInPlace(path);
}

void TableCsvFile::hookInto(LoadOptions& options) {
    options.rowsDone = [this](const LogTable& table, int from, int to, std::string_view prepared) {
        rowsDone(table, from, to, prepared);
    };
    options.prepareRows = text_.prepare;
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
    if (from == 0) {
        rows_->write(table, 0, 1);  // the header row, as stored
        from = 1;
    }
    if (prepared.empty() && from < to) {
        // The rows read before the workers started: prepared here.
        prepared_.clear();
        text_.prepare(table, table, prepared_);
        prepared = prepared_;
    }
    rows_->write(table, from, to, prepared);
}

std::string TableCsvFile::finish(const LoadResult& loaded) {
    if (openFailed_) return file_->error();
    if (rows_ && loaded.rowsHandedOn) return file_->commit() ? std::string() : file_->error();
    // Rows of a stream that was given up, or none handed on: the table from the start.
    rows_.reset();
    file_.reset();
    return WriteFileAtomically(path_, [&](AtomicFile& f) {
        text_.whole(loaded.table, [&f](std::string_view s) { f.write(s); });
    });
}

}  // namespace ts
