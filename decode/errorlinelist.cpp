#include "errorlinelist.h"

#include <algorithm>

#include "numbertext.h"

namespace ts {

bool ErrorLineList::add(int row, int column) { return entries_.insert({row, column}).second; }

bool ErrorLineList::contains(int row, int column) const {
    return entries_.count({row, column}) > 0;
}

std::vector<std::string> ErrorLineList::texts() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const ErrorLine& e : entries_) out.push_back(IntToText(e.row) + "," + IntToText(e.column));
    std::sort(out.begin(), out.end());  // digits and commas only: case plays no part
    return out;
}

}  // namespace ts
