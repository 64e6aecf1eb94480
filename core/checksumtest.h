#pragma once
// The file checksum test: recomputes the running checksums that the logging device
// writes as comment lines after every track point and after the track.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

struct ChecksumOptions {
    bool enabled = false;
    uint16_t seed = 0;
    // No line of a log we can load is longer than the largest log we load.
    size_t maxLineBytes = 0x7FFFFFFFu;
    const std::atomic<bool>* cancel = nullptr;  // set: the test stops soon, without a verdict
};

enum class ChecksumVerdict { None, Good, Bad };

struct ChecksumResult {
    std::vector<std::string> failedRows;  // decimal row numbers, sorted as text, no duplicates
    ChecksumVerdict verdict = ChecksumVerdict::None;  // None: no comment line, or no verdict
    bool ran = false;                                 // false when the test is switched off
    uint16_t total = 0;
    std::string allLine;  // "All: " + total, whenever the test ran
    std::string error;    // set when the file could not be read or the last comment is no integer
    std::string reason;   // what went wrong, for a message beside `error`; may be empty
};

inline constexpr const char* kChecksumErrorText = "Unexpected ERROR in CheckSum Test";

ChecksumResult CheckFileChecksum(const std::string& path, const ChecksumOptions& options);
// The same over a file's bytes held in memory.
ChecksumResult CheckChecksumOfText(std::string_view bytes, const ChecksumOptions& options);

// The same test over a file's bytes as they arrive, so that a reader of the file can run it
// on the bytes it reads anyway. Switched off, it does nothing and finish() gives no result.
class ChecksumStream {
  public:
    explicit ChecksumStream(const ChecksumOptions& options);
    ~ChecksumStream();
    ChecksumStream(ChecksumStream&&) noexcept;
    ChecksumStream& operator=(ChecksumStream&&) noexcept;

    bool enabled() const { return impl_ != nullptr; }
    // The file's next bytes, in blocks of any size.
    void feed(std::string_view bytes);
    // After the last bytes; `failure`: why the file could not be read to its end.
    ChecksumResult finish(std::optional<std::string> failure = {});

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// For tests and benchmarks: the line scan of a CPU without AVX2, or of one without any vector
// unit we use, so that every scan is checked on any machine. A build without the vector scans
// uses the plain one whatever is asked.
enum class ChecksumScan { Fastest, Sse2, Plain };
void SetChecksumScan(ChecksumScan scan);

}  // namespace ts
