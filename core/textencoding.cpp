#include "textencoding.h"

#include <cctype>
#include <cstring>

namespace ts {

// The device declares UTF-8 but writes single-byte text: its fixed declaration has the
// encoding name at offset 30, which is overwritten so that the text is read byte by byte.
bool ApplyEncodingPatch(char* data, size_t size) {
    if (size < 35 || data[30] != 'U') return false;
    std::memcpy(data + 30, "ASCII", 5);
    return true;
}

bool DeclaresSingleByte(std::string_view head) {
    if (!head.starts_with("<?xml")) return false;
    const size_t end = head.find("?>");
    const size_t enc = head.substr(0, end).find("encoding");
    if (enc == std::string_view::npos) return false;
    size_t q = head.find_first_of("\"'", enc);
    if (q == std::string_view::npos || q >= end) return false;
    const size_t q2 = head.find(head[q], q + 1);
    if (q2 == std::string_view::npos) return false;
    std::string name(head.substr(q + 1, q2 - q - 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "ascii" || name == "us-ascii" || name.starts_with("iso-8859") ||
           name.starts_with("latin") || name.starts_with("windows-125") ||
           name.starts_with("cp125");
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, LoneSurrogates lone) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<uint32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    const size_t end = bytes.size() & ~size_t{1};
    for (size_t i = 0; i < end; i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 2 < end) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (lone == LoneSurrogates::Replace && cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace ts
