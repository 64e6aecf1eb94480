#pragma once
// Small text helpers shared by every layer. Positions and field numbers count from 1.
#include <string>
#include <string_view>
#include <vector>

namespace ts {

// Field n (from 1) of a separated text; empty when there is no such field.
std::string_view GetField(int n, std::string_view text, char separator);

// Number of fields: 1 + separators before the last character; 0 for an empty text.
int CountChar(std::string_view text, char separator);

// Fields 1 to CountChar(text, separator) in one pass: out[i - 1] == GetField(i, ...).
void SplitFields(std::string_view text, char separator, std::vector<std::string_view>& out);

// The same fields handed to `use` one by one; a field is handed over only once the separator
// after it is found, so `use` may change the field's own bytes.
template <class Use>
void ForEachField(std::string_view text, char separator, Use&& use) {
    if (text.empty()) return;
    for (size_t from = 0;;) {
        const size_t p = text.find(separator, from);
        if (p == std::string_view::npos) {
            use(text.substr(from));
            return;
        }
        use(text.substr(from, p - from));
        from = p + 1;
        // A separator at the very end opens no further field.
        if (from == text.size()) return;
    }
}

// At most count characters from position start (1-based); a start below 1 counts as 1.
std::string_view Substring(std::string_view text, long long start, long long count);

// Leading and trailing blanks (space and control characters) removed.
std::string_view Trim(std::string_view text);

// Every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace ts
