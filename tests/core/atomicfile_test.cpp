#include "atomicfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace ts;

namespace {

class Folder {
  public:
    Folder() {
        path_ = fs::temp_directory_path() / ("ts-atomic-" + std::to_string(std::random_device{}()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return os::Utf8Of(path_) + "/" + name; }
    // Every name in the folder, so a left-over temporary file shows.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_))
            out.push_back(os::Utf8Of(e.path().filename()));
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    fs::path path_;
};

std::string readFile(const std::string& path) {
    std::ifstream in(os::PathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string write(const std::string& path, const std::string& text) {
    return WriteFileAtomically(path, [&](AtomicFile& f) { f.write(text); });
}

#ifndef _WIN32
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}
#endif

}  // namespace

// A name in any script, in a folder deeper than the old 260-character limit of Windows.
TEST(AtomicFile, WritesAndReplacesUnicodeNamesInLongPaths) {
    Folder dir;
    std::string folder = dir / "";
    while (folder.size() < 300) {
        folder += "Überflug-飞行-" + std::string(60, 'x') + "/";
        ASSERT_TRUE(os::MakeDirectory(folder)) << folder;
    }
    const std::string out = folder + "Protokoll ✈ Ölstand.csv";
    ASSERT_EQ(write(out, "first"), "");
    ASSERT_EQ(write(out, "second, longer"), "");
    EXPECT_EQ(readFile(out), "second, longer");
    EXPECT_EQ(os::Inspect(out, true).size, 14u);
    EXPECT_EQ(os::Inspect(folder, true).kind, os::Node::Kind::Directory);
}

#ifndef _WIN32

TEST(AtomicFile, ReplacesWholeAndKeepsPermissions) {
    Folder dir;
    const std::string out = dir / "out.csv";
    ASSERT_EQ(write(out, "first"), "");
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(modeOf(out), 0666 & ~mask);  // a new file: what the umask gives

    ::chmod(out.c_str(), 0600);
    ASSERT_EQ(write(out, "second"), "");
    EXPECT_EQ(readFile(out), "second");
    EXPECT_EQ(modeOf(out), 0600u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.csv"});
}

TEST(AtomicFile, WritesThroughASymbolicLink) {
    Folder dir;
    fs::create_directory(dir / "real");
    ASSERT_EQ(write(dir / "real/target.csv", "old"), "");
    fs::create_symlink("real/target.csv", dir / "link.csv");
    fs::create_symlink("link.csv", dir / "chain.csv");
    fs::create_symlink("real/new.csv", dir / "dangling.csv");

    ASSERT_EQ(write(dir / "chain.csv", "new"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(dir / "chain.csv"));
    EXPECT_EQ(readFile(dir / "real/target.csv"), "new");
    // A link to a file that is not there yet creates that file.
    ASSERT_EQ(write(dir / "dangling.csv", "made"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
    EXPECT_EQ(readFile(dir / "real/new.csv"), "made");

    fs::create_symlink("loop2.csv", dir / "loop1.csv");
    fs::create_symlink("loop1.csv", dir / "loop2.csv");
    EXPECT_NE(write(dir / "loop1.csv", "x").find("loop1.csv: cannot create the file"),
              std::string::npos);
}

// We read the links ourselves, so the kernel's protected_symlinks never judges them: the
// writer follows another user's link only where that rule would. Giving a link another owner
// needs root.
TEST(AtomicFile, FollowsAnotherUsersLinkOnlyWhereTheSystemWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
    const uid_t me = ::geteuid(), other = 65534;
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"own link in a shared folder", 01777, me, me, true},
        {"another user's link in a shared folder", 01777, me, other, false},
        {"another user's link in a folder without the sticky bit", 0777, me, other, true},
        {"another user's link in a sticky folder others may not write to", 01775, me, other, true},
        {"a link of the shared folder's owner", 01777, other, other, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir;
        const std::string shared = dir / "shared", victim = dir / "victim.txt";
        const std::string link = shared + "/out.csv";
        ASSERT_TRUE(os::MakeDirectory(shared));
        ASSERT_EQ(write(victim, "precious"), "");
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const std::string error = write(link, "output");
        EXPECT_EQ(error, c.followed ? std::string()
                                    : link +
                                          ": another user's link in a shared folder is not "
                                          "followed");
        EXPECT_EQ(readFile(victim), c.followed ? "output" : "precious");
        EXPECT_EQ(fs::read_symlink(link), victim);
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    }

    // Every hop of a chain is judged: the user's own link to another user's.
    Folder dir;
    const std::string shared = dir / "shared", victim = dir / "victim.txt";
    ASSERT_TRUE(os::MakeDirectory(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(write(victim, "precious"), "");
    fs::create_symlink(victim, shared + "/theirs.csv");
    ASSERT_EQ(::lchown((shared + "/theirs.csv").c_str(), other, static_cast<gid_t>(-1)), 0);
    fs::create_symlink("theirs.csv", shared + "/mine.csv");
    EXPECT_EQ(write(shared + "/mine.csv", "output"),
              shared + "/mine.csv: another user's link in a shared folder is not followed (" +
                  shared + "/theirs.csv)");
    EXPECT_EQ(readFile(victim), "precious");
}

TEST(AtomicFile, WritesAFifoDirectly) {
    Folder dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readFile(fifo); });
    EXPECT_EQ(write(fifo, "through the pipe"), "");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pipe"});
}

#endif

TEST(AtomicFile, FailuresNameTheFileAndLeaveNothing) {
    Folder dir;
    EXPECT_NE(write(dir / "no/such/folder.csv", "x").find("folder.csv: cannot create the file"),
              std::string::npos);
    fs::create_directory(dir / "sub");
    EXPECT_NE(write(dir / "sub", "x").find("sub: cannot create the file (Is a directory)"),
              std::string::npos);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"sub"});
}

// Ctrl+C or SIGTERM while the file is written: the temporary file goes with the process.
#ifndef _WIN32
TEST(AtomicFile, AnInterruptRemovesTheTemporaryFile) {
    Folder dir;
    for (int sig : {SIGINT, SIGTERM}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile f(dir / "out.csv");
            if (!f.open()) ::_exit(3);
            f.write("partial");
            ::raise(sig);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(dir.names().empty()) << dir.names().front();
    }
}
#endif
