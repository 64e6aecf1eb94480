// The same bytes loaded whole and in the smallest pieces give the same table or the same
// error; anything else is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ts::LoadOptions whole, tiny;
    // The document's own road in both: fuzz_stream checks the stream against it.
    whole.stream = tiny.stream = false;
    whole.chunkBytes = size_t{1} << 30;
    tiny.chunkBytes = 1;  // a cut after every point
    const ts::LoadResult a = ts::loadLogFromText(bytes, "fuzz.gpx", whole);
    const ts::LoadResult b = ts::loadLogFromText(bytes, "fuzz.gpx", tiny);
    const std::string difference = ts::fuzz::Difference(a, b);
    if (!difference.empty()) {
        std::fprintf(stderr, "whole and piecewise loads differ: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
