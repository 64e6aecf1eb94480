/*
 * Puts a load's error, its warnings and a failed checksum test into a stream as lines, and returns
 * whether the log loaded.
 */
#include "manylogs.h"

namespace ts {

bool ReportLoad(const LoadResult& r, const std::string& path, std::ostream& err) {
    if (r.status != LoadStatus::Ok) {
        err << r.error << "\n";
        return false;
    }
    for (const std::string& warning : r.warnings) err << path << ": " << warning << "\n";
    return true;
}

bool ReportLoad(const LoadedLog& log, const std::string& path, std::ostream& err) {
    if (!ReportLoad(log.load, path, err)) return false;
    // A checksum error does not change the result, since the log itself was read.
    if (!log.checksum.error.empty())
        err << path << ": " << log.checksum.error
            << (log.checksum.reason.empty() ? "" : " (" + log.checksum.reason + ")") << "\n";
    return true;
}

}  // namespace ts
