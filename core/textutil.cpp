#include "textutil.h"

namespace ts {

std::string_view GetField(int n, std::string_view text, char separator) {
    if (text.empty() || n < 1) return {};
    std::string_view rest = text;
    for (int i = 1;; ++i) {
        const size_t p = rest.find(separator);
        if (i == n) return p == std::string_view::npos ? rest : rest.substr(0, p);
        if (p == std::string_view::npos) return {};
        rest.remove_prefix(p + 1);
    }
}

int CountChar(std::string_view text, char separator) {
    if (text.empty()) return 0;
    int count = 1;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == separator) ++count;
    return count;
}

void SplitFields(std::string_view text, char separator, std::vector<std::string_view>& out) {
    out.clear();
    ForEachField(text, separator, [&out](std::string_view field) { out.push_back(field); });
}

std::string_view Substring(std::string_view text, long long start, long long count) {
    if (count < 1) return {};
    if (start < 1) start = 1;
    if (start > static_cast<long long>(text.size())) return {};
    return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

std::string_view Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    if (from.empty()) return std::string(text);
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text, pos);
    return out;
}

}  // namespace ts
