#pragma once
// The texts of the controller's error codes: line N of errorcodes.txt, from 0, is code N.
#include <string>
#include <utility>
#include <vector>

namespace ts {

class ErrorCodeTexts {
  public:
    ErrorCodeTexts() = default;
    explicit ErrorCodeTexts(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // A missing or unreadable file gives an empty list: codes then show as bare numbers.
    static ErrorCodeTexts load(const std::string& path);

    // The code in decimal, then ": " and its line when the code has one.
    std::string text(int code) const;
    void appendText(std::string& out, int code) const;

    int size() const { return static_cast<int>(lines_.size()); }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

}  // namespace ts
