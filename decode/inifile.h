#pragma once
// Reader of chart definition files with the rules of the Windows profile functions: names
// match without regard to case, values lose surrounding blanks and quotes and are cut at
// 2047 characters, a section without keys does not exist, "$"/"0x" integers.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ts {

class IniFile {
  public:
    static constexpr size_t kMaxValue = 2047;

    // Missing or unreadable file: an empty file.
    static IniFile load(const std::string& path);
    static IniFile parse(std::string_view text);

    bool hasSection(std::string_view section) const;
    // The value of the first such key of the first such section; none when the key is absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    int readInteger(std::string_view section, std::string_view key, int fallback) const;

    // The profile functions' integer rule: decimal with sign, "$" hex, "0x" hex when longer
    // than two characters.
    static std::optional<int> ParseInteger(std::string_view text);

  private:
    struct Section {
        std::unordered_map<std::string, std::string> values;  // lower-case key -> value
    };
    const Section* find(std::string_view section) const;

    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> index_;  // lower-case name -> first section
};

}  // namespace ts
