#include "checksumtest.h"

#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "crc16.h"
#include "logloader.h"
#include "numbers.h"
#include "textencoding.h"
#include "textutil.h"

namespace ts {
namespace {

enum Mark : unsigned {
    kTrkpt = 1,
    kDesc = 2,
    kMetadataEnd = 4,
    kComment = 8,
    kTrkptEnd = 16,
    kTrkEnd = 32,
};

bool StartsAt(const char* p, const char* end, std::string_view what) {
    return static_cast<size_t>(end - p) >= what.size() &&
           std::memcmp(p, what.data(), what.size()) == 0;
}

// The marker, if any, that starts with the '<' at p (markers hold no line end, so a match
// never runs into the next line).
unsigned MarkAt(const char* p, const char* end) {
    switch (p + 1 < end ? p[1] : '\0') {
        case 't':
            if (StartsAt(p, end, "<trkpt")) return kTrkpt;
            return 0;
        case 'd':
            if (StartsAt(p, end, "<desc>")) return kDesc;
            return 0;
        case '!':
            if (StartsAt(p, end, "<!--")) return kComment;
            return 0;
        case '/':
            if (StartsAt(p, end, "</trkpt")) return kTrkptEnd;
            if (StartsAt(p, end, "</trk>")) return kTrkEnd;
            if (StartsAt(p, end, "</metadata>")) return kMetadataEnd;
            return 0;
        default:
            return 0;
    }
}

// The bytes of a 64-byte window that matter to the line walk, one bit each.
struct Window {
    uint64_t lf = 0, cr = 0;
    uint64_t marks = 0;  // '<' that may start a marker: "<t", "<d", "<!", "</t", "</m"
};

// p must be readable for 66 bytes.
Window Scan(const char* p) {
    const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    Window w;
    for (int k = 0; k < 4; ++k) {
        const char* q = p + 16 * k;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i n1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
        const __m128i n2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2));
        const __m128i open = _mm_or_si128(_mm_or_si128(eq(n1, 't'), eq(n1, 'd')), eq(n1, '!'));
        const __m128i close = _mm_and_si128(eq(n1, '/'), _mm_or_si128(eq(n2, 't'), eq(n2, 'm')));
        const __m128i mark = _mm_and_si128(eq(v, '<'), _mm_or_si128(open, close));
        const auto bits = [](__m128i m) {
            return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(m)));
        };
        w.lf |= bits(eq(v, '\n')) << (16 * k);
        w.cr |= bits(eq(v, '\r')) << (16 * k);
        w.marks |= bits(mark) << (16 * k);
    }
    return w;
}

// One code point from s[i]; malformed bytes count as U+FFFD, one byte each.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const auto cont = [&](size_t k) { return i + k < s.size() && (at(k) & 0xC0) == 0x80; };
    const unsigned char b0 = at(0);
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        cp = (b0 & 0x1Fu) << 6 | (at(1) & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        cp = (b0 & 0x0Fu) << 12 | (at(1) & 0x3Fu) << 6 | (at(2) & 0x3Fu);
        if (cp >= 0x800) return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        cp = (b0 & 0x07u) << 18 | (at(1) & 0x3Fu) << 12 | (at(2) & 0x3Fu) << 6 | (at(3) & 0x3Fu);
        if (cp >= 0x10000 && cp <= 0x10FFFF) return 4;
    }
    cp = 0xFFFD;
    return 1;
}

// Characters are UTF-16 code units; each contributes its low byte.
uint16_t Crc16Utf8(uint16_t crc, std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80) ++j;
        crc = Crc16Text(crc, s.substr(i, j - i));
        if (j == s.size()) break;
        uint32_t cp = 0;
        i = j + DecodeUtf8(s, j, cp);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            crc = Crc16Step(crc, static_cast<uint8_t>(cp >> 10));  // high surrogate
            crc = Crc16Step(crc, static_cast<uint8_t>(cp));        // low surrogate
        } else {
            crc = Crc16Step(crc, static_cast<uint8_t>(cp));
        }
    }
    return crc;
}

class ChecksumRun {
  public:
    explicit ChecksumRun(uint16_t seed) : total_(seed), point_(seed) {}

    void setUtf8(bool on) { utf8_ = on; }

