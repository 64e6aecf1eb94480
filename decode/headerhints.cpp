#include "headerhints.h"

#include "textfilelines.h"

namespace ts {

HeaderHints HeaderHints::load(const std::string& path) {
    if (path.empty()) return {};
    return HeaderHints(ReadTextLines(path));
}

std::string HeaderHints::HeaderHint(std::string_view name) const {
    // An empty name is in no line, as with a position search that finds nothing.
    if (name.empty()) return {};
    for (const std::string& line : lines_) {
        if (line.find(name) == std::string::npos) continue;
        const size_t colon = line.find(':');
        return colon == std::string::npos ? line : line.substr(colon + 1);
    }
    return {};
}

}  // namespace ts
