#include "logloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>

#include "gpxreader.h"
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

// UTF-16 files are turned into UTF-8 before parsing so that one parser path serves all.
std::optional<TextBuffer> fromUtf16(const TextBuffer& in) {
    const std::string_view bytes(in.data(), in.size());
    const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
    if (!little && !big) return std::nullopt;
    const std::string out = Utf16ToUtf8(bytes.substr(2), big);
    TextBuffer b(out.size());
    std::memcpy(b.data(), out.data(), out.size());
    return b;
}

// Where a text offset lies, from a fresh copy of the document (the parsed one is changed).
std::string lineColumn(const TextBuffer& text, size_t offset) {
    offset = std::min(offset, text.size());
    const char* d = text.data();
    const size_t line = 1 + static_cast<size_t>(std::count(d, d + offset, '\n'));
    const char* lastBreak = static_cast<const char*>(memrchr(d, '\n', offset));
    const size_t column = offset - (lastBreak ? static_cast<size_t>(lastBreak - d) + 1 : 0) + 1;
    return "line " + IntToText(static_cast<long long>(line)) + ", column " +
           IntToText(static_cast<long long>(column));
}

// A track point the reader rejected, with its offset in the document for the error text.
struct PointFailure {
    std::string what;
    size_t offset;
};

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
            if (stream_.read) {
                if (auto streamed = StreamLog(stream_, options_, progress_, checksumFed)) {
                    streamed->status = LoadStatus::Ok;
                    streamed->checksumFed = checksumFed;
                    return std::move(*streamed);
                }
            }
            TextBuffer buf = prepared();
            const TrackLayout layout =
                ScanTrackLayout({buf.data(), buf.size()}, options_.chunkBytes);
            if (!layout.usable) {
                parseWhole(std::move(buf), result);
            } else if (!parsePieces(std::move(buf), layout, result)) {
                // The pieces changed the text: start again from a fresh copy.
                result = LoadResult{};
                parseWhole(prepared(), result);
            }
            result.status = LoadStatus::Ok;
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

    TextBuffer prepared() {
        TextBuffer buf = source_();
        if (auto converted = fromUtf16(buf)) buf = std::move(*converted);
        const bool patched = ApplyEncodingPatch(buf.data(), buf.size());
        latin1_ = patched || DeclaresSingleByte({buf.data(), std::min<size_t>(buf.size(), 200)});
        return buf;
    }

    void report(size_t done, size_t total) {
        if (progress_) progress_(done, total);
    }

    [[noreturn]] void failAt(const std::string& what, size_t offset) {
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
        GpxReader reader(result.table, latin1_);
        const pugi::xml_node root = doc.document_element();
        reader.readMetadata(root);
        const pugi::xml_node seg = root.child("trk").child("trkseg");
        for (pugi::xml_node p = seg.child("trkpt"); p; p = p.next_sibling("trkpt"))
            readPoint(reader, p, 0);
        result.firmware = reader.firmware();
        result.information = reader.information();
    }

    // Metadata from the document without its track points, then the points piece by piece,
    // so that only one piece is ever held as a tree. False: parse the whole document instead.
    bool parsePieces(TextBuffer buf, const TrackLayout& layout, LoadResult& result) {
        const char* data = buf.data();
        std::string skeleton;
        skeleton.reserve(buf.size() - (layout.contentEnd - layout.contentBegin));
        skeleton.append(data, layout.contentBegin);
        skeleton.append(data + layout.contentEnd, buf.size() - layout.contentEnd);

        pugi::xml_document skel;
        if (!skel.load_buffer_inplace(skeleton.data(), skeleton.size(), kParseOptions,
                                      pugi::encoding_utf8))
            return false;
        const pugi::xml_node root = skel.document_element();
        const pugi::xml_node seg = root.child("trk").child("trkseg");
        // The tree must agree with the scan on which segment holds the track.
        if (!seg || static_cast<size_t>(seg.offset_debug()) != layout.segmentOffset + 1)
            return false;

        LogTable& table = result.table;
        const size_t size = buf.size();
        table.adoptBuffer(std::move(buf));
        char* text = table.buffer();
        GpxReader reader(table, latin1_);
        reader.readMetadata(root);

        for (size_t k = 0; k + 1 < layout.cuts.size(); ++k) {
            const size_t begin = layout.cuts[k], end = layout.cuts[k + 1];
            pugi::xml_document piece;
            if (!piece.load_buffer_inplace(text + begin, end - begin,
                                           kParseOptions | pugi::parse_fragment,
                                           pugi::encoding_utf8))
                return false;
            for (pugi::xml_node p = piece.child("trkpt"); p; p = p.next_sibling("trkpt")) {
                readPoint(reader, p, begin);
            }
            report(end, size);
            ++result.pieces;
        }
        result.firmware = reader.firmware();
        result.information = reader.information();
        return true;
    }

    std::string name_;
    std::function<TextBuffer()> source_;
    LoadOptions options_;
    ProgressFn progress_;
    StreamSource stream_;
    bool latin1_ = false;
};

}  // namespace

LoadResult loadLog(const std::string& path, const LoadOptions& options,
                   const ProgressFn& progress) {
    namespace fs = std::filesystem;
    LoadResult result;
    std::error_code ec;
    const fs::path p(path);
    if (path.empty() || !fs::exists(p, ec)) {
        result.status = LoadStatus::NotFound;
        result.error = kNotFoundText;
        return result;
    }
    auto fail = [&](const std::string& what) {
        result.status = LoadStatus::Failed;
        result.error = path + ": " + what;
        return std::move(result);
    };
    if (!fs::is_regular_file(p, ec)) return fail("not a regular file");
    const auto size = fs::file_size(p, ec);
    if (ec) return fail("cannot read the file (" + ec.message() + ")");
    if (size > options.maxFileBytes)
        return fail("the file is too large (" +
                    IntToText(static_cast<long long>(size / (1024 * 1024))) + " MB; at most " +
                    IntToText(static_cast<long long>(options.maxFileBytes / (1024 * 1024))) +
                    " MB can be loaded)");
    auto readAll = [path, size]() {
        TextBuffer buf(size);
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) throw LoadFailure(path + ": cannot open the file (" + std::strerror(errno) + ")");
        const size_t got = std::fread(buf.data(), 1, size, in);
        const bool bad = std::ferror(in) != 0;
        std::fclose(in);
        if (bad || got != size) throw LoadFailure(path + ": cannot read the whole file");
        return buf;
    };
    // Not opened: the whole load says why.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    StreamSource stream;
    if (fd >= 0) {
        stream.read = [fd](char* dst, size_t n) -> long long {
            for (;;) {
                const ssize_t got = ::read(fd, dst, n);
                if (got >= 0 || errno != EINTR) return got;
            }
        };
        stream.size = static_cast<size_t>(size);
        stream.checksum = options.checksum;
    }
    LoadResult loaded = Loader(path, readAll, options, progress, std::move(stream)).run();
    if (fd >= 0) ::close(fd);
    return loaded;
}

LoadResult loadLogFromText(std::string_view text, const std::string& name,
                           const LoadOptions& options, const ProgressFn& progress) {
    auto copy = [text]() {
        TextBuffer buf(text.size());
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
