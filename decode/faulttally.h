#pragma once
// The faults of a log counted by what they say, in the order they first occur: what a pilot
// reads first after a flight. The decoding pass feeds it as it records error lines.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ts {

struct FaultCount {
    std::string text;  // "Column: decoded text", trailing blanks removed
    int count = 0;
    int firstRow = 0;
    int firstColumn = 0;
    bool operator==(const FaultCount&) const = default;
};

class FaultTally {
  public:
    // One new entry of the error line list and the display text of its cell.
    void add(std::string_view columnName, std::string_view decodedText, int row, int column);
    void clear();
    int entries() const { return entries_; }
    const std::vector<FaultCount>& counts() const { return counts_; }

  private:
    std::vector<FaultCount> counts_;
    std::unordered_map<std::string, size_t> index_;
    std::string key_;
    int entries_ = 0;
};

}  // namespace ts
