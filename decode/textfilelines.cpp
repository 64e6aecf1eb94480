/*
 * Loads a text file whole and cuts it into UTF-8 lines: ReadTextLines reads the bytes, and
 * SplitTextLines converts them through toUtf8 before it looks for line breaks.
 */
#include "textfilelines.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform.h"
#include "textencoding.h"

namespace ts {
namespace {

std::string toUtf8(std::string_view bytes) {
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    if (starts("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    if (starts("\xFF\xFE")) return Utf16ToUtf8(bytes.substr(2), false);
    if (starts("\xFE\xFF")) return Utf16ToUtf8(bytes.substr(2), true);
    return Latin1ToUtf8(bytes);
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view bytes) {
    // Converting first matters for UTF-16, where a break takes two bytes and a 0x0A byte may be
    // half of another character.
    const std::string text = toUtf8(bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text, start, i - start);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // "a\n" gives one line, "a\n\n" gives "a" and an empty one.
    if (start < text.size()) lines.emplace_back(text, start);
    return lines;
}

std::vector<std::string> ReadTextLines(const std::string& path, bool* found) {
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(os::PathOf(path), ec))
        in.open(os::PathOf(path), std::ios::binary);
    // An empty file gives no lines either, but with *found true.
    if (found) *found = in.is_open();
    if (!in.is_open()) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SplitTextLines(bytes);
}

}  // namespace ts
