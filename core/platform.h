#pragma once
// The calls to the operating system that differ between POSIX systems and Windows, so the rest
// of the program is plain C++. Paths are UTF-8 everywhere; on Windows they reach the wide
// (UTF-16) API, with the long-path prefix where a path needs it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts::os {

// A path for std::filesystem and the streams, from UTF-8 (on Windows a narrow string would be
// read in the ANSI code page).
std::filesystem::path PathOf(const std::string& utf8);
// A path back as UTF-8.
std::string Utf8Of(const std::filesystem::path& path);

// An environment variable as UTF-8; nothing when it is unset.
std::optional<std::string> Environment(const char* name);
// The separator of path lists such as XDG_DATA_DIRS.
char PathListSeparator();

// The program's own file, empty when the system does not say.
std::string ExecutablePath();

// The command line as UTF-8 (Windows hands a program its arguments in the ANSI code page), and
// standard output and error switched to binary, so that text goes out byte for byte.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// CPUs this process may run on: under `taskset -c 0` one, however many the machine has.
unsigned UsableCores();

// The process runs with the superuser's rights (effective user 0); never on Windows.
bool RunsAsRoot();

// Exactly `bytes` of zeroed memory (the last page filled up), in huge pages from a huge page
// on where the system gives them: for a buffer whose size is known, where rounding up to a
// huge page would only waste. Throws std::bad_alloc.
char* MapPages(size_t bytes);
void UnmapPages(char* p, size_t bytes) noexcept;
// The pages are not read again: the system may take them back.
void DropPages(char* p, size_t bytes) noexcept;

// When a file was last changed, to the nanosecond where the file system keeps it.
struct FileTime {
    int64_t seconds = 0;  // since 1970 (UTC)
    int64_t nanoseconds = 0;
};

// What a path names, links followed or not. Missing sets errno.
struct Node {
    enum class Kind { Missing, Regular, Directory, Link, Other } kind = Kind::Missing;
    unsigned mode = 0;  // permission bits (POSIX)
    uint64_t size = 0;
    FileTime modified;
};
Node Inspect(const std::string& path, bool followLinks);

// A regular file open for reading. A FIFO or device in its place is refused, without blocking;
// a link at the path itself is refused when `followLinks` is false.
inline constexpr const char* kNotRegularFile = "not a regular file";

class InputFile {
  public:
    // On failure `error` says why: kNotRegularFile, or "cannot open the file (...)".
    static std::optional<InputFile> OpenRegular(const std::string& path, std::string& error,
                                                bool followLinks = true);
    // The open file's own record.
    Node info() const;
    // A name that opens this very file, whatever has taken its path since, where the system
    // has one (/proc); otherwise the path.
    std::string ownName(const std::string& path) const;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    // Bytes read, 0 at the end, -1 on an error; an interrupted call is repeated.
    long long read(char* dst, size_t n);

  private:
    explicit InputFile(intptr_t handle) : handle_(handle) {}
    intptr_t handle_ = -1;
};

// The last `byte` in the n bytes from p, or null.
const char* FindLast(const char* p, char byte, size_t n);
// The first `what` in the n bytes from p, or null.
const char* FindBytes(const char* p, size_t n, std::string_view what);

// The names in a folder (not "." or ".."), as the file system holds them: bytes on POSIX,
// where a name need not be UTF-8, UTF-8 on Windows. Empty when the folder cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);
// A link's text; empty when path is no link.
std::string ReadLink(const std::string& path);
// Whether the system lets this user follow the link at path, by the rule of Linux's
// fs.protected_symlinks: in a sticky folder that others may write to, only a link of this
// user or of the folder's owner is followed. False too when path is no link any more, so a
// link read before and swapped since is not followed either. Always true on Windows.
bool MayFollowLink(const std::string& path);
bool IsAbsolute(const std::string& path);

// Output files. The functions that fail set errno.
// A new file that must not exist yet (a link in its place is not followed).
std::FILE* CreateNewFile(const std::string& path, unsigned mode);
// An existing device or FIFO, written in place.
std::FILE* OpenInPlace(const std::string& path);
// Starts writing the range to the disk without waiting; a hint only.
void StartWriteback(std::FILE* file, size_t from, size_t bytes) noexcept;
// The system's handle of an open stream, for SyncData on another thread.
intptr_t HandleOf(std::FILE* file);
// Data on the disk.
void SyncData(intptr_t handle) noexcept;
// Data and the file's record on the disk, then the permissions (when given): false on an error.
bool SyncAndSetMode(std::FILE* file, std::optional<unsigned> mode);
// Gives the regular file at path (a link there is not followed) the permissions and the
// modification time; a hint, errors are not reported.
void SetModeAndTime(const std::string& path, unsigned mode, FileTime modified) noexcept;
// True when a new file may be made in the folder; false sets errno.
bool CanWriteIn(const std::string& folder);
// Puts `from` in the place of `to`, atomically where the file system can.
bool ReplaceFile(const std::string& from, const std::string& to);
// May run in a signal handler.
void RemoveFile(const char* path) noexcept;
// `cleanup` runs when the user interrupts the program (Ctrl+C, a termination request, a hang
// up), then the signal goes on as it would have. Set once; a signal that is ignored stays so.
void OnInterrupt(void (*cleanup)());

// A folder only this user can enter: made fresh in the temporary folder. Empty on an error,
// with `error` saying why.
std::string MakePrivateFolder(const std::string& prefix, std::string& error);
// A folder that is this user's own and closed to others (POSIX mode 0700), a directory itself.
bool IsPrivateDirectory(const std::string& path);
// A folder of this user that others cannot write into.
bool IsOwnDirectory(const std::string& path);
// Mode 0700; true when made or already there.
bool MakeDirectory(const std::string& path);

// A loadable module (a shared library) and a symbol of it; null with `error` set on failure.
void* OpenModule(const std::string& path, std::string& error);
void* ModuleSymbol(void* module, const char* name);

}  // namespace ts::os
