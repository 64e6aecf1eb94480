#include "logloader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>

#include "cutshort.h"
#include "gpxreader.h"
#include "numbertext.h"
#include "platform.h"
#include "textbuffer.h"
#include "textencoding.h"
#include "textutil.h"
#include "trackscanner.h"
#include "trackstream.h"

namespace ts {
namespace {

constexpr unsigned kParseOptions = kGpxParseOptions;

class LoadFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Thrown through every stage when the user stops the load; no error of the file.
struct LoadCancelled {};

void checkCancel(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load(std::memory_order_relaxed)) throw LoadCancelled{};
}

// Room after a read file for the end tags that close a log cut short.
constexpr size_t kSpareBytes = 4096;

// UTF-16 files are turned into UTF-8 before parsing so that one parser path serves all.
// The raw bytes are released before the copy, so the two images never add up.
std::optional<TextBuffer> fromUtf16(TextBuffer& in) {
    const std::string_view bytes(in.data(), in.size());
    const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
    if (!little && !big) return std::nullopt;
    const std::string out = Utf16ToUtf8(bytes.substr(2), big);
    in = TextBuffer();
    TextBuffer b(out.size(), kSpareBytes);
    std::memcpy(b.data(), out.data(), out.size());
    return b;
}

// pugixml ends its input at a NUL byte, but in a log a NUL is text like any other. Each one
// becomes a byte the file does not use, which the reader shows as "␀". 0: the file has none.
char replaceNuls(char* data, size_t size, const std::string& name) {
    char* p = static_cast<char*>(std::memchr(data, 0, size));
    if (!p) return 0;
    bool used[256] = {};
    for (size_t i = 0; i < size; ++i) used[static_cast<unsigned char>(data[i])] = true;
    int mark = 0;
    for (int b = 1; b < 256 && !mark; ++b) {
        const bool plain = b < 0x20 ? (b != '\t' && b != '\n' && b != '\r') : b >= 0x7F;
        if (plain && !used[b]) mark = b;
    }
    if (!mark)
        throw LoadFailure(name +
                          ": the file holds NUL bytes beside every other byte value; "
                          "it is not a flight log");
    for (char* const end = data + size; p;
         p = static_cast<char*>(std::memchr(p, 0, static_cast<size_t>(end - p))))
        *p = static_cast<char>(mark);
    return static_cast<char>(mark);
}

// Where a text offset lies, from a fresh copy of the document (the parsed one is changed).
std::string lineColumn(const TextBuffer& text, size_t offset) {
    offset = std::min(offset, text.size());
    const char* d = text.data();
    const size_t line = 1 + static_cast<size_t>(std::count(d, d + offset, '\n'));
    const char* lastBreak = os::FindLast(d, '\n', offset);
    const size_t column = offset - (lastBreak ? static_cast<size_t>(lastBreak - d) + 1 : 0) + 1;
    return "line " + IntToText(static_cast<long long>(line)) + ", column " +
           IntToText(static_cast<long long>(column));
}

class Loader {
  public:
    // `source` gives the document's bytes again, as often as needed; `stream` reads them once,
    // for the stream that is tried first.
    Loader(std::string name, std::function<TextBuffer()> source, const LoadOptions& options,
           const ProgressFn& progress, StreamSource stream = {})
        : name_(std::move(name)),
          source_(std::move(source)),
          options_(options),
          progress_(progress),
          stream_(std::move(stream)) {}

    LoadResult run() {
        LoadResult result;
        bool checksumFed = false;
        try {
            if (stream_.read && !options_.reference) {
                if (auto streamed = StreamLog(stream_, options_, progress_, checksumFed)) {
                    streamed->status = LoadStatus::Ok;
                    streamed->checksumFed = checksumFed;
                    streamed->streamed = true;
                    return std::move(*streamed);
                }
            }
            load(result);
            result.status = LoadStatus::Ok;
        } catch (const LoadCancelled&) {
            result = failed(name_ + ": the load was cancelled");
            result.status = LoadStatus::Cancelled;
        } catch (const LoadFailure& e) {
            result = failed(e.what());
        } catch (const std::bad_alloc&) {
            result = failed(name_ + ": not enough memory to load the file");
        } catch (const std::exception& e) {
            result = failed(name_ + ": " + e.what());
        }
        result.checksumFed = checksumFed;
        return result;
    }

  private:
    static LoadResult failed(std::string text) {
        LoadResult r;
        r.status = LoadStatus::Failed;
        r.error = std::move(text);
        return r;
    }

    // The whole text, prepared, is read in pieces. What does not go may be a log cut short;
    // anything else is parsed whole, which gives the result of unusual documents and the
    // first error.
    void load(LoadResult& result) {
        TextBuffer buf = prepared();
        if (!options_.reference) {
            if (readPieces(std::move(buf), result)) return;
            // The pieces let the text go as they read it: start again from a fresh copy.
            result = LoadResult{};
            checkCancel(options_.cancel);
            buf = prepared();
        }
        if (loadCutShort(buf, scan(buf), result)) return;
        result = LoadResult{};
        checkCancel(options_.cancel);
        parseWhole(std::move(buf), result);
    }

