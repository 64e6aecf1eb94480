#pragma once
// Reading of the small text files beside the program (error code texts, column hints).
#include <string>
#include <string_view>
#include <vector>

namespace ts {

// The file's lines as UTF-8. A UTF-8 or UTF-16 (LE/BE) byte-order mark selects that encoding;
// without one every byte is a Latin-1 character. Lines end at CR LF, LF or CR; a break after
// the last line adds no line; empty lines count. A file that cannot be read gives no lines
// and *found = false.
std::vector<std::string> ReadTextLines(const std::string& path, bool* found = nullptr);

// The same rules over bytes already in memory.
std::vector<std::string> SplitTextLines(std::string_view bytes);

}  // namespace ts
