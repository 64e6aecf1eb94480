#include "checksumtest.h"

#if TS_X86_SIMD
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "crc16.h"
#include "logloader.h"
#include "numbers.h"
#include "numbertext.h"
#include "platform.h"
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
    uint64_t lf;
    // Where the walk must look: a '<' that may start a marker ("<t", "<d", "<!", "</t",
    // "</m"), an LF without a CR before it, a CR without an LF after it.
    uint64_t events;
};

// The bytes come from another thread's reads; the hardware alone does not fetch them early
// enough across page edges.
constexpr size_t kPrefetchAhead = 4096;

// Eight bytes at a time in a 64-bit word (SWAR), for CPUs without the vector units used below.
constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u,
                   kLow7 = 0x7F7F7F7F7F7F7F7Fu;

uint64_t Word(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r |= ((v >> (8 * i)) & 0xFF) << (56 - 8 * i);
        return r;
    }
    return v;
}

// The top bit of each byte of v that equals c, exactly (no carries between bytes).
uint64_t EqBytes(uint64_t v, unsigned char c) {
    const uint64_t t = v ^ (kOnes * c);
    return ~(((t & kLow7) + kLow7) | t) & kHigh;
}

// Byte k's top bit to bit k.
uint64_t Gather(uint64_t tops) { return ((tops >> 7) * 0x0102040810204080u) >> 56; }

// One Window for each 64 bytes from p; p[-1] to p[64 * count + 1] must be readable.
void ScanPlain(const char* p, size_t count, Window* out) {
    for (size_t i = 0; i < count; ++i, p += 64) {
        Window w{0, 0};
        for (int k = 0; k < 8; ++k) {
            const char* q = p + 8 * k;
            const uint64_t v = Word(q), n1 = Word(q + 1), n2 = Word(q + 2);
            const uint64_t lf = EqBytes(v, '\n');
            // 't' and 'd' differ in one bit only.
            const uint64_t open = EqBytes(n1 | kOnes * 0x10, 't') | EqBytes(n1, '!');
            const uint64_t close = EqBytes(n1, '/') & (EqBytes(n2, 't') | EqBytes(n2, 'm'));
            const uint64_t mark = EqBytes(v, '<') & (open | close);
            const uint64_t loneLf = lf & ~EqBytes(Word(q - 1), '\r');
            const uint64_t loneCr = EqBytes(v, '\r') & ~EqBytes(n1, '\n');
            w.lf |= Gather(lf) << (8 * k);
            w.events |= Gather(mark | loneLf | loneCr) << (8 * k);
        }
        out[i] = w;
    }
}

#if TS_X86_SIMD
// The same, 16 bytes a step.
void ScanSse2(const char* p, size_t count, Window* out) {
    const auto at = [](const char* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    };
    const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const auto bits = [](__m128i m) {
        return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(m)));
    };
    for (size_t i = 0; i < count; ++i, p += 64) {
        _mm_prefetch(p + kPrefetchAhead, _MM_HINT_T0);
        Window w{0, 0};
        for (int k = 0; k < 4; ++k) {
            const char* q = p + 16 * k;
            const __m128i v = at(q), n1 = at(q + 1), n2 = at(q + 2);
            const __m128i lf = eq(v, '\n');
            // 't' and 'd' differ in one bit only.
            const __m128i open =
                _mm_or_si128(eq(_mm_or_si128(n1, _mm_set1_epi8(0x10)), 't'), eq(n1, '!'));
            const __m128i close =
                _mm_and_si128(eq(n1, '/'), _mm_or_si128(eq(n2, 't'), eq(n2, 'm')));
            const __m128i mark = _mm_and_si128(eq(v, '<'), _mm_or_si128(open, close));
            const __m128i loneLf = _mm_andnot_si128(eq(at(q - 1), '\r'), lf);
            const __m128i loneCr = _mm_andnot_si128(eq(n1, '\n'), eq(v, '\r'));
            w.lf |= bits(lf) << (16 * k);
            w.events |= bits(_mm_or_si128(mark, _mm_or_si128(loneLf, loneCr))) << (16 * k);
        }
        out[i] = w;
    }
}

#define TS_AVX2 __attribute__((target("avx2")))

