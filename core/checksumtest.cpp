#include "checksumtest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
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

// Every marker starts with '<', so one pass over the '<' of a line finds them all.
unsigned FindMarks(std::string_view line) {
    unsigned marks = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!p) break;
        switch (p + 1 < end ? p[1] : '\0') {
            case 't':
                if (StartsAt(p, end, "<trkpt")) marks |= kTrkpt;
                break;
            case 'd':
                if (StartsAt(p, end, "<desc>")) marks |= kDesc;
                break;
            case '!':
                if (StartsAt(p, end, "<!--")) marks |= kComment;
                break;
            case '/':
                if (StartsAt(p, end, "</trkpt"))
                    marks |= kTrkptEnd;
                else if (StartsAt(p, end, "</trk>"))
                    marks |= kTrkEnd;
                else if (StartsAt(p, end, "</metadata>"))
                    marks |= kMetadataEnd;
                break;
            default:
                break;
        }
        ++p;
    }
    return marks;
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

    // `unfinished`: the file ends in this line without a line end.
    void line(std::string_view text, bool unfinished = false) {
        const unsigned marks = FindMarks(text);
        if (marks & kTrkpt) {
            inPoint_ = true;
            ++points_;
        }
        if (marks & kDesc) inDesc_ = true;
        if (marks & kMetadataEnd) {
            inDesc_ = false;
            point_ = total_;
        }
        if (marks & kComment) inPoint_ = false;
        if (inDesc_) total_ = feed(total_, text);
        if (inPoint_) point_ = feed(point_, text);
        if (marks & kTrkptEnd) {
            inPoint_ = false;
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

    // False when the last comment holds no integer.
    bool finish(ChecksumVerdict& verdict) const {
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
        if (!stored || *stored == point_) return;
        failed_.push_back(points_);
        point_ = static_cast<uint16_t>(*stored);
    }

    uint16_t total_;
    uint16_t point_;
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
size_t SplitLines(const char* data, size_t n, bool eof, ChecksumRun& run) {
    size_t pos = 0;
    ptrdiff_t lf = -1, cr = -1;  // next LF / CR at or after pos; n when there is none
    const auto next = [&](char c, ptrdiff_t& cached) {
        if (cached >= static_cast<ptrdiff_t>(pos)) return;
        const void* hit = std::memchr(data + pos, c, n - pos);
        cached = hit ? static_cast<const char*>(hit) - data : static_cast<ptrdiff_t>(n);
    };
    while (pos < n) {
        next('\n', lf);
        next('\r', cr);
        const auto end = static_cast<size_t>(std::min(lf, cr));
        if (end == n) {
            if (!eof) break;
            run.line({data + pos, n - pos}, true);
            pos = n;
            break;
        }
        if (data[end] == '\r' && end + 1 == n && !eof) break;
        run.line({data + pos, end - pos});
        pos = end + 1;
        if (data[end] == '\r' && pos < n && data[pos] == '\n') ++pos;
    }
    return pos;
}

// Bytes read into dst, 0 at the end, -1 on an error.
using ReadFn = std::function<ssize_t(char* dst, size_t n)>;

// Empty when every line was read; otherwise why not.
// `sizeHint`: the bytes there are to read, if known; no line needs a buffer beyond that.
std::optional<std::string> ReadLines(const ReadFn& read, size_t blockBytes, size_t sizeHint,
                                     const ChecksumOptions& options, ChecksumRun& run) {
    const auto cancelled = [&] {
        return options.cancel && options.cancel->load(std::memory_order_relaxed);
    };
    std::vector<char> buf(blockBytes);
    size_t have = 0;
    bool first = true;
    for (;;) {
        if (cancelled()) return "cancelled";
        ssize_t got = 1;
        while (have < buf.size() && (got = read(buf.data() + have, buf.size() - have)) > 0)
            have += static_cast<size_t>(got);
        if (got < 0) return std::string("cannot read the file");
        const bool eof = got == 0;
        size_t start = 0;
        if (first) {
            first = false;
            const auto byte = [&](size_t i) {
                return i < have ? static_cast<unsigned char>(buf[i]) : 0x100;
            };
            if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
                run.setUtf8(true);
                start = 3;
            } else if ((byte(0) == 0xFF && byte(1) == 0xFE) ||
                       (byte(0) == 0xFE && byte(1) == 0xFF)) {
                // Rare enough to convert in one piece.
                const bool big = byte(0) == 0xFE;
                std::string raw(buf.data() + 2, have - 2);
                buf.clear();
                buf.shrink_to_fit();
                char chunk[65536];
                ssize_t n;
                while ((n = read(chunk, sizeof chunk)) > 0) {
                    if (cancelled()) return "cancelled";
                    raw.append(chunk, static_cast<size_t>(n));
                }
                if (n < 0) return std::string("cannot read the file");
                const std::string text = Utf16ToUtf8(raw, big, LoneSurrogates::Keep);
                run.setUtf8(true);
                SplitLines(text.data(), text.size(), true, run);
                return std::nullopt;
            }
        }
        const size_t used = start + SplitLines(buf.data() + start, have - start, eof, run);
        if (eof) return std::nullopt;
        std::memmove(buf.data(), buf.data() + used, have - used);
        have -= used;
        if (have == buf.size()) {  // one line longer than the block
            if (have > options.maxLineBytes)
                return "a line is longer than " +
                       IntToText(static_cast<long long>(options.maxLineBytes >> 20)) + " MB";
            size_t grown = buf.size() * 2;
            if (sizeHint + 1 > buf.size()) grown = std::min(grown, sizeHint + 1);
            buf.resize(std::min(grown, options.maxLineBytes + 1));
        }
    }
}

ChecksumResult Finish(ChecksumRun& run, const std::optional<std::string>& failure) {
    ChecksumResult result;
    result.ran = true;
    const bool ok = !failure && run.finish(result.verdict);
    if (!ok) {
        result.verdict = ChecksumVerdict::None;
        result.error = kChecksumErrorText;
        if (failure) result.reason = *failure;
    }
    result.failedRows = run.failedRows();
    result.total = run.total();
    result.allLine = "All: " + IntToText(result.total);
    return result;
}

}  // namespace

ChecksumResult CheckFileChecksum(const std::string& path, const ChecksumOptions& options) {
    if (!options.enabled) return {};
    ChecksumRun run(options.seed);
    // A FIFO or a device never ends: only a regular file is read.
    std::string error;
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return Finish(run, error);
    struct stat st {};
    const size_t size = ::fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    const auto failure = ReadLines(
        [fd](char* dst, size_t n) {
            for (;;) {
                const ssize_t got = ::read(fd, dst, n);
                if (got >= 0 || errno != EINTR) return got;
            }
        },
        size_t{1} << 20, size, options, run);
    ::close(fd);
    return Finish(run, failure);
}

ChecksumResult CheckChecksumOfText(std::string_view bytes, const ChecksumOptions& options) {
    if (!options.enabled) return {};
    ChecksumRun run(options.seed);
    size_t at = 0;
    const auto failure = ReadLines(
        [&](char* dst, size_t n) {
            n = std::min(n, bytes.size() - at);
            std::memcpy(dst, bytes.data() + at, n);
            at += n;
            return static_cast<ssize_t>(n);
        },
        std::clamp(bytes.size() + 1, size_t{4096}, size_t{1} << 20), bytes.size(), options, run);
    return Finish(run, failure);
}

}  // namespace ts
