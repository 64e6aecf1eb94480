// The whole headless load of any bytes: read, patch, parse, table, decoding pass, statistics.
#include <cstdint>
#include <string_view>

#include "columnstatistics.h"
#include "logloader.h"
#include "logpipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ts::LoadOptions options;
    options.chunkBytes = 4096;  // several pieces even for small inputs
    ts::LoadResult r = ts::loadLogFromText(bytes, "fuzz.gpx", options);
    if (r.status != ts::LoadStatus::Ok) return 0;
    ts::ErrorLineList lines;
    ts::DecodeState state;
    state.errorLines = &lines;
    ts::RunDecodingPass(r.table, state);
    std::vector<ts::ColumnStatistic> statistics;
    ts::ComputeColumnStatistics(r.table, statistics);
    return 0;
}
