#include "errornavigation.h"

namespace ts {

std::optional<ErrorLine> NextErrorLine(const ErrorLineList& lines, int tableRows, int selectedRow) {
    if (tableRows < kMinRowsForErrorWalk || lines.empty()) return std::nullopt;
    for (const ErrorLine& e : lines.walkOrder())
        if (e.row > selectedRow) return e;
    return std::nullopt;
}

std::optional<ErrorLine> PrevErrorLine(const ErrorLineList& lines, int tableRows, int selectedRow) {
    if (tableRows < kMinRowsForErrorWalk || lines.empty()) return std::nullopt;
    std::optional<ErrorLine> found;
    for (const ErrorLine& e : lines.walkOrder()) {
        if (e.row >= selectedRow) break;
        found = e;
    }
    return found;
}

}  // namespace ts
