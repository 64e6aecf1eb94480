#include "atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>

namespace ts {
namespace {

// Temporary files being written, for the signal handler to remove. Plain pointers in a
// fixed table: all a handler may touch.
constexpr size_t kTempSlots = 64;
std::array<std::atomic<const char*>, kTempSlots> gTemps{};
constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kSignals.size()> gPrevious{};

void removeTempsAndRaise(int sig) {
    for (auto& slot : gTemps)
        if (const char* p = slot.load()) ::unlink(p);
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == sig) ::sigaction(sig, &gPrevious[i], nullptr);
    ::raise(sig);
}

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (size_t i = 0; i < kSignals.size(); ++i) {
            struct sigaction old {};
            ::sigaction(kSignals[i], nullptr, &old);
            if (old.sa_handler == SIG_IGN) continue;  // e.g. under nohup: stay ignored
            gPrevious[i] = old;
            struct sigaction sa {};
            sa.sa_handler = removeTempsAndRaise;
            sigemptyset(&sa.sa_mask);
            ::sigaction(kSignals[i], &sa, nullptr);
        }
    });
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
// the file it names. Empty with errno set on a loop.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return path;
        link.resize(static_cast<size_t>(n));
        path = link.starts_with('/') ? link : directoryOf(path) + link;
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
    const int fd = ::fileno(file_);
    // Its result does not matter: the sync before the rename reports any error.
    sync_->submit([this, fd] {
        ::fdatasync(fd);
        syncRunning_ = false;
    });
}

void AtomicFile::joinSideSync() {
    if (sync_) sync_->waitAll();
}

void AtomicFile::dropTemp() {
    if (temp_.empty()) return;
    ::unlink(temp_.c_str());
    unregisterTemp(temp_.c_str());
    temp_.clear();
}

bool AtomicFile::fail(const char* what, int err) {
    error_ = path_ + ": " + what + " (" + std::strerror(err) + ")";
    return false;
}

namespace {
// Replacing such a node would break it.
bool IsInPlaceNode(const struct stat& st) { return !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode); }
}  // namespace

bool AtomicFile::writesInPlace(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && IsInPlaceNode(st);
}

bool AtomicFile::open() {
    const bool replaceName = targetRule_ == Target::ReplaceName;
    target_ = replaceName ? path_ : followLinks(path_);
    if (target_.empty()) return fail("cannot create the file", errno);
    struct stat st {};
    if (replaceName) {
        if (::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return fail("cannot create the file", EISDIR);
    } else if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail("cannot create the file", EISDIR);
        if (IsInPlaceNode(st)) {
            const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || !(file_ = ::fdopen(fd, "wb"))) {
                const int err = errno;
                if (fd >= 0) ::close(fd);
                return fail("cannot open the file", err);
            }
            direct_ = true;
            return true;
        }
        keepMode_ = true;
        mode_ = st.st_mode & 07777;
    }

    installHandlers();
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rng;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target_ + ".";
        for (int i = 0; i < 6; ++i) name += kChars[rng() % (sizeof kChars - 1)];
        // A new file gets the permissions the umask gives any new file.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              keepMode_ || replaceName ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail("cannot create the file", errno);
        }
        temp_ = std::move(name);
        registerTemp(temp_.c_str());
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            const int err = errno;
            ::close(fd);
            dropTemp();
            return fail("cannot create the file", err);
        }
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
    ::sync_file_range(::fileno(file_), static_cast<off_t>(writebackStarted_),
                      static_cast<off_t>(written_ - writebackStarted_), SYNC_FILE_RANGE_WRITE);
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
            ::fsync(::fileno(file_)) == 0 && (!keepMode_ || ::fchmod(::fileno(file_), mode_) == 0);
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
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        return fail("cannot replace the file", errno);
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
