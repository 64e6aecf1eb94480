#include "datafiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform.h"

namespace ts {
namespace fs = std::filesystem;

std::string ExecutableDir() {
    const std::string exe = os::ExecutablePath();
    return exe.empty() ? std::string() : os::Utf8Of(os::PathOf(exe).parent_path());
}

std::vector<std::string> DataFolders() {
    std::vector<std::string> out;
    const std::string exeDir = ExecutableDir();
    if (!exeDir.empty()) out.push_back(exeDir);
    // An installed program finds its files under its own prefix, whatever that is.
    const std::string installed =
        exeDir.empty() ? std::string() : exeDir + "/../share/TrackScope2/TrackScope2";
    const std::string home = os::Environment("HOME").value_or("");
    const std::string dataHome = os::Environment("XDG_DATA_HOME").value_or("");
    if (!dataHome.empty())
        out.push_back(dataHome);
    else if (!home.empty())
        out.push_back(home + "/.local/share");
    std::string dirs = os::Environment("XDG_DATA_DIRS").value_or("");
    if (dirs.empty()) dirs = os::PathListSeparator() == ':' ? "/usr/local/share:/usr/share" : "";
    std::stringstream ss(dirs);
    for (std::string d; std::getline(ss, d, os::PathListSeparator());)
        if (!d.empty()) out.push_back(d);
    for (size_t i = exeDir.empty() ? 0 : 1; i < out.size(); ++i)
        out[i] += "/TrackScope2/TrackScope2";
    if (!installed.empty()) out.insert(out.begin() + 1, installed);
    // One folder spelt two ways (an installed prefix is also a data folder) would list its
    // files twice; the first spelling stays.
    std::vector<std::string> unique;
    std::vector<fs::path> seen;
    for (std::string& folder : out) {
        std::error_code ec;
        fs::path canonical = fs::weakly_canonical(os::PathOf(folder), ec);
        if (ec) canonical = os::PathOf(folder).lexically_normal();
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
        seen.push_back(std::move(canonical));
        unique.push_back(std::move(folder));
    }
    return unique;
}

std::string FindDataFile(const std::string& name) {
    std::error_code ec;
    for (const std::string& dir : DataFolders()) {
        const fs::path p = os::PathOf(dir) / os::PathOf(name);
        if (fs::is_regular_file(p, ec)) return os::Utf8Of(p);
    }
    return {};
}

}  // namespace ts