    // `marks`: the markers the line holds. `crlf`: the line ended with CR LF in the data, so
    // its bytes and that end lie together in memory, exactly what the chain takes in.
    // `unfinished`: the file ends in this line without a line end.
    void line(std::string_view text, unsigned marks, bool crlf, bool unfinished = false) {
        if (marks & kTrkpt) {
            inPoint_ = true;
            ++points_;
        }
        if (marks & kDesc) inDesc_ = true;
        if (marks & kMetadataEnd) {
            inDesc_ = false;
            flushPoint();
            point_ = total_;
        }
        if (marks & kComment) inPoint_ = false;
        if (inDesc_) total_ = feed(total_, text);
        if (inPoint_) feedPoint(text, crlf);
        if (marks & kTrkptEnd) {
            inPoint_ = false;
            flushPoint();
            total_ = static_cast<uint16_t>(total_ + point_);
        }
        if (marks & kTrkEnd) afterTrack_ = true;
        // A comment that a cut left open holds no checksum, only the first digits of one.
        if ((marks & kComment) && unfinished &&
            text.find("-->", text.rfind("<!--")) == std::string_view::npos)
            return;
        if (marks & kComment) {
            commentSeen_ = true;
            storeComment(text);
            if (!afterTrack_) comparePoint();
        }
    }

    // Whole lines without markers, each ending in CR LF: the common case, taken as one run.
    void lines(const char* begin, const char* end) {
        if (inDesc_) {
            for (const char* p = begin; p < end;) {
                const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
                total_ = feed(total_, {p, static_cast<size_t>(lf - 1 - p)});
                p = lf + 1;
            }
        }
        if (!inPoint_) return;
        if (begin != spanEnd_) {
            flushPoint();
            spanBegin_ = begin;
        }
        spanEnd_ = end;
    }

    bool utf8() const { return utf8_; }

    // The lines fed so far may lie in memory that is about to change.
    void flushPoint() {
        if (!spanBegin_) return;
        point_ = Crc16Text(point_, {spanBegin_, static_cast<size_t>(spanEnd_ - spanBegin_)});
        spanBegin_ = spanEnd_ = nullptr;
    }

    // False when the last comment holds no integer.
    bool finish(ChecksumVerdict& verdict) {
        flushPoint();
        if (!commentSeen_) return true;
        const auto stored = ReadInteger(stored_);
        if (!stored) return false;
        verdict = *stored == total_ ? ChecksumVerdict::Good : ChecksumVerdict::Bad;
        return true;
    }

    uint16_t total() const { return total_; }

    std::vector<std::string> failedRows() const {
        std::vector<std::string> rows;
        rows.reserve(failed_.size());
        for (int p : failed_) rows.push_back(IntToText(p));
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }

  private:
    uint16_t feed(uint16_t crc, std::string_view text) const {
        crc = utf8_ ? Crc16Utf8(crc, text) : Crc16Text(crc, text);
        return Crc16Step(Crc16Step(crc, '\r'), '\n');
    }

    // Lines that follow each other in memory, each with its CR LF, are one run of bytes for
    // the CRC: it then works on whole points instead of short lines.
    void feedPoint(std::string_view text, bool crlf) {
        if (utf8_ || !crlf) {
            flushPoint();
            point_ = feed(point_, text);
            return;
        }
        if (text.data() != spanEnd_) {
            flushPoint();
            spanBegin_ = text.data();
        }
        spanEnd_ = text.data() + text.size() + 2;
    }

    static void RemoveAll(std::string_view text, std::string_view what, std::string& out) {
        out.clear();
        size_t pos = 0;
        for (size_t hit; (hit = text.find(what, pos)) != std::string_view::npos;
             pos = hit + what.size())
            out.append(text, pos, hit - pos);
        out.append(text, pos);
    }

    void storeComment(std::string_view text) {
        RemoveAll(text, "<!--", scratchA_);
        RemoveAll(scratchA_, "-->", scratchB_);
        stored_.assign(Trim(scratchB_));
    }

    void comparePoint() {
        const auto stored = ReadInteger(stored_);
        if (!stored) return;
        flushPoint();
        if (*stored == point_) return;
        failed_.push_back(points_);
        point_ = static_cast<uint16_t>(*stored);
    }

