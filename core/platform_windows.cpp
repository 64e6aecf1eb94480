/*
 * Answers the program's system calls with the Win32 API; NOMINMAX keeps windows.h from defining
 * min and max as macros, which would break std::min and std::max. Text arrives as UTF-8, goes to
 * the wide calls as UTF-16 and comes back the same way, and file paths also pass through ApiPath.
 * Where errno is promised, it is translated from GetLastError, which has to be read before another
 * call replaces it. An InputFile keeps and closes its own HANDLE, while a handle for output is
 * handed over to a stdio stream. POSIX permissions shrink to the read-only attribute. Console
 * events arrive on another thread, so the cleanup pointer they share is atomic.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile  // ours, not the macro for ReplaceFileW
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <utility>

#include "platform.h"

namespace ts::os {
namespace {

// Asks for the length first, then converts into a string of just that size. The count is in UTF-16
// units, not characters: a four-byte UTF-8 sequence becomes two units. With the flags at 0,
// invalid bytes are replaced and do not make the call fail.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& wide) {
    // The conversion calls treat a length of 0 as an error, so empty text is answered beforehand;
    // Wide does the same.
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// The wide path for the file API: absolute, with "\\?\" once it is too long for MAX_PATH.
std::wstring ApiPath(const std::string& utf8) {
    std::wstring path = Wide(utf8);
    // MAX_PATH is 260, so paths of up to 247 units pass unchanged. The 12 units less are what
    // Windows keeps free for a file name when it creates a folder. A path that has the prefix
    // already must not get it twice.
    if (path.size() < MAX_PATH - 12 || path.starts_with(L"\\\\?\\")) return path;
    // Behind "\\?\" Windows takes a path literally, so "..", "/" and relative parts have to be
    // resolved before the prefix goes on. This first call returns the size with the terminator,
    // the second one the length without it, which is why the string is resized to the second
    // result.
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
    // A network path swaps its two leading backslashes for the UNC form: "\\srv\share" becomes
    // "\\?\UNC\srv\share".
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// errno for what Windows said, so the messages read as they do elsewhere.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        // A file that another program holds open without sharing it reads as "permission denied"
        // in messages.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIRECTORY:
            return EISDIR;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

// Passes its argument through, so a call can be wrapped in a return or a condition. It has to come
// directly after the failed call. On success errno is left alone.
bool SetErrno(bool ok) {
    if (!ok) errno = ErrnoOf(GetLastError());
    return ok;
}

std::FILE* StreamOf(HANDLE handle) {
    // From here on the descriptor owns the handle, and then the stream owns the descriptor. So a
    // failure here closes the handle, a failure of _fdopen only the descriptor, which closes the
    // handle with it; closing both would close it twice.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EIO;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
    return file;
}

}  // namespace

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(Wide(utf8)); }

std::string Utf8Of(const std::filesystem::path& path) { return Narrow(path.wstring()); }

std::optional<std::string> Environment(const char* name) {
    const std::wstring wideName = Wide(name);
    // The size includes the terminator, so a variable that is set but empty gives 1 and only an
    // unset one gives 0. For a value of 4 units n is 5, and the second call returns 4.
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    value.resize(GetEnvironmentVariableW(wideName.c_str(), value.data(), n));
    return Narrow(value);
}

char PathListSeparator() { return ';'; }

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A name that does not fit is cut off and n equals the buffer's size, so only a smaller n
        // proves it is whole. Otherwise the buffer doubles: 260, 520, 1040 and so on.
        if (n < path.size()) {
            path.resize(n);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    // Windows keeps the command line as one UTF-16 string. Splitting it again gets back characters
    // that the ANSI argv has lost; argv serves only when the split fails.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(Narrow(wide[i]));
    // The array and its strings are one block, so this single call frees them all, after they have
    // been copied.
    LocalFree(wide);
    return out;
}

unsigned UsableCores() {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    DWORD_PTR process = 0, system = 0;
    // Each set bit is a CPU: a mask of binary 1101 gives 3. A mask of 0 says nothing about the
    // limit and is passed over, so the result stays at least 1.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process)
        cores = std::min(cores, static_cast<unsigned>(std::popcount(process)));
    return cores;
}

bool RunsAsRoot() { return false; }

char* MapPages(size_t bytes) {
    // Committed pages arrive zeroed. A size of 0 is refused and so throws too.
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
}

void UnmapPages(char* p, size_t /*bytes*/) noexcept {
    // MEM_RELEASE gives back the whole reservation and demands a size of 0, so p must be the very
    // address MapPages returned.
    if (p) VirtualFree(p, 0, MEM_RELEASE);
}

void DropPages(char* p, size_t bytes) noexcept {
    // MEM_RESET keeps the range committed but lets its contents go without being written to the
    // page file. What a later read finds is undefined, not necessarily zeros. The protection is
    // ignored but must still be a valid value.
    VirtualAlloc(p, bytes, MEM_RESET, PAGE_READWRITE);
}

