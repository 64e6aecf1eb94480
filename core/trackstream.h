#pragma once
// A plain flight log loaded in one stream. The file is read once, front to back, in pieces cut
// after "</trkpt>"; while the next piece is read, the ones before it are parsed on the other
// cores, and their rows join the table in file order. The table keeps copies of the values,
// so a piece's text is let go as soon as it is read: the whole file is never held. The same
// bytes feed the checksum test as they arrive.
//
// Whatever the stream does not understand (UTF-16, NUL bytes, a piece that does not parse, a
// point the reader rejects, a head the scan cannot follow, a segment without its end tag)
// ends it without a result. The caller then prepares the whole text (UTF-8, NULs marked, a
// log cut short closed) and streams that; what still does not go is left to the XML parser
// of the whole document, which gives the canonical result or error text.
#include <cstddef>
#include <functional>
#include <optional>

#include "logloader.h"

namespace ts {

class ChecksumStream;
struct PointPlacements;

// The lines for points that differ from the first, after the information lines read so far:
// the stream's and the whole load's.
void AddPlacementWarnings(const PointPlacements& placements, LoadResult& result);

// Reads the document's next bytes into dst: their count, 0 at its end, -1 on an error.
using ReadBytes = std::function<long long(char* dst, size_t n)>;

struct StreamSource {
    ReadBytes read;
    size_t size = 0;                     // the document's size, for the progress
    ChecksumStream* checksum = nullptr;  // fed with every byte read; may be null
    // Set for a text the whole load already prepared (see PreparedForm): taken as it is.
    struct PreparedForm {
        bool latin1 = false;  // read as single-byte text
        char nulMark = 0;     // the byte that stands for a NUL of the file; 0: none
    };
    std::optional<PreparedForm> prepared;
};

// The load, or nothing when the document has to be loaded whole. Either way the checksum
// has seen the whole document when `checksumFed` comes back true: a stream that gives up
// reads the rest for it.
std::optional<LoadResult> StreamLog(const StreamSource& source, const LoadOptions& options,
                                    const ProgressFn& progress, bool& checksumFed);

}  // namespace ts