    uint16_t total_;
    uint16_t point_;
    const char* spanBegin_ = nullptr;  // point lines not yet fed, with their line ends
    const char* spanEnd_ = nullptr;
    int points_ = 0;
    bool utf8_ = false;
    bool inPoint_ = false;
    bool inDesc_ = false;
    bool afterTrack_ = false;
    bool commentSeen_ = false;
    std::string stored_;
    std::string scratchA_;
    std::string scratchB_;
    std::vector<int> failed_;
};

// Hands every complete line of data to the run and returns the bytes used. A line ends at
// CR LF, LF or CR; without eof an unfinished last line (or a CR that may precede an LF) waits.
// The data is looked at 64 bytes at a time: a window whose lines all end in CR LF and hold no
// marker goes to the run as a whole, the others line by line.
size_t SplitLines(const char* data, size_t n, bool eof, ChecksumRun& run) {
    size_t lineStart = 0;
    size_t skipLf = SIZE_MAX;  // the LF of a CR LF already taken
    unsigned marks = 0;        // of the line from lineStart
    uint64_t crBefore = 0;     // a CR in the last byte of the window before
    char padded[64 + 2];
    for (size_t at = 0; at < n; at += 64) {
        Window w;
        if (n - at >= 64 + 2) {
            w = Scan(data + at);
        } else {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, data + at, std::min<size_t>(n - at, sizeof padded));
            w = Scan(padded);
            if (n - at < 64) {
                const uint64_t inside = (uint64_t{1} << (n - at)) - 1;
                w.lf &= inside;
                w.cr &= inside;
                w.marks &= inside;
            }
        }
        const uint64_t lfAfter = at + 64 < n && data[at + 64] == '\n' ? uint64_t{1} << 63 : 0;
        const uint64_t loneLf = w.lf & ~((w.cr << 1) | crBefore);
        const uint64_t loneCr = w.cr & ~((w.lf >> 1) | lfAfter);
        crBefore = w.cr >> 63;
        // A CR in the last byte is left to the line-by-line walk, which pairs it with its LF.
        if (!(w.marks | loneLf | loneCr | (w.cr >> 63)) && !marks && !run.utf8() && skipLf != at) {
            if (w.lf) {
                const size_t end = at + 64 - static_cast<size_t>(__builtin_clzll(w.lf));
                if (end > lineStart) run.lines(data + lineStart, data + end);
                lineStart = std::max(lineStart, end);
            }
            continue;
        }
        for (uint64_t m = w.lf | w.cr | w.marks; m; m &= m - 1) {
            const size_t p = at + static_cast<size_t>(__builtin_ctzll(m));
            const char c = data[p];
            if (c == '<') {
                marks |= MarkAt(data + p, data + n);
                continue;
            }
            if (p == skipLf) continue;
            bool crlf = false;
            if (c == '\r') {
                if (p + 1 == n && !eof) return lineStart;
                crlf = p + 1 < n && data[p + 1] == '\n';
                if (crlf) skipLf = p + 1;
            }
            run.line({data + lineStart, p - lineStart}, marks, crlf);
            lineStart = p + 1 + (crlf ? 1 : 0);
            marks = 0;
        }
    }
    if (!eof || lineStart >= n) return std::min(lineStart, n);
    run.line({data + lineStart, n - lineStart}, marks, false, true);
    return n;
}

}  // namespace

// The file's bytes go through here in blocks of any size: the first bytes decide the text
// form, lines split across blocks wait in `carry`.
struct ChecksumStream::Impl {
    enum class Form { Undecided, Bytes, Utf16 };

    explicit Impl(const ChecksumOptions& o) : options(o), run(o.seed) {}