TS_AVX2 inline __m256i At(const char* q) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}
TS_AVX2 inline __m256i Eq(__m256i v, char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)); }
TS_AVX2 inline uint64_t Bits(__m256i m) { return static_cast<uint32_t>(_mm256_movemask_epi8(m)); }

// The same with 32 bytes a step.
TS_AVX2 void ScanAvx2(const char* p, size_t count, Window* out) {
    for (size_t i = 0; i < count; ++i, p += 64) {
        _mm_prefetch(p + kPrefetchAhead, _MM_HINT_T0);
        Window w{0, 0};
        for (int k = 0; k < 2; ++k) {
            const char* q = p + 32 * k;
            const __m256i v = At(q), n1 = At(q + 1), n2 = At(q + 2);
            const __m256i lf = Eq(v, '\n');
            const __m256i open =
                _mm256_or_si256(Eq(_mm256_or_si256(n1, _mm256_set1_epi8(0x10)), 't'), Eq(n1, '!'));
            const __m256i close =
                _mm256_and_si256(Eq(n1, '/'), _mm256_or_si256(Eq(n2, 't'), Eq(n2, 'm')));
            const __m256i mark = _mm256_and_si256(Eq(v, '<'), _mm256_or_si256(open, close));
            const __m256i loneLf = _mm256_andnot_si256(Eq(At(q - 1), '\r'), lf);
            const __m256i loneCr = _mm256_andnot_si256(Eq(n1, '\n'), Eq(v, '\r'));
            w.lf |= Bits(lf) << (32 * k);
            w.events |= Bits(_mm256_or_si256(mark, _mm256_or_si256(loneLf, loneCr))) << (32 * k);
        }
        out[i] = w;
    }
}

#endif  // TS_X86_SIMD

std::atomic<ChecksumScan> scanChoice{ChecksumScan::Fastest};

using ScanFn = void (*)(const char*, size_t, Window*);

ScanFn ChooseScan() {
    const ChecksumScan choice = scanChoice.load(std::memory_order_relaxed);
    if (choice == ChecksumScan::Plain) return ScanPlain;
#if TS_X86_SIMD
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }();
    return avx2 && choice == ChecksumScan::Fastest ? ScanAvx2 : ScanSse2;
#else
    return ScanPlain;