namespace {

// 100-nanosecond steps since 1601 against seconds since 1970.
constexpr int64_t kEpochSteps = 116444736000000000;

// Joins the two halves, moves the start to 1970 and splits the rest: 15000003 steps after the
// epoch are 1 second and 5000003 steps, or 500000300 nanoseconds.
FileTime TimeOf(const FILETIME& t) {
    const int64_t steps =
        static_cast<int64_t>(uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime) - kEpochSteps;
    return {steps / 10000000, steps % 10000000 * 100};
}

}  // namespace

std::optional<InputFile> InputFile::OpenRegular(const std::string& path, std::string& error,
                                                bool followLinks) {
    // Others may go on writing or even delete the file: a log is read as it is.
    HANDLE h = CreateFileW(
        ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Saved at once, as the attribute query below may replace the last error.
        const DWORD e = GetLastError();
        if (e == ERROR_ACCESS_DENIED &&
            GetFileAttributesW(ApiPath(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            error = kNotRegularFile;
            return std::nullopt;
        }
        error = std::string("cannot open the file (") + std::strerror(ErrnoOf(e)) + ")";
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // Without followLinks the open stops at the link itself, so its reparse attribute shows up
    // here and refuses it. With followLinks the handle is the target's, and only a folder is
    // refused.
    const DWORD refused =
        FILE_ATTRIBUTE_DIRECTORY | (followLinks ? 0 : FILE_ATTRIBUTE_REPARSE_POINT);
    // The type comes first, since pipes and consoles can be opened by name too. The attributes are
    // read from the handle, so they belong to the file that was opened even if the path changes
    // hands.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & refused)) {
        CloseHandle(h);
        error = kNotRegularFile;
        return std::nullopt;
    }
    return InputFile(reinterpret_cast<intptr_t>(h));
}

Node InputFile::info() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &info)) return {};
    Node node;
    node.kind = Node::Kind::Regular;
    // The read-only attribute is all there is to go by, so the mode is one of two values, without
    // execute bits.
    node.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    // Widened before the shift, as a DWORD has no room for it: high 1 and low 5 make 4294967301
    // bytes.
    node.size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    node.modified = TimeOf(info.ftLastWriteTime);
    return node;
}

std::string InputFile::ownName(const std::string& path) const { return path; }

InputFile::InputFile(InputFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        // INVALID_HANDLE_VALUE is -1 as well, so one value stands for "owns nothing" here and in
        // the POSIX code.
        if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

InputFile::~InputFile() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

long long InputFile::read(char* dst, size_t n) {
    DWORD got = 0;
    // ReadFile takes a 32-bit count. A plain cast would turn 4 GiB into 0, and the empty read
    // would look like the end of the file. At most 1 GiB is asked for at a time, so a caller must
    // go on reading until it gets 0.
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), dst, ask, &got, nullptr)) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    return got;
}

const char* FindLast(const char* p, char byte, size_t n) {
    // Steps back before it compares, so the byte at p + n is not touched and n = 0 gives null.
    for (const char* q = p + n; q != p;)
        if (*--q == byte) return q;
    return nullptr;
}

const char* FindBytes(const char* p, size_t n, std::string_view what) {
    const size_t at = std::string_view(p, n).find(what);
    return at == std::string_view::npos ? nullptr : p + at;
}

