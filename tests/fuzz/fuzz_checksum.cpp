// The checksum test over any bytes, with a small line bound so long lines are reached too.
#include <cstdint>
#include <string_view>

#include "checksumtest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ts::ChecksumOptions options;
    options.enabled = true;
    options.seed = size >= 2 ? static_cast<uint16_t>(data[0] << 8 | data[1]) : 0;
    options.maxLineBytes = size_t{1} << 21;
    const ts::ChecksumResult r = ts::CheckChecksumOfText(bytes, options);
    if (r.allLine.rfind("All: ", 0) != 0) __builtin_trap();
    return 0;
}
