#include "plainpoints.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "gpxreader.h"
#include "trackscanner.h"

namespace ts {
namespace {

enum : uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4, kAttrStop = 8, kTextStop = 16 };

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> t{};
    for (unsigned char c : {' ', '\t', '\r', '\n'}) t[c] |= kSpace;
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || c == '_' || c == ':') t[c] |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') t[c] |= kNameChar;
    }
    // An attribute value holding these is changed by the parser, or rejected by it.
    // The parser takes a NUL for the end of the text.
    for (unsigned char c : {'<', '&', '\t', '\r', '\n', '\0'}) t[c] |= kAttrStop;
    for (unsigned char c : {'<', '\0'}) t[c] |= kTextStop;
    return t;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

bool Is(char c, uint8_t kind) { return (kClasses[static_cast<unsigned char>(c)] & kind) != 0; }

// Takes only markup whose meaning it knows for certain: names in ASCII, no attributes but
// the point's own, text without CR (the parser changes line ends), no CDATA and no text
// beside elements. Anything else ends the plain reading at the point it is in.
class PlainReader {
  public:
    explicit PlainReader(std::string_view piece)
        : begin_(piece.data()), end_(piece.data() + piece.size()) {}

    size_t run(GpxReader& reader) {
        const char* p = begin_;
        for (;;) {
            skipSpace(p);
            const char* const start = p;
            if (p == end_) return static_cast<size_t>(p - begin_);
            if (startsWith(p, "<!--")) {
                if (!comment(p)) return static_cast<size_t>(start - begin_);
                continue;
            }
            if (!startsWith(p, "<trkpt") || end_ - p < 7 || !Is(p[6], kSpace))
                return static_cast<size_t>(start - begin_);
            p += 6;
            if (!attributes(p)) return static_cast<size_t>(start - begin_);
            const char* const content = p;
            if (!recall(p)) {
                p = content;
                values_.clear();
                tooWide_ = false;
                if (!children(p, "trkpt", true)) return static_cast<size_t>(start - begin_);
                if (tooWide_) {
                    // Known to read whole: read again, each value straight into the reader.
                    reader.beginTrackPoint(lat_, lon_);
                    p = content;
                    direct_ = &reader;
                    children(p, "trkpt", true);
                    direct_ = nullptr;
                    continue;
                }
                remember(content, p);
            }
            reader.beginTrackPoint(lat_, lon_);
            for (const Value& v : values_) reader.AddLogValue(v.name, v.text);
        }
    }

  private:
    struct Value {
        std::string_view name, text;
        std::string_view raw;  // the element's text as it stands; no data: an empty-element tag
    };
    // A point's values are kept until it is known to read whole, and remembered for the
    // points after it, up to this many: a point of ten million values cost 1.3 GB that way.
    static constexpr size_t kMaxKeptValues = 65536;

    void add(std::string_view name, std::string_view text, std::string_view raw) {
        if (direct_)
            direct_->AddLogValue(name, text);
        else if (values_.size() < kMaxKeptValues)
            values_.push_back({name, text, raw});
        else
            tooWide_ = true;
    }

    // The markup around a point's values, as the point before had it: between the start tag
    // and the first value, between values, and after the last. Where a point repeats it byte
    // for byte, it means what it meant there, and only the values need reading.
    void remember(const char* content, const char* pointEnd) {
        memo_.clear();
        bounds_.clear();
        names_.clear();
        const char* at = content;
        for (const Value& v : values_) {
            if (!v.raw.data()) {
                bounds_.clear();  // an empty-element tag has no place for a value
                return;
            }
            memo_.append(at, v.raw.data());
            bounds_.push_back(memo_.size());
            at = v.raw.data() + v.raw.size();
        }
        memo_.append(at, pointEnd);
        bounds_.push_back(memo_.size());
        // Each value's name ends the markup before it.
        for (size_t i = 0; i < values_.size(); ++i)
            names_.emplace_back(memo_.data() + bounds_[i] - 1 - values_[i].name.size(),
                                values_[i].name.size());
    }

    // The point's values after its start tag when its markup is the one remembered.
    bool recall(const char*& p) {
        if (bounds_.empty()) return false;
        const char* q = p;
        size_t from = 0;
        values_.clear();
        for (size_t i = 0;; ++i) {
            const std::string_view markup(memo_.data() + from, bounds_[i] - from);
            if (!startsWith(q, markup)) return false;
            q += markup.size();
            from = bounds_[i];
            if (i == names_.size()) break;
            const char* const text = q;
            bool blank = true, cr = false;
            for (; q < end_ && !Is(*q, kTextStop); ++q) {
                blank = blank && Is(*q, kSpace);
                cr = cr || *q == '\r';
            }
            if (q == end_ || *q != '<' || (!blank && cr)) return false;
            const std::string_view raw(text, static_cast<size_t>(q - text));
            values_.push_back({names_[i], blank ? std::string_view{} : raw, raw});
        }
        p = q;
        return true;
    }

    void skipSpace(const char*& p) const {
        while (p < end_ && Is(*p, kSpace)) ++p;
    }

