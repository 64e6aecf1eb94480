#pragma once
// Conversions into the UTF-8 that the whole program holds its texts in.
#include <cstdint>
#include <string>
#include <string_view>

namespace ts {

// The device declares UTF-8 but writes single-byte text: its fixed declaration has the
// encoding name at offset 30, which is overwritten with "ASCII". True when it was.
bool ApplyEncodingPatch(char* data, size_t size);
// The XML declaration at the start of `head` names a single-byte encoding.
bool DeclaresSingleByte(std::string_view head);

void AppendUtf8(std::string& out, uint32_t codePoint);

// Each byte is the Latin-1 character of the same value.
std::string Latin1ToUtf8(std::string_view bytes);

enum class LoneSurrogates { Replace, Keep };
// UTF-16 without its byte-order mark; an odd last byte is no character. Lone surrogates
// become U+FFFD, or are kept as three-byte forms where their code unit still matters.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian,
                        LoneSurrogates lone = LoneSurrogates::Replace);

}  // namespace ts
