#include "trackstream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "checksumtest.h"
#include "gpxreader.h"
#include "largememory.h"
#include "plainpoints.h"
#include "platform.h"
#include "textencoding.h"
#include "trackscanner.h"
#include "workqueue.h"

namespace ts {
namespace {

constexpr size_t kHeadBytes = 64u << 10;     // read before looking for the track
constexpr size_t kMaxHeadBytes = 16u << 20;  // a longer head is left to the whole load
constexpr size_t kSlackBytes = 64u << 10;
constexpr std::string_view kPointEnd = "</trkpt>";
constexpr std::string_view kSegmentEnd = "</trkseg";

// Thrown inside the stream when the document has to be loaded whole.
struct GiveUp {};

// One piece of track text, and the rows it became.
struct Piece {
    LargeBytes text;  // its deleter knows its size
    size_t size = 0;
    size_t target = 0;    // bytes to read into text before it is cut
    uint64_t ticket = 0;  // the checksum test is through with text after this ticket
    LogTable rows;
    std::string prepared;        // see LoadOptions::prepareRows
    PointPlacements placements;  // of its rows
    bool failed = false;
};

// Piece texts come back here once their rows are read, so the next pieces reuse their memory
// instead of having fresh pages faulted in.
class TextBuffers {
  public:
    // A new buffer has at least `usual` bytes, so that every buffer kept fits every piece.
    LargeBytes take(size_t size, size_t usual) {
        {
            std::lock_guard lock(m_);
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                if (it->get_deleter().bytes < size) continue;
                LargeBytes text = std::move(*it);
                free_.erase(it);
                return text;
            }
        }
        size_t bytes = std::max<size_t>(size, usual);
        return MakeLargeBytes(bytes);
    }

    // Only buffers of a piece's usual size are kept; the one of a huge point goes.
    void give(LargeBytes text, size_t usual) {
        if (!text || text.get_deleter().bytes > LargeSize(usual)) return;
        std::lock_guard lock(m_);
        if (free_.size() < kKept) free_.push_back(std::move(text));
    }

  private:
    static constexpr size_t kKept = 8;
    std::mutex m_;
    std::vector<LargeBytes> free_;
};

// The checksum test on a thread of its own, over the bytes where they were read: it runs
// beside the parsing, and a piece is parsed (which changes its text) only once the test is
// through with it.
class ChecksumFeeder {
  public:
    explicit ChecksumFeeder(ChecksumStream* checksum) : checksum_(checksum) {
        if (checksum_) queue_.emplace(1);
    }

