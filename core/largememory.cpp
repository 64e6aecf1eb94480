#include "largememory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace ts {

size_t LargeSize(size_t bytes) {
    const size_t unit = bytes >= kHugePageBytes / 2 ? kHugePageBytes : size_t{4096};
    if (bytes > SIZE_MAX - unit) throw std::bad_alloc();
    return (std::max<size_t>(bytes, 1) + unit - 1) / unit * unit;
}

char* MapPages(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (bytes >= kHugePageBytes) madvise(p, bytes, MADV_HUGEPAGE);
    return static_cast<char*>(p);
}

void UnmapPages(char* p, size_t bytes) noexcept {
    if (p) munmap(p, bytes);
}

char* MapLarge(size_t bytes) { return MapPages(LargeSize(bytes)); }

void UnmapLarge(char* p, size_t bytes) noexcept { UnmapPages(p, LargeSize(bytes)); }

}  // namespace ts
