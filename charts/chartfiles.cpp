#include "chartfiles.h"

#include <filesystem>
#include <system_error>

#include "platform.h"

namespace ts {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::vector<std::string> ListChartFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 9 || !EqualsNoCase(std::string_view(name).substr(0, 5), "chart") ||
            !EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".ini"))
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        files.push_back(it->path().string());
    }
    return files;
}

std::string DefaultChartFile(const std::string& folder) {
    for (const std::string& path : ListChartFiles(folder))
        if (EqualsNoCase(os::Utf8Of(os::PathOf(path).filename()), "CHARTS.INI")) return path;
    return {};
}

bool OfferedInChartMenu(const std::string& path) {
    return os::Utf8Of(os::PathOf(path).filename()) != "Charts.ini";
}

}  // namespace ts