    // The bytes must stay as they are until waitFor(the returned ticket) returns.
    WorkQueue::Ticket feed(std::string_view bytes) {
        if (!checksum_ || bytes.empty()) return last_;
        return last_ = queue_->submit([this, bytes] {
            if (error_) return;
            try {
                checksum_->feed(bytes);
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    }

    // Waits until the test is through with the bytes of that ticket and all before.
    void waitFor(WorkQueue::Ticket ticket) {
        if (queue_) queue_->waitFor(ticket);
    }

    // Waits until every byte fed went through the test.
    void finish() {
        if (!queue_) return;
        queue_->waitAll();
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

  private:
    ChecksumStream* checksum_;
    WorkQueue::Ticket last_ = 0;
    std::exception_ptr error_;  // the queue's thread writes it, waiters read it after
    std::optional<WorkQueue> queue_;
};

class Stream {
  public:
    Stream(const StreamSource& source, const LoadOptions& options, const ProgressFn& progress)
        : source_(source),
          progress_(progress),
          cancel_(options.cancel),
          rowsDone_(options.rowsDone),
          prepareRows_(options.prepareRows),
          // No piece buffer larger than the document needs, whatever piece size was asked.
          pieceBytes_(std::clamp<size_t>(options.chunkBytes, 1,
                                         std::max<size_t>(source.size, size_t{1} << 16))),
          threads_(options.threads ? options.threads : os::UsableCores()) {}

    std::optional<LoadResult> run(bool& checksumFed) {
        std::optional<LoadResult> result;
        bool gaveUp = false;
        try {
            result.emplace();
            load(*result);
        } catch (const GiveUp&) {
            gaveUp = true;
        } catch (...) {
            // The workers may read the result's header (prepareRows) until they stop.
            checksum_.waitFor(lastTicket_);
            stopWorkers();
            throw;
        }
        // The test may still read the texts of pieces about to go.
        checksum_.waitFor(lastTicket_);
        stopWorkers();
        if (gaveUp) {
            result.reset();
            drain();
        }
        checksum_.finish();
        checksumFed = !readFailed_;
        return result;
    }

    ~Stream() { stopWorkers(); }

  private:
    size_t remaining() const { return source_.size - done_; }

    // Reads n bytes into dst, fewer only at the document's end; every byte goes to the
    // checksum. Reads no further than the size the document had when the load began.
    size_t readInto(char* dst, size_t n) {
        // A cancelled load ends at once; the whole load then reports it.
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
            readFailed_ = eof_ = true;
            throw GiveUp{};
        }
        const size_t want = std::min(n, remaining());
        size_t got = 0;
        while (got < want) {
            const long long r = source_.read(dst + got, want - got);
            if (r <= 0) {
                // Unreadable, or shorter than it was: the whole load says which.
                readFailed_ = eof_ = true;
                throw GiveUp{};
            }
            got += static_cast<size_t>(r);
        }
        lastTicket_ = checksum_.feed({dst, got});
        done_ += got;
        eof_ = remaining() == 0;
        if (progress_) progress_(done_, source_.size);
        return got;
    }

    // The rest of the document for the checksum, after the stream gave up.
    void drain() {
        if (readFailed_ || !source_.checksum) return;
        // Straight to the test: nothing else needs the bytes now.
        std::vector<char> buf(std::min<size_t>(remaining(), 1u << 20));
        try {
            while (!eof_) {
                readInto(buf.data(), buf.size());
                checksum_.waitFor(lastTicket_);
            }
        } catch (const GiveUp&) {
        }
    }

    void stopWorkers() { pieces_.reset(); }

    size_t usualBytes() const { return pieceBytes_ + std::min(pieceBytes_, kSlackBytes); }

    // A piece that starts with `carry` and is to be filled up to a piece's size and a little
    // more, where the point that ends it is looked for.
    std::unique_ptr<Piece> newPiece(std::string_view carry) {
        auto p = std::make_unique<Piece>();
        resize(*p, std::max(carry.size(), std::min(usualBytes(), carry.size() + remaining())));
        if (!carry.empty()) std::memcpy(p->text.get(), carry.data(), carry.size());
        p->size = carry.size();
        return p;
    }

    void resize(Piece& p, size_t target) {
        if (target > (p.text ? p.text.get_deleter().bytes : 0)) {
            auto text = buffers_.take(target, usualBytes());
            if (p.size) std::memcpy(text.get(), p.text.get(), p.size);
            checksum_.waitFor(p.ticket);  // before the old text can be read into again
            buffers_.give(std::move(p.text), usualBytes());
            p.text = std::move(text);
        }
        p.target = target;
    }

    // Rows of the piece at the front, in file order, once its worker is done with it.
    void assembleFront(LoadResult& result) {
        Piece& p = *pieces_->front();
        if (p.failed || p.rows.columnCount() != columns_) throw GiveUp{};
        // The log's number of the piece's first row.
        const int first = result.rowsHandedOn ? nextNumber_ : result.table.rowCount();
        placements_.add(p.placements, first - 1);
        if (rowsDone_) {
            handOn(p, result);
        } else {
            result.table.appendRows(p.rows);
        }
        pieces_->pop();
        ++result.pieces;
    }

    // The piece's rows go to rowsDone_ instead of the table, numbered as the table would
    // number them; its table then serves a later piece. Columns are fixed once the workers
    // run (a wider piece ends the stream), and the rows read here before never change.
    void handOn(Piece& p, LoadResult& result) {
        if (!result.rowsHandedOn) {
            std::string none;
            rowsDone_(result.table, 0, result.table.rowCount(), none);
            result.rowsHandedOn = true;
            nextNumber_ = result.table.rowCount();
        }
        p.rows.numberRows(1, nextNumber_);
        rowsDone_(p.rows, 1, p.rows.rowCount(), p.prepared);
        nextNumber_ += p.rows.rowCount() - 1;
        p.rows.clearForReuse();
        p.prepared.clear();
        spares_.push_back({std::move(p.rows), std::move(p.prepared)});
    }

    // `p` stays with the caller until it joins the queue: a piece whose bytes the checksum
    // test may still read must not go while an error leaves the stream.
    void dispatch(std::unique_ptr<Piece>& p, GpxReader& reader, LoadResult& result) {
        if (result.table.rowCount() < 2 && !pieces_) {
            // Until the first point is in, pieces are read here: it writes the header.
            checksum_.waitFor(p->ticket);
            if (!ReadTrackPiece(p->text.get(), p->size, reader)) throw GiveUp{};
            buffers_.give(std::move(p->text), usualBytes());
            ++result.pieces;
            return;
        }
        if (!pieces_) {
            // Later points fill these columns; a point that needs more ends the stream, as
            // the pieces after it were read with fewer.
            columns_ = result.table.columnCount();
            header_ = &result.table;
            layout_ = reader.layout();
            // The points so far tell how many the file holds, near enough.
            const double perByte = static_cast<double>(result.table.rowCount()) /
                                   static_cast<double>(std::max<size_t>(done_ - p->size, 1));
            if (!rowsDone_)
                result.table.reserveRows(static_cast<int>(
                    std::min(perByte * 1.05 * static_cast<double>(source_.size) + 16.0, 1e8)));
            pieces_.emplace([this](std::unique_ptr<Piece>& piece) { work(*piece); }, threads_);
        }
        while (pieces_->full()) assembleFront(result);
        if (!rowsDone_) {
            p->rows.shareStore(result.table);
        } else if (!spares_.empty()) {
            p->rows = std::move(spares_.back().rows);
            p->prepared = std::move(spares_.back().prepared);
            spares_.pop_back();
        }
        pieces_->push(std::move(p));
    }

    void load(LoadResult& result) {
        // The head, up to the start tag of the first segment.
        std::string& head = head_;
        head.assign(std::min(kHeadBytes, remaining()), '\0');
        head.resize(readInto(head.data(), head.size()));
        TrackLayout layout;
        for (;;) {
            if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) throw GiveUp{};
            layout = ScanTrackStart(head);
            if (layout.usable) break;
            if (eof_ || head.size() >= kMaxHeadBytes) throw GiveUp{};
            const size_t had = head.size();
            checksum_.waitFor(lastTicket_);  // the head is about to move
            head.resize(had + std::min(had, remaining()));
            head.resize(had + readInto(head.data() + had, head.size() - had));
        }
        checksum_.waitFor(lastTicket_);  // the test takes the bytes as they are in the file
        if (source_.prepared) {
            latin1_ = source_.prepared->latin1;
            nulMark_ = source_.prepared->nulMark;
        } else {
            const bool patched = ApplyEncodingPatch(head.data(), head.size());
            latin1_ = patched || DeclaresSingleByte(std::string_view(head).substr(0, 200));
        }
        if (std::memchr(head.data(), 0, layout.contentBegin)) throw GiveUp{};

        GpxReader reader(result.table, latin1_, nulMark_);
        std::unique_ptr<Piece>& piece = piece_;
        piece = newPiece(std::string_view(head).substr(layout.contentBegin));
        head.resize(layout.contentBegin);
        head.shrink_to_fit();
        std::string tail;
        for (;;) {
            if (!eof_ && piece->size < piece->target) {
                piece->size +=
                    readInto(piece->text.get() + piece->size, piece->target - piece->size);
                piece->ticket = lastTicket_;
                continue;
            }
            std::string_view text(piece->text.get(), piece->size);
            size_t limit = text.size();
            if (eof_) {
                limit = text.rfind(kSegmentEnd);
                if (limit == std::string_view::npos) throw GiveUp{};  // perhaps cut short
            }
            // Cut after the first "</trkpt>" beyond a piece's size, as often as the text allows.
            for (;;) {
                const size_t hit = pieceBytes_ < limit ? text.find(kPointEnd, pieceBytes_) : limit;
                if (hit == std::string_view::npos || hit + kPointEnd.size() >= limit) break;
                const size_t cut = hit + kPointEnd.size();
                std::unique_ptr<Piece> next = newPiece(text.substr(cut));
                piece->size = cut;
                dispatch(piece, reader, result);
                piece = std::move(next);
                text = {piece->text.get(), piece->size};
                limit -= cut;
            }
            if (eof_) {
                tail.assign(text.substr(limit));
                piece->size = limit;
                dispatch(piece, reader, result);
                break;
            }
            if (piece->size < piece->target) continue;  // a fresh piece: fill it first
            // No point ends beyond a piece's size yet: read on, in steps that double.
            const size_t step = std::max(piece->size, pieceBytes_);
            resize(*piece, piece->size + std::max<size_t>(std::min(step, remaining()), 1));
        }
        while (pieces_ && !pieces_->empty()) assembleFront(result);

        // The document without the segment's content gives the metadata, and must agree with
        // the scan on where the segment is.
        if (std::memchr(tail.data(), 0, tail.size())) throw GiveUp{};
        std::string skeleton = std::move(head);
        skeleton += tail;
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(skeleton.data(), skeleton.size(), kGpxParseOptions,
                                     pugi::encoding_utf8))
            throw GiveUp{};
        const pugi::xml_node root = doc.document_element();
        const pugi::xml_node seg = root.child("trk").child("trkseg");
        if (!seg || static_cast<size_t>(seg.offset_debug()) != layout.segmentOffset + 1)
            throw GiveUp{};
        reader.readMetadata(root);
        result.firmware = reader.firmware();
        result.information = reader.information();
        PointPlacements placed = reader.placements();
        placed.add(placements_, 0);
        AddPlacementWarnings(placed, result);
    }

    // On a worker: the piece's rows in a table of their own, its text let go.
    void work(Piece& piece) {
        checksum_.waitFor(piece.ticket);
        piece.rows.setColumnCount(columns_);
        GpxReader reader(piece.rows, latin1_, nulMark_);
        reader.continueTrack(layout_);
        piece.failed =
            !ReadTrackPiece(piece.text.get(), piece.size, reader) || reader.needsColumns();
        piece.placements = reader.placements();
        buffers_.give(std::move(piece.text), usualBytes());
        // The table's header is done once the workers run, and not written again.
        if (prepareRows_ && !piece.failed && piece.rows.columnCount() == columns_)
            prepareRows_(*header_, piece.rows, piece.prepared);
    }

    const StreamSource& source_;
    const ProgressFn& progress_;
    const std::atomic<bool>* cancel_;
    const std::function<void(const LogTable&, int, int, std::string&)>& rowsDone_;
    const std::function<void(const LogTable&, const LogTable&, std::string&)>& prepareRows_;
    const LogTable* header_ = nullptr;  // the result's table, for prepareRows_
    GpxReader::Layout layout_;          // its columns, for the workers
    PointPlacements placements_;        // of the pieces' rows, numbered as in the log
    const size_t pieceBytes_;
    const unsigned threads_;
    size_t done_ = 0;
    bool eof_ = false;
    bool readFailed_ = false;
    bool latin1_ = false;
    char nulMark_ = 0;
    int columns_ = 0;
    uint64_t lastTicket_ = 0;  // of the last bytes read
    TextBuffers buffers_;
    // Tables of rows handed on, and what was prepared beside them: their memory serves again.
    struct Spare {
        LogTable rows;
        std::string prepared;
    };
    std::vector<Spare> spares_;
    int nextNumber_ = 0;            // of the next row handed on
    std::string head_;              // the document up to the track's content
    std::unique_ptr<Piece> piece_;  // the piece being read
    // Goes before the texts it reads, and after the workers that wait for it.
    ChecksumFeeder checksum_{source_.checksum};
    // Pieces read ahead wait here for their rows: one on every worker and one more.
    std::optional<OrderedWork<std::unique_ptr<Piece>>> pieces_;
};

}  // namespace

void AddPlacementWarnings(const PointPlacements& placements, LoadResult& result) {
    for (std::string& line : PlacementWarnings(placements)) {
        result.information.push_back(line);
        result.warnings.push_back(std::move(line));
    }
}

std::optional<LoadResult> StreamLog(const StreamSource& source, const LoadOptions& options,
                                    const ProgressFn& progress, bool& checksumFed) {
    return Stream(source, options, progress).run(checksumFed);
}

}  // namespace ts
