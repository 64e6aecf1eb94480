#include "faulttally.h"

namespace ts {

void FaultTally::add(std::string_view columnName, std::string_view decodedText, int row,
                     int column) {
    while (!decodedText.empty() && decodedText.back() == ' ') decodedText.remove_suffix(1);
    // The column goes with the text: "137 %" alone says nothing about a magnetic field.
    key_.assign(columnName).append(": ").append(decodedText);
    ++entries_;
    const auto [it, added] = index_.try_emplace(key_, counts_.size());
    if (added) counts_.push_back({key_, 0, row, column});
    ++counts_[it->second].count;
}

void FaultTally::clear() {
    counts_.clear();
    index_.clear();
    entries_ = 0;
}

}  // namespace ts
