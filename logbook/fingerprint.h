#pragma once
// What tells a log file from another without reading it whole: its size and modification time
// (has it changed since?) and a fingerprint of its contents (is it a log seen before, maybe
// under another path?).
#include <cstdint>
#include <optional>
#include <string>

namespace ts {

struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0;  // nanoseconds since 1970
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file (a link to one followed); none for anything else.
std::optional<FileStamp> StampOf(const std::string& path);

// How much of each end of a file the fingerprint reads.
inline constexpr uint64_t kFingerprintBytes = 64 * 1024;

// FNV-1a (64 bits) over the size (8 bytes, least significant first), the first and the last
// kFingerprintBytes of the file (the whole file twice when it is shorter). None when the file
// cannot be read.
std::optional<uint64_t> FingerprintOf(const std::string& path);
uint64_t Fnv1a64(const void* data, size_t bytes, uint64_t hash = 0xcbf29ce484222325ull);

}  // namespace ts
