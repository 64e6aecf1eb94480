/*
 * Parses the whole text once into sections of key and value strings, then answers every lookup
 * from memory. Names are lower-cased both when stored and when asked for, so the two sides must go
 * through the same folding. Values stay text until an integer is wanted, and a failed lookup or
 * conversion ends in the caller's fallback.
 */
#include "inifile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform.h"
#include "textfilelines.h"
#include "textutil.h"

namespace ts {
namespace {

// Folds A to Z only, so UTF-8 bytes pass unchanged and the locale has no say.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view StripQuotes(std::string_view v) {
    // The size test keeps a lone quote from serving as both ends; one matching pair goes, and "a'
    // stays whole.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Cuts at a character boundary, so a long UTF-8 value never ends in half a character.
std::string CutValue(std::string_view v) {
    if (v.size() <= IniFile::kMaxValue) return std::string(v);
    // v[n] is the first byte left out. While it is a continuation byte the cut would split a
    // character: with a two-byte character at 2046 and 2047, n drops to 2046.
    size_t n = IniFile::kMaxValue;
    while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
    return std::string(v.substr(0, n));
}

}  // namespace

IniFile IniFile::load(const std::string& path) {
    std::ifstream in(os::PathOf(path), std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(bytes);
}

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    Section* current = nullptr;
    for (const std::string& raw : SplitTextLines(text)) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name.
            const std::string name = Lower(Trim(
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            ini.sections_.emplace_back();
            // Taken anew after each append, since growing the vector may move the sections. A
            // repeated section gets its own entry, so its keys don't mix with the first one's.
            current = &ini.sections_.back();
            // A later section of the same name adds nothing; the profile functions read the first.
            if (!ini.index_.count(name)) ini.index_.emplace(name, ini.sections_.size() - 1);
            continue;
        }
        const size_t eq = line.find('=');
        // Keys before the first section header are dropped.
        if (!current || eq == std::string_view::npos) continue;
        const std::string key = Lower(Trim(line.substr(0, eq)));
        // Trimming comes before the quotes go, so blanks inside quotes survive, and the cut comes
        // last. emplace keeps the first of duplicate keys.
        current->values.emplace(key, CutValue(StripQuotes(Trim(line.substr(eq + 1)))));
    }
    return ini;
}

const IniFile::Section* IniFile::find(std::string_view section) const {
    const auto it = index_.find(Lower(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

bool IniFile::hasSection(std::string_view section) const {
    const Section* s = find(section);
    return s && !s->values.empty();
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    if (!s) return std::nullopt;
    const auto it = s->values.find(Lower(key));
    if (it == s->values.end()) return std::nullopt;
    return it->second;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    auto v = value(section, key);
    return v ? std::move(*v) : std::string(fallback);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    return ParseInteger(*v).value_or(fallback);
}

std::optional<int> IniFile::ParseInteger(std::string_view t) {
    if (t.empty()) return std::nullopt;
    int base = 10;
    if (t.front() == '$') {
        t.remove_prefix(1);
        base = 16;
    } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
        base = 16;
    }
    bool negative = false;
    if (base == 10 && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // from_chars takes a sign of its own: "$-5", "0x-5" and "--5" are no integers.
    if (t.empty() || t.front() == '-' || t.front() == '+') return std::nullopt;
    // Wider than the result, so that 2147483648 can be read before its minus sign is applied.
    long long v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    // Trailing characters fail the whole text: "12a" gives none, not 12.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    if (negative) v = -v;
    // Hexadecimal values fill a 32-bit register, as the profile functions read them.
    if (base == 16) {
        if (v > 0xFFFFFFFFLL) return std::nullopt;
        // The upper half wraps to negative numbers: "$FFFFFFFF" gives -1.
        return static_cast<int>(static_cast<uint32_t>(v));
    }
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace ts