    bool startsWith(const char* p, std::string_view s) const {
        return static_cast<size_t>(end_ - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
    }

    // p at "<!--": past the comment's end.
    bool comment(const char*& p) const {
        const std::string_view rest(p + 4, static_cast<size_t>(end_ - p - 4));
        const size_t close = rest.find("-->");
        if (close == std::string_view::npos || std::memchr(rest.data(), 0, close)) return false;
        p = rest.data() + close + 3;
        return true;
    }

    std::string_view name(const char* p) const {
        if (p >= end_ || !Is(*p, kNameStart)) return {};
        const char* q = p + 1;
        while (q < end_ && Is(*q, kNameChar)) ++q;
        return {p, static_cast<size_t>(q - p)};
    }

    // p at "</": past the end tag of `tag`.
    bool endTag(const char*& p, std::string_view tag) const {
        const char* q = p + 2;
        if (!startsWith(q, tag)) return false;
        q += tag.size();
        skipSpace(q);
        if (q == end_ || *q != '>') return false;
        p = q + 1;
        return true;
    }

    // p after "<trkpt": past the start tag, with the first two attribute values kept.
    bool attributes(const char*& p) {
        int count = 0;
        for (;;) {
            const char* const before = p;
            skipSpace(p);
            if (p == end_) return false;
            if (*p == '>') {
                ++p;
                return count >= 2;  // fewer: the parser's reader reports the point
            }
            const std::string_view attr = name(p);
            if (p == before || attr.empty()) return false;
            p += attr.size();
            skipSpace(p);
            if (p == end_ || *p != '=') return false;
            ++p;
            skipSpace(p);
            if (p == end_ || (*p != '"' && *p != '\'')) return false;
            const char quote = *p++;
            const char* const value = p;
            while (p < end_ && *p != quote) {
                if (Is(*p, kAttrStop)) return false;
                ++p;
            }
            if (p == end_) return false;
            const std::string_view text(value, static_cast<size_t>(p - value));
            if (count == 0) lat_ = text;
            if (count == 1) lon_ = text;
            ++count;
            ++p;
        }
    }

    // p after a start tag: the element's children up to and past its end tag. A child with
    // children of its own is taken only when `nested`, and then its children must be values.
    bool children(const char*& p, std::string_view parent, bool nested) {
        for (;;) {
            skipSpace(p);
            if (end_ - p < 2 || *p != '<') return false;
            if (p[1] == '/') return endTag(p, parent);
            if (p[1] == '!') {
                if (!startsWith(p, "<!--") || !comment(p)) return false;
                continue;
            }
            const std::string_view tag = name(p + 1);
            if (tag.empty()) return false;
            const char* q = p + 1 + tag.size();
            if (q == end_) return false;
            if (*q == '/') {
                if (q + 1 == end_ || q[1] != '>') return false;
                add(tag, {}, {});
                p = q + 2;
                continue;
            }
            if (*q != '>') return false;
            const char* const text = ++q;
            bool blank = true, cr = false;
            for (; q < end_ && !Is(*q, kTextStop); ++q) {
                blank = blank && Is(*q, kSpace);
                cr = cr || *q == '\r';
            }
            if (end_ - q < 2 || *q != '<') return false;
            if (q[1] == '/') {
                // Text of nothing but spaces is no text to the parser.
                if (!blank && cr) return false;
                p = q;
                if (!endTag(p, tag)) return false;
                const std::string_view raw(text, static_cast<size_t>(q - text));
                add(tag, blank ? std::string_view{} : raw, raw);
                continue;
            }
            // A child whose first content is an element: its values follow.
            if (!nested || !blank || !Is(q[1], kNameStart)) return false;
            p = q;
            if (!children(p, tag, false)) return false;
        }
    }

    const char* const begin_;
    const char* const end_;
    std::string_view lat_, lon_;
    std::vector<Value> values_;
    std::string memo_;
    std::vector<size_t> bounds_;  // where each stretch of markup in memo_ ends; empty: none
    std::vector<std::string_view> names_;
    bool tooWide_ = false;         // the point has more values than are kept
    GpxReader* direct_ = nullptr;  // set: values go to it, not into values_
};

}  // namespace

size_t ReadPlainPoints(std::string_view piece, GpxReader& reader) {
    return PlainReader(piece).run(reader);
}

bool ReadTrackPiece(char* text, size_t size, GpxReader& reader) {
    // What is read plainly needs none of the parser's checks.
    const size_t read = ReadPlainPoints({text, size}, reader);
    if (read == size) return true;
    const std::string_view rest(text + read, size - read);
    if (!PieceIsPlain(rest) || !PieceEndsInTag(rest)) return false;
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(text + read, size - read, kGpxParseOptions | pugi::parse_fragment,
                                 pugi::encoding_utf8))
        return false;
    try {
        for (pugi::xml_node p = doc.child("trkpt"); p; p = p.next_sibling("trkpt"))
            reader.readTrackPoint(p);
    } catch (const GpxFormatError&) {
        return false;  // the whole load reports it, with its place in the file
    }
    return true;
}

}  // namespace ts