    // The prepared text through the piece reader of the stream; false when it leaves the
    // text to the whole parse. The text read is let go as the table fills, so the two never
    // add up.
    bool readPieces(TextBuffer text, LoadResult& result) {
        size_t at = 0;
        StreamSource source;
        source.read = [&text, &at](char* dst, size_t n) -> long long {
            n = std::min(n, text.size() - at);
            std::memcpy(dst, text.data() + at, n);
            at += n;
            text.dropFront(at);
            return static_cast<long long>(n);
        };
        source.size = text.size();
        source.prepared = StreamSource::PreparedForm{latin1_, nulMark_};
        // The file's bytes went to the checksum already; these rows are kept.
        LoadOptions options = options_;
        options.checksum = nullptr;
        options.rowsDone = nullptr;
        options.prepareRows = nullptr;
        bool fed = false;
        std::optional<LoadResult> read = StreamLog(source, options, progress_, fed);
        if (!read) return false;
        result = std::move(*read);
        return true;
    }

    TextBuffer prepared() {
        TextBuffer buf = source_();
        checkCancel(options_.cancel);
        // The patch works on the bytes as the device wrote them, never on a converted text.
        const bool patched = ApplyEncodingPatch(buf.data(), buf.size());
        if (auto converted = fromUtf16(buf)) {
            buf = std::move(*converted);
            latin1_ = false;  // the byte-order mark decides
        } else {
            latin1_ =
                patched || DeclaresSingleByte({buf.data(), std::min<size_t>(buf.size(), 200)});
        }
        // A logger that loses power leaves NULs where the rest of the file would be.
        size_t end = buf.size();
        while (end > 0 && buf.data()[end - 1] == '\0') --end;
        buf.resize(end);
        nulMark_ = replaceNuls(buf.data(), buf.size(), name_);
        return buf;
    }

    TrackLayout scan(const TextBuffer& buf) const {
        return ScanTrackLayout({buf.data(), buf.size()}, options_.chunkBytes);
    }

    void report(size_t done, size_t total) {
        if (progress_) progress_(done, total);
    }

    [[noreturn]] void failAt(const std::string& what, size_t offset) {
        // A trial whose errors are thrown away does not read the file again for the place.
        if (trial_) throw LoadFailure(what);
        throw LoadFailure(name_ + ": " + what + " at " + lineColumn(prepared(), offset));
    }

    // A point the reader rejects ends the load, with the point's place in the file.
    void readPoint(GpxReader& reader, pugi::xml_node point, size_t base) {
        try {
            reader.readTrackPoint(point);
        } catch (const GpxFormatError& e) {
            failAt(e.what(),
                   base + static_cast<size_t>(std::max<ptrdiff_t>(point.offset_debug(), 0)));
        }
    }

    // A log cut short keeps its complete points: the text up to the last of them, closed by
    // the end tags that are missing, loads like any log. False: not a log cut short, and
    // `buf` holds the document again.
    bool loadCutShort(TextBuffer& buf, const TrackLayout& layout, LoadResult& result) {
        const std::optional<CutShort> cut = FindCutShort({buf.data(), buf.size()}, layout);
        if (!cut) return false;
        const std::string where = lineColumn(buf, buf.size());
        const auto close = [&cut](TextBuffer text) {
            const size_t size = cut->keep + cut->closers.size();
            if (size > text.capacity()) {
                TextBuffer copy(size, kSpareBytes);
                std::memcpy(copy.data(), text.data(), cut->keep);
                text = std::move(copy);
            }
            std::memcpy(text.data() + cut->keep, cut->closers.data(), cut->closers.size());
            text.resize(size);
            return text;
        };
        trial_ = true;
        try {
            if (options_.reference || !readPieces(close(std::move(buf)), result)) {
                result = LoadResult{};
                checkCancel(options_.cancel);
                parseWhole(close(prepared()), result);
            }
        } catch (const LoadFailure&) {
            result = LoadResult{};
        }
        trial_ = false;
        const int points = result.table.rowCount() - 1;
        if (points < 1) {
            result = LoadResult{};
            buf = prepared();
            return false;
        }
        const std::string line = "The log ends early at " + where + "; " +
                                 IntToText(static_cast<long long>(points)) +
                                 " complete points were read.";
        result.warnings.push_back(line);
        result.information.push_back(line);
        result.cutShort = true;
        return true;
    }

