#include "cutshort.h"

#include <pugixml.hpp>
#include <vector>

namespace ts {
namespace {

constexpr std::string_view kPointEnd = "</trkpt>";
// A cut leaves part of one point behind; a longer rest is not what a power loss leaves, and
// checking it would cost a tree of its own.
constexpr size_t kMaxTailBytes = 1u << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameChar(char c) {
    return !isSpace(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// Walks the text after the last complete point with the elements open before it and finds
// the text that would close everything still open at its end. It only has to find a
// plausible completion; pugixml then judges the whole of it.
class TailWalk {
  public:
    TailWalk(std::string_view tail, std::vector<std::string_view> open)
        : t_(tail), open_(std::move(open)), segmentDepth_(open_.size()) {}

    // False when the tail cannot be the beginning of the rest of a document.
    bool run() {
        size_t i = 0;
        while (i < t_.size()) {
            const size_t lt = t_.find('<', i);
            if (lt == std::string_view::npos) break;  // text up to the end
            i = lt;
            const std::string_view rest = t_.substr(i);
            if (rest.size() < 9 && (std::string_view("<!--").starts_with(rest) ||
                                    std::string_view("<![CDATA[").starts_with(rest))) {
                // The cut fell into the opener of a comment or CDATA section.
                completion_ = std::string(rest.starts_with("<![") ? std::string_view("<![CDATA[")
                                                                  : std::string_view("<!--"))
                                  .substr(rest.size());
                completion_ += rest.starts_with("<![") ? "]]>" : " -->";
                break;
            }
            if (rest.starts_with("<!--")) {
                if (!skipPast(i, 4, "-->", " -->")) break;
            } else if (rest.starts_with("<![CDATA[")) {
                if (!skipPast(i, 9, "]]>", "]]>")) break;
            } else if (rest.starts_with("<?")) {
                if (rest.size() == 2) {
                    completion_.assign("x?>", 3);
                    break;
                }
                if (!skipPast(i, 2, "?>", " ?>")) break;
            } else if (rest.starts_with("<!")) {
                return false;  // a declaration has no place here
            } else if (rest.starts_with("</")) {
                if (!endTag(i)) return false;
                if (i >= t_.size()) break;
            } else {
                if (!startTag(i)) return false;
                if (i >= t_.size()) break;
            }
        }
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            completion_ += "</";
            completion_ += *it;
            completion_ += '>';
        }
        return true;
    }

    const std::string& completion() const { return completion_; }
    // End of the last self-closing track point of the segment, 0 when there is none.
    size_t lastPointEnd() const { return lastPointEnd_; }

  private:
    // Past `end` when it follows; otherwise the cut lies inside and `close` completes it.
    bool skipPast(size_t& i, size_t opener, std::string_view end, std::string_view close) {
        const size_t p = t_.find(end, i + opener);
        if (p == std::string_view::npos) {
            completion_ = close;
            i = t_.size();
            return false;
        }
        i = p + end.size();
        return true;
    }

    bool endTag(size_t& i) {
        size_t j = i + 2;
        while (j < t_.size() && isNameChar(t_[j])) ++j;
        const std::string_view name = t_.substr(i + 2, j - i - 2);
        if (open_.empty()) return false;
        const std::string_view expected = open_.back();
        if (j == t_.size()) {  // cut inside the name
            if (!expected.starts_with(name)) return false;
            completion_ = std::string(expected.substr(name.size())) + ">";
            open_.pop_back();
            i = j;
            return true;
        }
        if (name != expected) return false;
        while (j < t_.size() && isSpace(t_[j])) ++j;
        open_.pop_back();
        if (j == t_.size()) {
            completion_.assign(1, '>');
            i = j;
            return true;
        }
        if (t_[j] != '>') return false;
        i = j + 1;
        return true;
    }

    bool startTag(size_t& i) {
        size_t j = i + 1;
        while (j < t_.size() && isNameChar(t_[j])) ++j;
        const std::string_view name = t_.substr(i + 1, j - i - 1);
        if (j == t_.size()) {
            completion_ = name.empty() ? "x/>" : "/>";
            i = j;
            return true;
        }
        if (name.empty()) return false;
        for (;;) {
            while (j < t_.size() && isSpace(t_[j])) ++j;
            if (j == t_.size()) return cutInTag(i, "/>");
            if (t_[j] == '>') {
                open_.push_back(name);
                i = j + 1;
                return true;
            }
            if (t_[j] == '/') {
                if (j + 1 == t_.size()) return cutInTag(i, ">");
                if (t_[j + 1] != '>') return false;
                if (name == "trkpt" && open_.size() == segmentDepth_) lastPointEnd_ = j + 2;
                i = j + 2;
                return true;
            }
            // An attribute: name, '=', quoted value.
            const size_t a = j;
            while (j < t_.size() && isNameChar(t_[j])) ++j;
            if (j == a) return false;
            while (j < t_.size() && isSpace(t_[j])) ++j;
            if (j == t_.size()) return cutInTag(i, "=\"\"/>");
            if (t_[j] != '=') return false;
            ++j;
            while (j < t_.size() && isSpace(t_[j])) ++j;
            if (j == t_.size()) return cutInTag(i, "\"\"/>");
            const char q = t_[j];
            if (q != '"' && q != '\'') return false;
            const size_t close = t_.find(q, j + 1);
            if (close == std::string_view::npos) return cutInTag(i, std::string(1, q) + "/>");
            j = close + 1;
        }
    }

    bool cutInTag(size_t& i, std::string close) {
        completion_ = std::move(close);
        i = t_.size();
        return true;
    }

    std::string_view t_;
    std::vector<std::string_view> open_;
    size_t segmentDepth_;
    std::string completion_;
    size_t lastPointEnd_ = 0;
};

}  // namespace

std::optional<CutShort> FindCutShort(std::string_view doc, const TrackLayout& layout) {
    if (!layout.segmentFound || layout.open.empty()) return std::nullopt;
    const size_t last = doc.rfind(kPointEnd);
    if (last == std::string_view::npos || last < layout.contentBegin) return std::nullopt;
    const size_t from = last + kPointEnd.size();
    const std::string_view tail = doc.substr(from);
    if (tail.size() > kMaxTailBytes) return std::nullopt;

    TailWalk walk(tail, layout.open);
    if (!walk.run()) return std::nullopt;
    // Nothing left open: the document is complete, or broken in another way.
    if (walk.completion().empty()) return std::nullopt;

    // The tail with its completion must be well-formed inside the open elements.
    std::string probe;
    for (std::string_view name : layout.open) {
        probe += '<';
        probe += name;
        probe += '>';
    }
    probe += tail;
    probe += walk.completion();
    pugi::xml_document check;
    if (!check.load_buffer_inplace(probe.data(), probe.size(),
                                   pugi::parse_default & ~pugi::parse_escapes, pugi::encoding_utf8))
        return std::nullopt;

    CutShort cut;
    cut.keep = from + walk.lastPointEnd();
    for (auto it = layout.open.rbegin(); it != layout.open.rend(); ++it) {
        cut.closers += "</";
        cut.closers += *it;
        cut.closers += '>';
    }
    return cut;
}

}  // namespace ts
