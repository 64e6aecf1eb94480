#pragma once
// Reading a flight-log file into the log table: read, encoding patch, parse, table.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "logtable.h"

namespace ts {

class ChecksumStream;

struct LoadOptions {
    size_t chunkBytes = 1u << 20;  // track text parsed per piece
    // Threads that parse pieces; 0: one per core. 1 for callers that load several logs at once.
    unsigned threads = 0;
    size_t maxFileBytes = 0x7FFFFFFFu;          // the table addresses texts with 31 bits
    const std::atomic<bool>* cancel = nullptr;  // set: the load stops soon with Cancelled
    // Fed with the file's bytes as the load reads them; see LoadResult::checksumFed.
    ChecksumStream* checksum = nullptr;
    // true: the document is read whole, prepared, and parsed whole by the XML parser, never
    // in pieces: the reference the piece reader is checked against.
    bool reference = false;
    // Set: a streamed load hands its rows on as they are read instead of keeping them, so it
    // holds only a few pieces' rows at a time. Called on the loading thread with rows
    // [from, to) of `table`: the next rows of the log's table in order (the header row
    // first), numbered in column 0 as the table numbers them, with the column count of the
    // first call. The result's table then holds only the rows of the first call
    // (LoadResult::rowsHandedOn). A load that gives up the stream after calls reads the
    // document whole and keeps every row, as without this.
    std::function<void(const LogTable& table, int from, int to, std::string& prepared)> rowsDone;
    // With rowsDone, may be set: called on the threads that parse the pieces, several at
    // once, with the rows of a piece (from row 1, column 0 not numbered yet) and the table
    // whose row 0 names the columns, for the work on them that need not wait for their turn.
    // What it leaves in `prepared` comes to rowsDone with the same rows; the first call of
    // rowsDone has none. rowsDone may keep that text and leave another string in its place
    // (std::swap), which serves a later piece.
    std::function<void(const LogTable& header, const LogTable& rows, std::string& prepared)>
        prepareRows;
};

// Reports bytes parsed of total; called from the loading thread.
using ProgressFn = std::function<void(size_t done, size_t total)>;

enum class LoadStatus { Ok, NotFound, Failed, Cancelled };

struct LoadResult {
    LoadStatus status = LoadStatus::Failed;
    std::string error;  // one line naming the file and the problem; empty when Ok
    LogTable table;
    std::string firmware;
    std::vector<std::string> information;
    // What the load read otherwise than usual, a line each, each also an information line:
    // points placed by name, and last, for a log cut short, where it ends.
    std::vector<std::string> warnings;
    bool cutShort = false;      // the log ends early; its line is the last warning
    int pieces = 0;             // track pieces parsed separately; 0: the document was parsed whole
    bool checksumFed = false;   // every byte of the file went through options.checksum once
    bool streamed = false;      // read once, front to back, and parsed piece by piece
    bool rowsHandedOn = false;  // every row went to LoadOptions::rowsDone; see there
};

// The text after "NAME: " of the first such information line; empty when there is none.
std::string InformationText(const std::vector<std::string>& lines, const std::string& name);

inline constexpr const char* kNotFoundText = "GPX-File not found !";
// LoadResult::firmware of a log without the metadata's <desc>.
inline constexpr std::string_view kNoFirmwareText = "no hardware / firmware info";

// The checks before a file is read: NotFound for a missing path ("LOG: GPX-File not found !")
// or a folder ("LOG: is a folder"), which the window both takes as a missing file; Failed with
// the error for what cannot be read as a log (a FIFO, a device, a folder that may not be
// searched, a file too large); Ok with the file's size otherwise.
struct FileCheck {
    LoadStatus status = LoadStatus::Ok;
    std::string error;
    size_t size = 0;
};
FileCheck CheckLogFile(const std::string& path, const LoadOptions& options = {});

LoadResult loadLog(const std::string& path, const LoadOptions& options = {},
                   const ProgressFn& progress = {});

// The same for a document held in memory; `name` stands for the file in error texts.
LoadResult loadLogFromText(std::string_view text, const std::string& name,
                           const LoadOptions& options = {}, const ProgressFn& progress = {});

}  // namespace ts
