#pragma once
// Memory for large buffers, in huge pages where the system gives them. Each fresh 4 KB page
// costs a page fault, and on a virtual machine a fault is dear: a load would take thousands.
#include <cstddef>
#include <memory>

namespace ts {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// What MapLarge maps for `bytes`: whole huge pages from half a huge page on, whole pages
// below that.
size_t LargeSize(size_t bytes);
// LargeSize(bytes) of zeroed memory; throws std::bad_alloc.
char* MapLarge(size_t bytes);
void UnmapLarge(char* p, size_t bytes) noexcept;

struct LargeUnmap {
    size_t bytes = 0;
    void operator()(char* p) const noexcept { UnmapLarge(p, bytes); }
};
using LargeBytes = std::unique_ptr<char[], LargeUnmap>;

// A buffer of LargeSize(bytes), which it sets `bytes` to.
inline LargeBytes MakeLargeBytes(size_t& bytes) {
    bytes = LargeSize(bytes);
    return LargeBytes(MapLarge(bytes), LargeUnmap{bytes});
}

// For a vector that may grow large.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n * sizeof(T) < kHugePageBytes / 2) return std::allocator<T>().allocate(n);
        return reinterpret_cast<T*>(MapLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n * sizeof(T) < kHugePageBytes / 2) return std::allocator<T>().deallocate(p, n);
        UnmapLarge(reinterpret_cast<char*>(p), n * sizeof(T));
    }
    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

}  // namespace ts
