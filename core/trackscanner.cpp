#include "trackscanner.h"

#include <cstring>
#include <string>

namespace ts {
namespace {

bool isNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

class Scanner {
public:
    Scanner(std::string_view doc, size_t chunkBytes) : d_(doc), chunk_(chunkBytes) {}

    TrackLayout run() {
        TrackLayout out;
        size_t i = 0;
        if (d_.size() >= 3 && d_.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
        for (;;) {
            const char* lt = static_cast<const char*>(std::memchr(d_.data() + i, '<', d_.size() - i));
            if (!lt) return {};  // no segment found before the end
            i = static_cast<size_t>(lt - d_.data());
            const std::string_view rest = d_.substr(i);
            if (rest.starts_with("<?")) {
                if (!skipPast(i, "?>")) return {};
            } else if (rest.starts_with("<!--")) {
                if (!skipPast(i, "-->")) return {};
            } else if (rest.starts_with("<![CDATA[")) {
                if (!skipPast(i, "]]>")) return {};
            } else if (rest.starts_with("<!")) {
                // A DOCTYPE with an internal subset or anything stranger: let the parser judge.
                const size_t gt = d_.find('>', i);
                if (gt == std::string_view::npos || d_.substr(i, gt - i).find('[') != std::string_view::npos)
                    return {};
                i = gt + 1;
            } else if (rest.starts_with("</")) {
                const size_t nameBegin = i + 2;
                size_t j = nameBegin;
                while (j < d_.size() && !isNameEnd(d_[j])) ++j;
                const std::string_view name = d_.substr(nameBegin, j - nameBegin);
                const size_t gt = d_.find('>', j);
                if (gt == std::string_view::npos || stack_.empty() || stack_.back() != name) return {};
                stack_.pop_back();
                const size_t depth = stack_.size();
                if (inSegment_ && depth == segmentDepth_) {
                    // The segment itself closed.
                    out.usable = true;
                    out.segmentOffset = segmentOffset_;
                    out.contentBegin = contentBegin_;
                    out.contentEnd = i;
                    out.cuts = std::move(cuts_);
                    if (out.cuts.back() != i) out.cuts.push_back(i);
                    out.childElements = children_;
                    return out;
                }
                if (trkDepth_ && depth + 1 == trkDepth_) return {};  // first track has no segment
                i = gt + 1;
                if (inSegment_ && depth == segmentDepth_ + 1) childEnded(i);
            } else {
                const size_t nameBegin = i + 1;
                size_t j = nameBegin;
                while (j < d_.size() && !isNameEnd(d_[j])) ++j;
                if (j == nameBegin) return {};
                const std::string_view name = d_.substr(nameBegin, j - nameBegin);
                // Find the end of the start tag, stepping over quoted attribute values.
                size_t k = j;
                for (;;) {
                    if (k >= d_.size()) return {};
                    const char c = d_[k];
                    if (c == '"' || c == '\'') {
                        const size_t q = d_.find(c, k + 1);
                        if (q == std::string_view::npos) return {};
                        k = q + 1;
                    } else if (c == '>') {
                        break;
                    } else {
                        ++k;
                    }
                }
                const bool selfClosing = d_[k - 1] == '/';
                const size_t depth = stack_.size() + 1;  // depth of this element, root = 1
                const size_t tagStart = i;
                i = k + 1;
                if (!inSegment_) {
                    if (depth == 2 && name == "trk" && !trkDepth_) {
                        trkDepth_ = depth;
                        if (selfClosing) return {};
                    } else if (depth == 3 && trkDepth_ && name == "trkseg") {
                        if (selfClosing) return {};
                        inSegment_ = true;
                        segmentDepth_ = depth;
                        segmentOffset_ = tagStart;
                        contentBegin_ = i;
                        cuts_.push_back(i);
                    }
                } else if (depth == segmentDepth_ + 1) {
                    ++children_;
                    if (selfClosing) childEnded(i);
                }
                if (!selfClosing) stack_.push_back(name);
            }
        }
    }

private:
    bool skipPast(size_t& i, std::string_view end) {
        const size_t p = d_.find(end, i + 2);
        if (p == std::string_view::npos) return false;
        i = p + end.size();
        return true;
    }

    void childEnded(size_t at) {
        if (at - cuts_.back() >= chunk_) cuts_.push_back(at);
    }

    std::string_view d_;
    size_t chunk_;
    std::vector<std::string_view> stack_;
    size_t trkDepth_ = 0;
    bool inSegment_ = false;
    size_t segmentDepth_ = 0;
    size_t segmentOffset_ = 0;
    size_t contentBegin_ = 0;
    size_t children_ = 0;
    std::vector<size_t> cuts_;
};

}  // namespace

TrackLayout ScanTrackLayout(std::string_view doc, size_t chunkBytes) {
    return Scanner(doc, chunkBytes).run();
}

}  // namespace ts
