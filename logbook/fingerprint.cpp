#include "fingerprint.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform.h"

namespace ts {

std::optional<FileStamp> StampOf(const std::string& path) {
    const os::Node node = os::Inspect(path, true);
    if (node.kind != os::Node::Kind::Regular) return std::nullopt;
    return FileStamp{node.size, node.modified.seconds * 1'000'000'000 + node.modified.nanoseconds};
}

uint64_t Fnv1a64(const void* data, size_t bytes, uint64_t hash) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

std::optional<uint64_t> FingerprintOf(const std::string& path) {
    std::ifstream in(os::PathOf(path), std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return std::nullopt;
    const auto size = static_cast<uint64_t>(end);
    unsigned char sizeBytes[8];
    for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<unsigned char>(size >> (8 * i));
    uint64_t hash = Fnv1a64(sizeBytes, sizeof sizeBytes);
    const uint64_t part = std::min(size, kFingerprintBytes);
    std::vector<char> buffer(part);
    for (const uint64_t from : {uint64_t{0}, size - part}) {
        in.seekg(static_cast<std::streamoff>(from));
        if (!in.read(buffer.data(), static_cast<std::streamsize>(part))) return std::nullopt;
        hash = Fnv1a64(buffer.data(), buffer.size(), hash);
    }
    return hash;
}

}  // namespace ts