    // The whole document as one tree: for unusual files and to find the first error.
    void parseWhole(TextBuffer buf, LoadResult& result) {
        pugi::xml_document doc;
        const size_t size = buf.size();
        result.table.adoptBuffer(std::move(buf));
        const pugi::xml_parse_result r = doc.load_buffer_inplace(
            result.table.buffer(), size, kParseOptions, pugi::encoding_utf8);
        if (!r) {
            // Free the tree and the text before a fresh copy is read for the position.
            doc.reset();
            result.table.reset();
            failAt(std::string("not a valid GPX document (XML error: ") + r.description() + ")",
                   static_cast<size_t>(std::max<ptrdiff_t>(r.offset, 0)));
        }
        report(size, size);
        GpxReader reader(result.table, latin1_, nulMark_);
        const pugi::xml_node root = doc.document_element();
        reader.readMetadata(root);
        const pugi::xml_node seg = root.child("trk").child("trkseg");
        for (pugi::xml_node p = seg.child("trkpt"); p; p = p.next_sibling("trkpt"))
            readPoint(reader, p, 0);
        result.firmware = reader.firmware();
        result.information = reader.information();
        AddPlacementWarnings(reader.placements(), result);
    }

    std::string name_;
    std::function<TextBuffer()> source_;
    LoadOptions options_;
    ProgressFn progress_;
    StreamSource stream_;
    bool latin1_ = false;
    char nulMark_ = 0;
    bool trial_ = false;
};

}  // namespace

FileCheck CheckLogFile(const std::string& path, const LoadOptions& options) {
    FileCheck check;
    auto fail = [&](const std::string& what) {
        check.status = LoadStatus::Failed;
        check.error = path + ": " + what;
        return check;
    };
    using Kind = os::Node::Kind;
    const os::Node node = path.empty() ? os::Node{} : os::Inspect(path, true);
    if (node.kind == Kind::Missing) {
        if (path.empty() || errno == ENOENT || errno == ENOTDIR) {
            check.status = LoadStatus::NotFound;
            check.error = path + ": " + kNotFoundText;
            return check;
        }
        // A folder on the way that may not be searched, a loop of links, a name too long.
        return fail(std::string("cannot open the file (") + std::strerror(errno) + ")");
    }
    // A folder is, to the window, a file that is not there; the error says what it is.
    if (node.kind == Kind::Directory) {
        check.status = LoadStatus::NotFound;
        check.error = path + ": is a folder";
        return check;
    }
    if (node.kind != Kind::Regular) return fail("not a regular file");
    const uint64_t size = node.size;
    if (size > options.maxFileBytes)
        return fail("the file is too large (" +
                    IntToText(static_cast<long long>(size / (1024 * 1024))) + " MB; at most " +
                    IntToText(static_cast<long long>(options.maxFileBytes / (1024 * 1024))) +
                    " MB can be loaded)");
    check.size = static_cast<size_t>(size);
    return check;
}

std::string InformationText(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& line : lines)
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
            line[name.size()] == ':')
            return std::string(Trim(std::string_view(line).substr(name.size() + 1)));
    return {};
}

LoadResult loadLog(const std::string& path, const LoadOptions& options,
                   const ProgressFn& progress) {
    const FileCheck check = CheckLogFile(path, options);
    if (check.status != LoadStatus::Ok) {
        LoadResult result;
        result.status = check.status;
        result.error = check.error;
        return result;
    }
    const std::atomic<bool>* cancel = options.cancel;
    auto readAll = [path, size = check.size, cancel]() {
        std::string error;
        std::optional<os::InputFile> file = os::InputFile::OpenRegular(path, error);
        if (!file) throw LoadFailure(path + ": " + error);
        TextBuffer buf(size, kSpareBytes);
        size_t got = 0;
        while (got < size) {
            if (cancel && cancel->load(std::memory_order_relaxed)) throw LoadCancelled{};
            const long long n =
                file->read(buf.data() + got, std::min<size_t>(size - got, 16u << 20));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != size) throw LoadFailure(path + ": cannot read the whole file");
        return buf;
    };
    // Not opened: the whole load says why.
    std::string error;
    auto file =
        std::make_shared<std::optional<os::InputFile>>(os::InputFile::OpenRegular(path, error));
    StreamSource stream;
    if (*file) {
        stream.read = [file](char* dst, size_t n) { return (*file)->read(dst, n); };
        stream.size = check.size;
        stream.checksum = options.checksum;
    }
    return Loader(path, readAll, options, progress, std::move(stream)).run();
}

LoadResult loadLogFromText(std::string_view text, const std::string& name,
                           const LoadOptions& options, const ProgressFn& progress) {
    auto copy = [text]() {
        TextBuffer buf(text.size(), kSpareBytes);
        std::memcpy(buf.data(), text.data(), text.size());
        return buf;
    };
    size_t at = 0;
    StreamSource stream;
    stream.read = [text, &at](char* dst, size_t n) -> long long {
        n = std::min(n, text.size() - at);
        std::memcpy(dst, text.data() + at, n);
        at += n;
        return static_cast<long long>(n);
    };
    stream.size = text.size();
    stream.checksum = options.checksum;
    return Loader(name, copy, options, progress, std::move(stream)).run();
}

}  // namespace ts
