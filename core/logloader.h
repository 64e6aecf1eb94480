#pragma once
// Reading a flight-log file into the log table: read, encoding patch, parse, table.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "logtable.h"

namespace ts {

class ChecksumStream;

struct LoadOptions {
    size_t chunkBytes = 1u << 20;       // track text parsed per piece
    size_t maxFileBytes = 0x7FFFFFFFu;  // the table addresses texts with 31 bits
    // Fed with the file's bytes as the load reads them; see LoadResult::checksumFed.
    ChecksumStream* checksum = nullptr;
};

// Reports bytes parsed of total; called from the loading thread.
using ProgressFn = std::function<void(size_t done, size_t total)>;

enum class LoadStatus { Ok, NotFound, Failed };

struct LoadResult {
    LoadStatus status = LoadStatus::Failed;
    std::string error;  // one line naming the file and the problem; empty when Ok
    LogTable table;
    std::string firmware;
    std::vector<std::string> information;
    int pieces = 0;            // track pieces parsed separately; 0: the document was parsed whole
    bool checksumFed = false;  // every byte of the file went through options.checksum once
};

inline constexpr const char* kNotFoundText = "GPX-File not found !";

LoadResult loadLog(const std::string& path, const LoadOptions& options = {},
                   const ProgressFn& progress = {});

// The same for a document held in memory; `name` stands for the file in error texts.
LoadResult loadLogFromText(std::string_view text, const std::string& name,
                           const LoadOptions& options = {}, const ProgressFn& progress = {});

}  // namespace ts
