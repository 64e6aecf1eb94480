/*
 * Answers the program's system calls with POSIX functions, plus a few Linux ones where they exist.
 * What a path or an open descriptor refers to is read with the stat family and turned into a Node
 * by one helper, so both are described alike. An InputFile owns its descriptor: the kind is
 * checked on the descriptor itself, a move hands it over, and -1 marks an object that owns
 * nothing. Output goes through separate steps (create, sync, rename) whose order is the caller's
 * to keep. Interrupt handling holds process-wide state: the cleanup function and the former signal
 * actions, each stored before the handler that needs it is installed.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "largememory.h"
#include "platform.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace ts::os {

std::filesystem::path PathOf(const std::string& utf8) { return utf8; }

std::string Utf8Of(const std::filesystem::path& path) { return path.string(); }

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    // Unset and set but empty stay apart: only the first gives nothing, the second an empty
    // string.
    if (!value) return std::nullopt;
    return std::string(value);
}

char PathListSeparator() { return ':'; }

std::string ExecutablePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

unsigned UsableCores() {
    // hardware_concurrency may return 0 when it cannot tell, so the count starts at 1 at least.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    // When the call fails, for instance because the machine has more CPUs than a cpu_set_t holds,
    // the count above stands. The mask can only lower it: 16 CPUs with 4 allowed give 4.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = std::min(cores, static_cast<unsigned>(std::max(1, CPU_COUNT(&set))));
#endif
    return cores;
}

bool RunsAsRoot() { return geteuid() == 0; }

char* MapPages(size_t bytes) {
    // The kernel hands out anonymous pages zeroed. A length of 0 is refused by mmap, so it ends in
    // bad_alloc as well.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    // Only advice, so its result is not looked at: without huge pages the mapping works the same
    // with small ones.
    if (bytes >= kHugePageBytes) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(p);
}

void UnmapPages(char* p, size_t bytes) noexcept {
    if (p) munmap(p, bytes);
}

// On Linux the range stays mapped, and a later read of these private pages finds zeros instead of
// the old bytes. p has to lie on a page boundary.
void DropPages(char* p, size_t bytes) noexcept { ::madvise(p, bytes, MADV_DONTNEED); }

namespace {

Node NodeOf(const struct stat& st) {
    Node node;
    // Cuts the file type off and keeps the permissions with the set-id and sticky bits: 0100644
    // becomes 0644.
    node.mode = st.st_mode & 07777;
    node.size = static_cast<uint64_t>(st.st_size);
    node.modified = {static_cast<int64_t>(st.st_mtim.tv_sec),
                     static_cast<int64_t>(st.st_mtim.tv_nsec)};
    node.kind = S_ISREG(st.st_mode)   ? Node::Kind::Regular
                : S_ISDIR(st.st_mode) ? Node::Kind::Directory
                : S_ISLNK(st.st_mode) ? Node::Kind::Link
                                      : Node::Kind::Other;
    return node;
}

}  // namespace

std::optional<InputFile> InputFile::OpenRegular(const std::string& path, std::string& error,
                                                bool followLinks) {
    // Without O_NONBLOCK a FIFO put in the file's place would block the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                            (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // Building the message may change errno, so it is saved here and put back for callers that
        // look at it.
        const int err = errno;
        error = std::string("cannot open the file (") + std::strerror(err) + ")";
        errno = err;
        return std::nullopt;
    }
    struct stat st {};
    // Asked of the descriptor, not of the path, so a file swapped in after the open cannot change
    // the answer. O_NONBLOCK was needed only for the open and is taken off again once the file is
    // known to be regular.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = kNotRegularFile;
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return InputFile(fd);
}

Node InputFile::info() const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return {};
    return NodeOf(st);
}

// For descriptor 5 this is "/proc/self/fd/5". The name is good only while this object keeps the
// descriptor open, and only within this process.
std::string InputFile::ownName(const std::string& path) const {
    const std::string own = "/proc/self/fd/" + std::to_string(handle_);
    return ::access(own.c_str(), R_OK) == 0 ? own : path;
}

InputFile::InputFile(InputFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    // Moving an object onto itself must not close the descriptor it still needs. Otherwise the old
    // one is closed first, since nothing else would do it.
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

InputFile::~InputFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

long long InputFile::read(char* dst, size_t n) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), dst, n);
        // Only EINTR goes round again. A result of 0 means the end of the file, or that n was 0.
        if (got >= 0 || errno != EINTR) return got;
    }
}

const char* FindLast(const char* p, char byte, size_t n) {
#if defined(__GLIBC__)
    return static_cast<const char*>(memrchr(p, byte, n));
#else
    // Starts one past the end and steps back before each look, so p[n] is not read, and n = 0
    // returns null at once.
    for (const char* q = p + n; q != p;)
        if (*--q == byte) return q;
    return nullptr;
#endif
}

const char* FindBytes(const char* p, size_t n, std::string_view what) {
#if defined(__GLIBC__)
    return static_cast<const char*>(memmem(p, n, what.data(), what.size()));
#else
    const size_t at = std::string_view(p, n).find(what);
    return at == std::string_view::npos ? nullptr : p + at;
#endif
}

Node Inspect(const std::string& path, bool followLinks) {
    struct stat st {};
    // lstat describes a link itself, so Kind::Link can only come out when followLinks is false. On
    // failure the default Node says Missing, and errno is left as the call set it.
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
    return NodeOf(st);
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string ReadLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    // The record's size is the length of the link's text, but links under /proc report 0 there;
    // those get 4096 bytes of room.
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return {};
    // readlink adds no terminator and returns the length, so the string is cut to what was really
    // written.
    link.resize(static_cast<size_t>(n));
    return link;
}

bool MayFollowLink(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    // A link of this user is followed wherever it lies; the folder matters only for links of
    // others.
    if (link.st_uid == ::geteuid()) return true;
    const size_t slash = path.find_last_of('/');
    // "a" lies in ".", "/a" in "/", and "/tmp/a" in "/tmp".
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return false;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    // Both bits must be set for the folder to count as shared. In a folder with mode 01777 owned
    // by user 0, a link of user 1000 is refused to user 1001, while one of user 0 is followed.
    // With mode 0755 the first test already lets it through.
    return (dir.st_mode & kShared) != kShared || dir.st_uid == link.st_uid;
}

bool IsAbsolute(const std::string& path) { return path.starts_with('/'); }

std::FILE* CreateNewFile(const std::string& path, unsigned mode) {
    // O_EXCL makes the check and the creation one step, so of two processes only one gets the
    // file. The umask still takes bits away from mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // The empty file just made is removed again, and errno keeps the reason from fdopen, not
        // from the clean-up.
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = err;
    }
    return file;
}

std::FILE* OpenInPlace(const std::string& path) {
    // Without O_CREAT or O_TRUNC: the target must be there, and nothing is cut off it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

void StartWriteback(std::FILE* file, size_t from, size_t bytes) noexcept {
#if defined(__linux__)
    ::sync_file_range(::fileno(file), static_cast<off_t>(from), static_cast<off_t>(bytes),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
    (void)from;
    (void)bytes;
#endif
}

intptr_t HandleOf(std::FILE* file) { return ::fileno(file); }

void SyncData(intptr_t handle) noexcept { ::fdatasync(static_cast<int>(handle)); }

bool SyncAndSetMode(std::FILE* file, std::optional<unsigned> mode) {
    // Works on the descriptor, so bytes still in the stream's buffer are not covered: flush the
    // stream first. The mode is set only after the data is synced.
    return ::fsync(::fileno(file)) == 0 &&
           (!mode || ::fchmod(::fileno(file), static_cast<mode_t>(*mode)) == 0);
}

void SetModeAndTime(const std::string& path, unsigned mode, FileTime modified) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    const struct timespec times[2] = {
        {static_cast<time_t>(modified.seconds), static_cast<long>(modified.nanoseconds)},
        {static_cast<time_t>(modified.seconds), static_cast<long>(modified.nanoseconds)}};
    ::fchmod(fd, static_cast<mode_t>(mode));
    ::futimens(fd, times);
    ::close(fd);
}

bool CanWriteIn(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

bool ReplaceFile(const std::string& from, const std::string& to) {
    // rename does not cross file systems, so both names have to lie on the same one.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const char* path) noexcept { ::unlink(path); }

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kSignals.size()> gPrevious{};
void (*gCleanup)() = nullptr;

// The signal is blocked while its handler runs, so the raise stays pending until this returns. By
// then the former action is back in place and takes the signal, by default ending the program with
// it. The cleanup may only use what is allowed in a signal handler.
void CleanUpAndRaise(int sig) {
    if (gCleanup) gCleanup();
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == sig) ::sigaction(sig, &gPrevious[i], nullptr);
    ::raise(sig);
}

}  // namespace

void OnInterrupt(void (*cleanup)()) {
    static std::once_flag once;
    std::call_once(once, [cleanup] {
        // Set before any handler is installed, as a signal may arrive right after the first
        // sigaction. For the same reason gPrevious[i] is filled before its handler goes in.
        gCleanup = cleanup;
        for (size_t i = 0; i < kSignals.size(); ++i) {
            struct sigaction old {};
            ::sigaction(kSignals[i], nullptr, &old);
            if (old.sa_handler == SIG_IGN) continue;  // e.g. under nohup: stay ignored
            gPrevious[i] = old;
            struct sigaction sa {};
            sa.sa_handler = CleanUpAndRaise;
            sigemptyset(&sa.sa_mask);
            ::sigaction(kSignals[i], &sa, nullptr);
        }
    });
}

std::string MakePrivateFolder(const std::string& prefix, std::string& error) {
    // mkdtemp writes the six characters over the X's in this very string, which then is the
    // folder's name. The folder gets mode 0700.
    std::string pattern = prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = prefix + ": cannot create a private folder (" + std::strerror(errno) + ")";
        return {};
    }
    return pattern;
}

bool IsPrivateDirectory(const std::string& path) {
    // lstat, so a link to a folder of this user does not pass. Any bit for group or others refuses
    // it: 0750 & 077 leaves 050.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

bool IsOwnDirectory(const std::string& path) {
    // stat, so here a link to such a folder passes. Reading by others is fine, writing is not:
    // 0755 & 022 is 0, but 0775 & 022 leaves 020.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

bool MakeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

void* OpenModule(const std::string& path, std::string& error) {
    // RTLD_NOW looks up the module's undefined functions at once, so one that is absent fails here
    // and not in the middle of a later call. RTLD_LOCAL keeps its symbols from serving modules
    // loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        error = e ? e : path;
    }
    return handle;
}

void* ModuleSymbol(void* module, const char* name) { return dlsym(module, name); }

}  // namespace ts::os
