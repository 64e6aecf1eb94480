#pragma once
// Output files are written whole or not at all: a temporary file beside the target,
// renamed over it only when every byte is on disk.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace ts {

class AtomicFile {
  public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();  // an uncommitted file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();  // false: error() says why
    void write(std::string_view text);
    bool commit();  // flush, close and rename; false: error() says why
    const std::string& error() const { return error_; }

  private:
    std::string path_;
    std::string temp_;
    std::string error_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Writes the text produced by `fill` to path, whole or not at all. Empty result: success,
// otherwise the error text naming the file.
std::string WriteFileAtomically(const std::string& path,
                                const std::function<void(AtomicFile&)>& fill);

}  // namespace ts
