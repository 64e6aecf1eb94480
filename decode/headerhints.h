#pragma once
// Column hints from headerhint.txt: a line serves every column whose name occurs anywhere
// in it, so the order of the lines decides which hint a column gets.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ts {

class HeaderHints {
  public:
    HeaderHints() = default;
    explicit HeaderHints(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // A missing file gives no hints: every header then shows its own name.
    static HeaderHints load(const std::string& path);

    // Text after the first colon of the first line containing the name (case-sensitive),
    // untrimmed; the whole line when it has no colon; empty when no line has the name.
    std::string HeaderHint(std::string_view name) const;

    bool empty() const { return lines_.empty(); }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

}  // namespace ts
