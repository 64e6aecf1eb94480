#include "trackscanner.h"

#if TS_X86_SIMD
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform.h"

namespace ts {
namespace {

bool isNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// "<" + mark (+ next) anywhere in the text; memchr on the rare mark keeps this fast.
bool hasMarkupStart(std::string_view d, char mark, char next = 0) {
    const char* p = d.data();
    const char* const stop = d.data() + d.size();
    while (p < stop) {
        p = static_cast<const char*>(std::memchr(p, mark, static_cast<size_t>(stop - p)));
        if (!p) return false;
        if (p > d.data() && p[-1] == '<' && (!next || (p + 1 < stop && p[1] == next))) return true;
        ++p;
    }
    return false;
}

class Scanner {
  public:
    // chunkBytes 0: stop at the segment's start tag.
    Scanner(std::string_view doc, size_t chunkBytes) : d_(doc), chunk_(chunkBytes) {}

    TrackLayout run() {
        size_t i = 0;
        if (d_.size() >= 3 && d_.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
        for (;;) {
            const char* lt =
                static_cast<const char*>(std::memchr(d_.data() + i, '<', d_.size() - i));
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
                if (gt == std::string_view::npos ||
                    d_.substr(i, gt - i).find('[') != std::string_view::npos)
                    return {};
                i = gt + 1;
            } else if (rest.starts_with("</")) {
                const size_t nameBegin = i + 2;
                size_t j = nameBegin;
                while (j < d_.size() && !isNameEnd(d_[j])) ++j;
                const std::string_view name = d_.substr(nameBegin, j - nameBegin);
                const size_t gt = d_.find('>', j);
                if (gt == std::string_view::npos || stack_.empty() || stack_.back() != name)
                    return {};
                stack_.pop_back();
                const size_t depth = stack_.size();
                if (trkDepth_ && depth + 1 == trkDepth_) return {};  // first track has no segment
                i = gt + 1;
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
                if (depth == 2 && name == "trk" && !trkDepth_) {
                    trkDepth_ = depth;
                    if (selfClosing) return {};
                } else if (depth == 3 && trkDepth_ && name == "trkseg") {
                    if (selfClosing) return {};
                    if (chunk_ == 0) return segmentStart(tagStart, i);
                    return cutSegment(tagStart, i);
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

    size_t find(std::string_view what, size_t from, size_t to) const {
        if (from >= to) return std::string_view::npos;
        const char* p = os::FindBytes(d_.data() + from, to - from, what);
        return p ? static_cast<size_t>(p - d_.data()) : std::string_view::npos;
    }

    static TrackLayout segmentStart(size_t segmentOffset, size_t contentBegin) {
        TrackLayout out;
        out.segmentFound = true;
        out.segmentOffset = segmentOffset;
        out.contentBegin = contentBegin;
        out.usable = true;
        return out;
    }

    TrackLayout cutSegment(size_t segmentOffset, size_t contentBegin) {
        TrackLayout out;
        out.segmentFound = true;
        out.segmentOffset = segmentOffset;
        out.contentBegin = contentBegin;
        out.open = stack_;
        out.open.push_back("trkseg");
        // The segment normally ends near the end of the file, so look from there. Should an
        // earlier "</trkseg" stand in between, the piece holding it does not parse.
        const size_t contentEnd = d_.substr(contentBegin).rfind("</trkseg");
        if (contentEnd == std::string_view::npos) return out;
        const size_t end = contentBegin + contentEnd;
        if (PieceNeedsWholeParse(d_.substr(contentBegin, end - contentBegin))) return out;
        out.contentEnd = end;
        out.cuts.push_back(contentBegin);
        constexpr std::string_view kPointEnd = "</trkpt>";
        for (size_t at = contentBegin + chunk_; at < end;) {
            const size_t hit = find(kPointEnd, at, end);
            if (hit == std::string_view::npos) break;
            const size_t cut = hit + kPointEnd.size();
            if (cut >= end) break;
            out.cuts.push_back(cut);
            at = cut + chunk_;
        }
        out.cuts.push_back(end);
        out.usable = true;
        return out;
    }

    std::string_view d_;
    size_t chunk_;
    std::vector<std::string_view> stack_;
    size_t trkDepth_ = 0;
};

}  // namespace

TrackLayout ScanTrackLayout(std::string_view doc, size_t chunkBytes) {
    return Scanner(doc, std::max<size_t>(chunkBytes, 1)).run();
}

TrackLayout ScanTrackStart(std::string_view head) { return Scanner(head, 0).run(); }

bool PieceNeedsWholeParse(std::string_view piece) {
    return hasMarkupStart(piece, '?') || hasMarkupStart(piece, '!', 'D');
}

bool PieceEndsInTag(std::string_view piece) {
    const size_t last = piece.find_last_not_of(" \t\r\n");
    return last == std::string_view::npos || piece[last] == '>';
}

bool PieceIsPlain(std::string_view piece) {
    // One pass for the three marks, 16 bytes at a time where the CPU can; a '!' (every comment
    // has one) or a '?' is then looked at closely.
    const char* const d = piece.data();
    const size_t n = piece.size();
    const auto suspect = [&](size_t i) {
        const char c = d[i];
        if (c == '\0') return true;
        if (i == 0 || d[i - 1] != '<') return false;
        return c == '?' || (i + 1 < n && d[i + 1] == 'D');
    };
    size_t i = 0;
#if TS_X86_SIMD
    const __m128i nul = _mm_setzero_si128(), question = _mm_set1_epi8('?'),
                  bang = _mm_set1_epi8('!');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, question)),
                         _mm_cmpeq_epi8(v, bang))));
        for (; hits; hits &= hits - 1)
            if (suspect(i + static_cast<size_t>(std::countr_zero(hits)))) return false;
    }
#endif
    for (; i < n; ++i)
        if ((d[i] == '\0' || d[i] == '?' || d[i] == '!') && suspect(i)) return false;
    return true;
}

}  // namespace ts
