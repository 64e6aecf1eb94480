// Any bytes loaded the one way the program loads them (in pieces of one point or of many, on
// several threads, rows kept or handed on) and parsed whole by the XML parser, the reference,
// give the same table or the same error, and the load feeds the checksum test every byte;
// anything else is a fault.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "checksumtest.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ts::ChecksumOptions checksumOn{true, 0};
    ts::LoadOptions whole, streamed;
    whole.reference = true;
    whole.chunkBytes = size_t{1} << 30;
    // One point a piece, or many, so that points read after others are tried too.
    streamed.chunkBytes = size % 2 ? 1 : 4096;
    ts::ChecksumStream checksum(checksumOn);
    streamed.checksum = &checksum;
    // Every other size, the rows are handed on as they are read and gathered here.
    ts::LogTable handed;
    if ((size / 2) % 2)
        streamed.rowsDone = [&handed](const ts::LogTable& t, int from, int to, std::string_view) {
            handed.setColumnCount(std::max(handed.columnCount(), t.columnCount()));
            for (int r = from; r < to; ++r) {
                const int row = r == 0 ? 0 : handed.rowCount();
                if (r > 0) handed.addRow();
                for (int c = 0; c < t.columnCount(); ++c) handed.setCell(c, row, t.cell(c, r));
            }
        };
    const ts::LoadResult a = ts::loadLogFromText(bytes, "fuzz.gpx", whole);
    ts::LoadResult b = ts::loadLogFromText(bytes, "fuzz.gpx", streamed);
    if (b.rowsHandedOn) {
        handed.setColumnCount(b.table.columnCount());
        b.table = std::move(handed);
    }
    std::string difference = ts::fuzz::Difference(a, b);
    if (difference.empty()) {
        const ts::ChecksumResult fed = checksum.finish();
        const ts::ChecksumResult read = ts::CheckChecksumOfText(bytes, checksumOn);
        if (!b.checksumFed || fed.total != read.total || fed.failedRows != read.failedRows ||
            fed.verdict != read.verdict)
            difference = "checksum";
    }
    if (!difference.empty()) {
        std::fprintf(stderr, "the load and the whole parse differ: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
