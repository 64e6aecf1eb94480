#include "atomicfile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform.h"

namespace ts {
namespace {

// Temporary files being written, for the interrupt handler to remove. Plain pointers in a
// fixed table: all a signal handler may touch.
constexpr size_t kTempSlots = 64;
std::array<std::atomic<const char*>, kTempSlots> gTemps{};

void removeTemps() {
    for (auto& slot : gTemps)
        if (const char* p = slot.load()) os::RemoveFile(p);
}

void registerTemp(const char* path) {
    for (auto& slot : gTemps) {
        const char* expected = nullptr;
        if (slot.compare_exchange_strong(expected, path)) return;
    }
}

void unregisterTemp(const char* path) {
    for (auto& slot : gTemps) {
        const char* expected = path;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path with its symbolic links followed, as far as they lead; a dangling link gives
// the file it names. Empty with errno set on a loop, and at a link that the system would not
// follow either (another user's, planted in a shared folder), which `refused` then names: we
// read the links ourselves, so the kernel's own check never sees them.
std::string followLinks(std::string path, std::string& refused) {
    for (int hops = 0; hops < 40; ++hops) {
        const std::string link = os::ReadLink(path);
        if (link.empty()) return path;
        if (!os::MayFollowLink(path)) {
            refused = std::move(path);
            return {};
        }
        path = os::IsAbsolute(link) ? link : directoryOf(path) + link;
    }
    errno = ELOOP;
    return {};
}

}  // namespace

AtomicFile::AtomicFile(std::string path, Target target)
    : path_(std::move(path)), targetRule_(target) {}

AtomicFile::~AtomicFile() {
    joinSideSync();
    if (file_) std::fclose(file_);
    dropTemp();
}

void AtomicFile::startSideSync() {
    if (!sync_) sync_.emplace(1);
    syncRunning_ = true;
    // Its result does not matter: the sync before the rename reports any error.
    sync_->submit([this, handle = os::HandleOf(file_)] {
        os::SyncData(handle);
        syncRunning_ = false;
    });
}

void AtomicFile::joinSideSync() {
    if (sync_) sync_->waitAll();
}

void AtomicFile::dropTemp() {
    if (temp_.empty()) return;
    os::RemoveFile(temp_.c_str());
    unregisterTemp(temp_.c_str());
    temp_.clear();
}

bool AtomicFile::fail(const char* what, int err) {
    error_ = path_ + ": " + what + " (" + std::strerror(err) + ")";
    return false;
}

bool AtomicFile::writesInPlace(const std::string& path) {
    // Replacing such a node would break it.
    return os::Inspect(path, true).kind == os::Node::Kind::Other;
}

bool AtomicFile::open() {
    const bool replaceName = targetRule_ == Target::ReplaceName;
    std::string refused;
    target_ = replaceName ? path_ : followLinks(path_, refused);
    if (!refused.empty()) {
        error_ = path_ + ": another user's link in a shared folder is not followed" +
                 (refused == path_ ? std::string() : " (" + refused + ")");
        return false;
    }
    if (target_.empty()) return fail("cannot create the file", errno);
    using Kind = os::Node::Kind;
    const os::Node node = os::Inspect(target_, !replaceName);
    if (node.kind == Kind::Directory) return fail("cannot create the file", EISDIR);
    if (!replaceName && node.kind == Kind::Other) {
        if (!(file_ = os::OpenInPlace(target_))) return fail("cannot open the file", errno);
        direct_ = true;
        return true;
    }
    if (!replaceName && node.kind == Kind::Regular) {
        keepMode_ = true;
        mode_ = node.mode;
    }

    os::OnInterrupt(removeTemps);
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rng;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target_ + ".";
        for (int i = 0; i < 6; ++i) name += kChars[rng() % (sizeof kChars - 1)];
        // A new file gets the permissions the umask gives any new file.
        file_ = os::CreateNewFile(name, keepMode_ || replaceName ? 0600 : 0666);
        if (!file_) {
            if (errno == EEXIST) continue;
            return fail("cannot create the file", errno);
        }
        temp_ = std::move(name);
        registerTemp(temp_.c_str());
        return true;
    }
    return fail("cannot create the file", EEXIST);
}

void AtomicFile::write(std::string_view text) {
    if (!file_ || failed_) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
        fail("cannot write the file", errno);
        return;
    }
    written_ += text.size();
    // The disk starts on what is written while the rest is made, and a sync on the side
    // writes what the file system keeps about it (which waits, on some disks, for many
    // milliseconds), so the sync before the rename waits only for the last part. Errors
    // show there.
    constexpr size_t kWritebackStep = size_t{1} << 20;
    constexpr size_t kSyncStep = size_t{8} << 20;
    if (direct_ || written_ - writebackStarted_ < kWritebackStep || std::fflush(file_) != 0) return;
    os::StartWriteback(file_, writebackStarted_, written_ - writebackStarted_);
    writebackStarted_ = written_;
    if (written_ - syncStarted_ >= kSyncStep && !syncRunning_) {
        startSideSync();
        syncStarted_ = written_;
    }
}

bool AtomicFile::commit() {
    joinSideSync();
    if (!file_) return false;
    bool flushed = std::fflush(file_) == 0;
    int err = errno;
    if (flushed && !direct_) {
        flushed =
            os::SyncAndSetMode(file_, keepMode_ ? std::optional<unsigned>(mode_) : std::nullopt);
        err = errno;
    }
    if (std::fclose(file_) != 0 && flushed) {
        flushed = false;
        err = errno;
    }
    file_ = nullptr;
    if (failed_) return false;
    if (!flushed) return fail("cannot write the file", err);
    if (direct_) return true;
    if (!os::ReplaceFile(temp_, target_)) return fail("cannot replace the file", errno);
    unregisterTemp(temp_.c_str());
    temp_.clear();
    return true;
}

std::string WriteFileAtomically(const std::string& path,
                                const std::function<void(AtomicFile&)>& fill,
                                AtomicFile::Target target) {
    AtomicFile file(path, target);
    if (!file.open()) return file.error();
    fill(file);
    if (!file.commit()) return file.error();
    return {};
}

}  // namespace ts
