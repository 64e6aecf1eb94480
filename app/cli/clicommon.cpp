#include "clicommon.h"

#include <algorithm>
#include <cctype>

namespace ts {

Args parseArgs(const std::vector<std::string>& raw, const std::vector<std::string>& valued,
               const std::vector<std::string>& switches) {
    Args a;
    a.command = raw.empty() ? "" : raw[0];
    for (size_t i = 1; i < raw.size(); ++i) {
        const std::string& s = raw[i];
        const bool isValued = std::find(valued.begin(), valued.end(), s) != valued.end();
        const bool isSwitch = std::find(switches.begin(), switches.end(), s) != switches.end();
        if (isValued) {
            if (i + 1 >= raw.size()) throw UsageError{s + " needs a value"};
            a.options[s] = raw[++i];
        } else if (isSwitch) {
            a.options[s] = "";
        } else if (s.size() > 1 && s[0] == '-' &&
                   !(s.size() > 1 && std::isdigit(static_cast<unsigned char>(s[1])))) {
            throw UsageError{"unknown option " + s};
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

const std::string& logArg(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{a.command + " needs exactly one LOG file"};
    return a.positional[0];
}

std::optional<LoadedLog> LoadLogOrReport(const std::string& path, const PipelineOptions& options,
                                         std::ostream& err) {
    LoadedLog log = RunLoadPipeline(path, options);
    if (log.load.status == LoadStatus::NotFound) {
        err << path << ": " << kNotFoundText << "\n";
        return std::nullopt;
    }
    if (!log.ok()) {
        err << log.load.error << "\n";
        return std::nullopt;
    }
    if (!log.checksum.error.empty()) err << path << ": " << log.checksum.error << "\n";
    return log;
}

}  // namespace ts