    void decide(bool eof) {
        if (carry.size() < 3 && !eof) return;
        const auto byte = [&](size_t i) {
            return i < carry.size() ? static_cast<unsigned char>(carry[i]) : 0x100;
        };
        if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
            run.setUtf8(true);
            carry.erase(0, 3);
            form = Form::Bytes;
        } else if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)) {
            // Rare enough to convert in one piece at the end.
            bigEndian = byte(0) == 0xFE;
            carry.erase(0, 2);
            form = Form::Utf16;
        } else {
            form = Form::Bytes;
        }
    }

    void lines(std::string_view data) {
        if (!carry.empty()) {
            // Complete the waiting line with the bytes up to the next line end.
            const char* p = data.data();
            const char* const end = p + data.size();
            while (p < end && *p != '\n' && *p != '\r') ++p;
            size_t take = static_cast<size_t>(p - data.data());
            if (p < end) take += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            carry.append(data.data(), take);
            data.remove_prefix(take);
            const size_t used = SplitLines(carry.data(), carry.size(), false, run);
            run.flushPoint();
            carry.erase(0, used);
            if (!carry.empty()) {
                carry.append(data);  // still no line end, or a CR that may precede an LF
                checkLine();
                return;
            }
        }
        const size_t used = SplitLines(data.data(), data.size(), false, run);
        run.flushPoint();
        carry.assign(data.substr(used));
        checkLine();
    }

    // No line of a log we can load is longer than the largest log we load.
    void checkLine() {
        if (carry.size() <= options.maxLineBytes) return;
        failure = "a line is longer than " +
                  IntToText(static_cast<long long>(options.maxLineBytes >> 20)) + " MB";
        carry.clear();
        carry.shrink_to_fit();
    }

    ChecksumOptions options;
    ChecksumRun run;
    Form form = Form::Undecided;
    bool bigEndian = false;
    std::string carry;  // undecided first bytes, a line without its end, or UTF-16 text
    std::optional<std::string> failure;  // set: the test stopped without a verdict
};

ChecksumStream::ChecksumStream(const ChecksumOptions& options)
    : impl_(options.enabled ? std::make_unique<Impl>(options) : nullptr) {}

ChecksumStream::~ChecksumStream() = default;
ChecksumStream::ChecksumStream(ChecksumStream&&) noexcept = default;
ChecksumStream& ChecksumStream::operator=(ChecksumStream&&) noexcept = default;

void ChecksumStream::feed(std::string_view bytes) {
    if (!impl_ || bytes.empty() || impl_->failure) return;
    Impl& s = *impl_;
    if (s.options.cancel && s.options.cancel->load(std::memory_order_relaxed)) {
        s.failure = "cancelled";
        return;
    }
    if (s.form == Impl::Form::Undecided) {
        s.carry.append(bytes);
        s.decide(false);
        if (s.form != Impl::Form::Bytes) return;
        std::string first;
        first.swap(s.carry);
        s.lines(first);
        return;
    }
    if (s.form == Impl::Form::Utf16)
        s.carry.append(bytes);
    else
        s.lines(bytes);
}

ChecksumResult ChecksumStream::finish(std::optional<std::string> failure) {
    ChecksumResult result;
    if (!impl_) return result;
    Impl& s = *impl_;
    result.ran = true;
    if (!failure) failure = std::move(s.failure);
    if (!failure) {
        if (s.form == Impl::Form::Undecided) s.decide(true);
        if (s.form == Impl::Form::Utf16) {
            const std::string text = Utf16ToUtf8(s.carry, s.bigEndian, LoneSurrogates::Keep);
            s.carry.clear();
            s.carry.shrink_to_fit();
            s.run.setUtf8(true);
            SplitLines(text.data(), text.size(), true, s.run);
        } else {
            SplitLines(s.carry.data(), s.carry.size(), true, s.run);
        }
        s.carry.clear();
    }
    const bool ok = !failure && s.run.finish(result.verdict);
    if (!ok) {
        result.verdict = ChecksumVerdict::None;
        result.error = kChecksumErrorText;
        if (failure) result.reason = *failure;
    }
    result.failedRows = s.run.failedRows();
    result.total = s.run.total();
    result.allLine = "All: " + IntToText(result.total);
    return result;
}

ChecksumResult CheckFileChecksum(const std::string& path, const ChecksumOptions& options) {
    if (!options.enabled) return {};
    ChecksumStream stream(options);
    // A FIFO or a device never ends: only a regular file is read.
    std::string error;
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return stream.finish(error);
    std::vector<char> buf(size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return stream.finish(std::string("cannot read the file"));
        }
        if (got == 0) break;
        stream.feed({buf.data(), static_cast<size_t>(got)});
    }
    ::close(fd);
    return stream.finish();
}

ChecksumResult CheckChecksumOfText(std::string_view bytes, const ChecksumOptions& options) {
    if (!options.enabled) return {};
    ChecksumStream stream(options);
    stream.feed(bytes);
    return stream.finish();
}

}  // namespace ts