#endif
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

    // Whole lines without markers, each ending in CR LF, taken as one run of bytes (never
    // with UTF-8 decoding, which goes line by line).
    void lines(const char* begin, const char* end) {
        const std::string_view text(begin, static_cast<size_t>(end - begin));
        if (inDesc_) total_ = Crc16Text(total_, text);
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
        // The usual "<!-- 123 -->" between blanks: with no other '<' or '>' in it, the two
        // removals and the trim leave just the trimmed text between the brackets.
        const std::string_view whole = Trim(text);
        if (whole.size() >= 7 && whole.starts_with("<!--") && whole.ends_with("-->")) {
            const std::string_view inner = whole.substr(4, whole.size() - 7);
            if (std::none_of(inner.begin(), inner.end(),
                             [](char c) { return c == '<' || c == '>'; })) {
                stored_.assign(Trim(inner));
                return;
            }
        }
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
// Only lines that hold a marker or end otherwise than in CR LF go to the run one by one;
// the lines between them go as one run of bytes, and a 64-byte window without any such
// line costs a few bit operations.
size_t SplitLines(const char* data, size_t n, bool eof, ChecksumRun& run) {
    const bool byLine = run.utf8();  // every line decoded on its own
    const ScanFn scan = ChooseScan();
    constexpr size_t kBatch = 64;  // windows per scan call: 4 KB, their masks stay in L1
    Window windows[kBatch];
    size_t lineStart = 0;
    size_t plainFrom = 0;  // lines from here to lineStart: no marker, CR LF, not yet handed on
    unsigned marks = 0;    // of the line from lineStart
    const auto handPlain = [&] {
        if (lineStart > plainFrom) run.lines(data + plainFrom, data + lineStart);
    };
    for (size_t at = 0; at < n;) {
        // The scan reads a byte before a window and two after it: the first window and the
        // last ones go through a copy, with no CR before the data and zeros after it.
        size_t count = at > 0 && n - at >= 64 + 2 ? std::min(kBatch, (n - at - 2) / 64) : 0;
        if (count) {
            scan(data + at, count, windows);
        } else {
            char padded[1 + 64 + 2] = {};
            if (at > 0) padded[0] = data[at - 1];
            std::memcpy(padded + 1, data + at, std::min<size_t>(n - at, 64 + 2));
            scan(padded + 1, 1, windows);
            count = 1;
            if (n - at < 64) {
                const uint64_t inside = (uint64_t{1} << (n - at)) - 1;
                windows[0].lf &= inside;
                windows[0].events &= inside;
            }
        }
        const Window* w = windows;
        const Window* const end = windows + count;
        const size_t base = at;
        at += 64 * count;
        while (w < end) {
            if (!marks && !byLine && !w->events) {
                // Whole lines ending in CR LF without a marker: the line start moves past
                // the last of them.
                const Window* quiet = w;
                while (w < end && !w->events) ++w;
                for (const Window* q = w; q > quiet;) {
                    if ((--q)->lf) {
                        lineStart = base + 64 * static_cast<size_t>(q - windows) + 64 -
                                    static_cast<size_t>(std::countl_zero(q->lf));
                        break;
                    }
                }
                continue;
            }
            // A line ends at its LF, or at a CR with no LF after it.
            const size_t from = base + 64 * static_cast<size_t>(w - windows);
            for (uint64_t m = w->lf | w->events; m; m &= m - 1) {
                const size_t p = from + static_cast<size_t>(std::countr_zero(m));
                const char c = data[p];
                if (c == '<') {
                    marks |= MarkAt(data + p, data + n);
                    continue;
                }
                if (c == '\r' && p + 1 == n && !eof) {
                    handPlain();
                    return lineStart;
                }
                const bool crlf = c == '\n' && p > lineStart && data[p - 1] == '\r';
                if (marks || !crlf || byLine) {
                    handPlain();
                    const size_t textEnd = crlf ? p - 1 : p;
                    run.line({data + lineStart, textEnd - lineStart}, marks, crlf);
                    plainFrom = p + 1;
                }
                lineStart = p + 1;
                marks = 0;
            }
            ++w;
        }
    }
    handPlain();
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

    // Sets the form once the first bytes tell it; returns the length of the byte-order mark.
    size_t decide(std::string_view first, bool eof) {
        if (first.size() < 3 && !eof) return 0;
        const auto byte = [&](size_t i) {
            return i < first.size() ? static_cast<unsigned char>(first[i]) : 0x100;
        };
        if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
            run.setUtf8(true);
            form = Form::Bytes;
            return 3;
        }
        if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)) {
            // Rare enough to convert in one piece at the end.
            bigEndian = byte(0) == 0xFE;
            form = Form::Utf16;
            return 2;
        }
        form = Form::Bytes;
        return 0;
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
    std::string first;
    if (s.form == Impl::Form::Undecided) {
        if (s.carry.empty() && bytes.size() >= 3) {
            bytes.remove_prefix(s.decide(bytes, false));  // no copy of a whole first block
        } else {
            s.carry.append(bytes);
            const size_t mark = s.decide(s.carry, false);
            if (s.form == Impl::Form::Undecided) return;
            s.carry.erase(0, mark);
            first.swap(s.carry);
            bytes = first;
        }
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
        if (s.form == Impl::Form::Undecided) s.carry.erase(0, s.decide(s.carry, true));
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

void SetChecksumScan(ChecksumScan scan) { scanChoice.store(scan, std::memory_order_relaxed); }

ChecksumResult CheckFileChecksum(const std::string& path, const ChecksumOptions& options) {
    if (!options.enabled) return {};
    ChecksumStream stream(options);
    // A FIFO or a device never ends: only a regular file is read.
    std::string error;
    std::optional<os::InputFile> file = os::InputFile::OpenRegular(path, error);
    if (!file) return stream.finish(error);
    constexpr size_t kBlock = size_t{1} << 20;
    const std::unique_ptr<char[]> buf(new char[kBlock]);  // read into, never cleared
    for (;;) {
        const long long got = file->read(buf.get(), kBlock);
        if (got < 0) return stream.finish(std::string("cannot read the file"));
        if (got == 0) break;
        stream.feed({buf.get(), static_cast<size_t>(got)});
    }
    return stream.finish();
}

ChecksumResult CheckChecksumOfText(std::string_view bytes, const ChecksumOptions& options) {
    if (!options.enabled) return {};
    ChecksumStream stream(options);
    stream.feed(bytes);
    return stream.finish();
}

}  // namespace ts
