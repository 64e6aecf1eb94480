#pragma once
// Output files are written whole or not at all: a temporary file beside the target,
// renamed over it only when every byte is on disk. A symbolic link's target is what gets
// replaced (a link only where the system would follow it: not another user's, planted in a
// shared folder), an existing file keeps its permissions, a device or FIFO is written
// directly, and an interrupt (SIGINT, SIGTERM, SIGHUP) removes the temporary file.
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "workqueue.h"

namespace ts {

class AtomicFile {
  public:
    enum class Target {
        // The documented output rule: a link's target is replaced, a device or FIFO written.
        FollowLinks,
        // The name itself gets a new regular file, whatever node held it; the temporary file is
        // made with O_EXCL|O_NOFOLLOW. For files in a private folder, never a link or FIFO.
        ReplaceName,
    };
    explicit AtomicFile(std::string path, Target target = Target::FollowLinks);
    ~AtomicFile();  // an uncommitted file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();  // false: error() says why
    // True for an existing device or FIFO (links followed): the output itself, written in
    // place, so what is written cannot be taken back.
    static bool writesInPlace(const std::string& path);
    void write(std::string_view text);
    bool commit();  // flush, close and rename; false: error() says why
    const std::string& error() const { return error_; }

  private:
    bool fail(const char* what, int err);
    void dropTemp();

    std::string path_;  // as given, for the messages
    Target targetRule_;
    std::string target_;  // the file replaced: the path with its links followed
    std::string temp_;
    std::string error_;
    std::FILE* file_ = nullptr;
    bool direct_ = false;    // a device or FIFO, written in place
    bool keepMode_ = false;  // an existing file: its permissions stay
    unsigned mode_ = 0;
    bool failed_ = false;
    size_t written_ = 0;
    size_t writebackStarted_ = 0;  // bytes handed to the disk before the final sync
    size_t syncStarted_ = 0;       // bytes before the last sync on the side
    // A sync on the side while the file is written, so the one before the rename has little
    // left to wait for; at most one at a time.
    std::optional<WorkQueue> sync_;
    std::atomic<bool> syncRunning_{false};
    void startSideSync();
    void joinSideSync();
};

// Writes the text produced by `fill` to path, whole or not at all. Empty result: success,
// otherwise the error text naming the file.
std::string WriteFileAtomically(const std::string& path,
                                const std::function<void(AtomicFile&)>& fill,
                                AtomicFile::Target target = AtomicFile::Target::FollowLinks);

}  // namespace ts
