#include "largememory.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform.h"

namespace ts {

size_t LargeSize(size_t bytes) {
    const size_t unit = bytes >= kHugePageBytes / 2 ? kHugePageBytes : size_t{4096};
    if (bytes > SIZE_MAX - unit) throw std::bad_alloc();
    return (std::max<size_t>(bytes, 1) + unit - 1) / unit * unit;
}

char* MapLarge(size_t bytes) { return os::MapPages(LargeSize(bytes)); }

void UnmapLarge(char* p, size_t bytes) noexcept { os::UnmapPages(p, LargeSize(bytes)); }

}  // namespace ts