Node Inspect(const std::string& path, bool followLinks) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!SetErrno(GetFileAttributesExW(ApiPath(path).c_str(), GetFileExInfoStandard, &data)))
        return {};
    Node node;
    node.size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
    node.modified = TimeOf(data.ftLastWriteTime);
    node.mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    // A link to a folder carries both attributes, so the link test has to come before the folder
    // test.
    if (!followLinks && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        node.kind = Node::Kind::Link;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        node.kind = Node::Kind::Directory;
    else
        node.kind = Node::Kind::Regular;
    return node;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    // The search call already delivers the first entry, hence a loop that takes a name before it
    // asks for the next.
    HANDLE find = FindFirstFileW(ApiPath(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Links are left to the file system: the replace below works on the name it is given.
std::string ReadLink(const std::string&) { return {}; }

bool MayFollowLink(const std::string&) { return true; }

bool IsAbsolute(const std::string& path) {
    // "C:\x" and "C:/x" are absolute. "C:x" is not, as it starts from the current folder of drive
    // C, and "\x" is not, as it depends on the current drive.
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    return path.starts_with("\\\\") || path.starts_with("//");
}

std::FILE* CreateNewFile(const std::string& path, unsigned /*mode*/) {
    // CREATE_NEW fails when the name is taken, which reaches the caller as EEXIST. A share mode of
    // 0 keeps other programs from opening the file until the stream is closed.
    HANDLE h = CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrno(false);
        return nullptr;
    }
    return StreamOf(h);
}

std::FILE* OpenInPlace(const std::string& path) {
    // OPEN_EXISTING neither creates the target nor cuts it off; others may read it meanwhile but
    // not write.
    HANDLE h = CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrno(false);
        return nullptr;
    }
    return StreamOf(h);
}

void StartWriteback(std::FILE*, size_t, size_t) noexcept {}

// The handle still belongs to the stream: it is good until the stream is closed and must not be
// closed on its own.
intptr_t HandleOf(std::FILE* file) { return _get_osfhandle(_fileno(file)); }

void SyncData(intptr_t handle) noexcept { FlushFileBuffers(reinterpret_cast<HANDLE>(handle)); }

bool SyncAndSetMode(std::FILE* file, std::optional<unsigned> /*mode*/) {
    // ReplaceFile keeps the replaced file's attributes and security.
    return SetErrno(FlushFileBuffers(reinterpret_cast<HANDLE>(HandleOf(file))) != 0);
}

void SetModeAndTime(const std::string& path, unsigned mode, FileTime modified) noexcept {
    const std::wstring name = ApiPath(path);
    HANDLE h = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        // The way back from TimeOf: 1 second and 500000300 nanoseconds make 15000003 steps plus
        // the epoch. Anything finer than 100 nanoseconds is dropped.
        const uint64_t steps = static_cast<uint64_t>(modified.seconds * 10000000 +
                                                     modified.nanoseconds / 100 + kEpochSteps);
        const FILETIME t{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
        SetFileTime(h, nullptr, nullptr, &t);
        CloseHandle(h);
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // Only the owner's write bit counts: 0444 makes the file read-only, 0644 leaves its attributes
    // as they are. The attribute is added to the others and not taken away here.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(mode & 0200))
        SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

bool CanWriteIn(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(ApiPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return SetErrno(false);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    // The query itself succeeded, so there is no Windows error to translate and errno is set by
    // hand.
    errno = ENOTDIR;
    return false;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    const std::wstring source = ApiPath(from), target = ApiPath(to);
    // ReplaceFileW needs a target that exists, and carries its attributes and security over to the
    // new file. With no target, or when that call fails, the move below is tried, and errno then
    // speaks of the move alone.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr))
        return true;
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    // The write-through flag holds the return back until the move is on the disk.
    return SetErrno(MoveFileExW(source.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0);
}

// ApiPath allocates, which a POSIX signal handler could not do. A console event runs on a thread
// of its own, so a cleanup may call this there.
void RemoveFile(const char* path) noexcept { DeleteFileW(ApiPath(path).c_str()); }

namespace {

std::atomic<void (*)()> gCleanup{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD) {
    if (auto cleanup = gCleanup.load()) cleanup();
    return FALSE;  // the default handler ends the program
}

}  // namespace

void OnInterrupt(void (*cleanup)()) {
    static std::once_flag once;
    std::call_once(once, [cleanup] {
        // Stored before the handler is registered, so that an event finds the pointer in place.
        // Later calls change nothing, whatever function they bring.
        gCleanup = cleanup;
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    });
}

std::string MakePrivateFolder(const std::string& prefix, std::string& error) {
    // The user's temporary folder is closed to other users by its own permissions.
    std::random_device rng;
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + "-";
        // sizeof counts the terminator too, so 1 comes off to leave the 36 letters and digits.
        for (int i = 0; i < 6; ++i) name += kChars[rng() % (sizeof kChars - 1)];
        if (CreateDirectoryW(ApiPath(name).c_str(), nullptr)) return name;
        // Only a name already in use is worth another draw; any other error, such as a parent
        // folder that does not exist, would come back each time.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error = prefix + ": cannot create a private folder (" + std::strerror(ErrnoOf(GetLastError())) +
            ")";
    return {};
}

bool IsPrivateDirectory(const std::string& path) {
    // Not following links makes a link to a folder report Kind::Link, so it does not pass.
    return Inspect(path, false).kind == Node::Kind::Directory;
}

bool IsOwnDirectory(const std::string& path) {
    return Inspect(path, true).kind == Node::Kind::Directory;
}

bool MakeDirectory(const std::string& path) {
    return CreateDirectoryW(ApiPath(path).c_str(), nullptr) ||
           GetLastError() == ERROR_ALREADY_EXISTS;
}

void* OpenModule(const std::string& path, std::string& error) {
    // The module's own folder and the default folders are searched for the libraries it needs, not
    // the PATH. The first of these flags requires an absolute path, and ApiPath leaves a short
    // relative one as it is, so the caller has to pass an absolute path.
    HMODULE module =
        LoadLibraryExW(ApiPath(path).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) error = path + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace ts::os
