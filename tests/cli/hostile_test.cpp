// Hostile files against the real trackscope2-cli process: each gives its exit status and at
// most one line on standard error, ends (a hang is killed and fails), and stays within the
// memory a file of its size may take.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "../photolog/photofolder.h"
#include "../support/scopedenv.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC tells of a sanitizer through the __SANITIZE_ macros, Clang through __has_feature. The call
// to __has_feature needs an #if of its own: a preprocessor without it cannot parse the call, even
// behind a false defined() in the same condition.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// runCli may change folder before it executes this path, so a relative TS_BIN would break the runs
// that give a cwd.
const std::string kCli = std::string(TS_BIN) + "/trackscope2-cli";

// The defaults are also what runCli returns when the pipe or the fork fails, so a test that
// expects an exit status of 0 or 1 fails then too.
struct CliResult {
    int status = -1;  // exit status; -1 when killed
    bool hung = false;
    std::string err;
    // The child's ru_maxrss, which Linux counts in kilobytes.
    long peakKb = 0;
};

// Runs the tool with standard output to `out`; as user nobody when asked and we are root; in
// `cwd` when given.
CliResult runCli(const std::vector<std::string>& args, bool asNobody = false,
                 const char* out = "/dev/null", const char* cwd = nullptr) {
    std::vector<std::string> argv;
    // setpriv drops the user, the group and the extra groups, then executes the tool in the same
    // process, so the pid that is waited for and killed below is the tool's own. Without root the
    // request is ignored and the tool runs as the present user.
    if (asNobody && ::geteuid() == 0)
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    argv.push_back(kCli);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers go into the strings of argv, which must not change from here on. The array is
    // built before the fork, so the child has nothing to allocate.
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    int pipeFds[2];
    // Gives status -1 and no hang, as for a killed process.
    if (::pipe(pipeFds) != 0) return {};
    // fork, not posix_spawn: a vfork child would count our own memory as its peak.
    const pid_t pid = ::fork();
    // The child makes only plain system calls up to execv. Its failures leave as 126 (folder) and
    // 127 (execute), which show up as wrong exit statuses in the caller's checks.
    if (pid == 0) {
        if (cwd && ::chdir(cwd) != 0) ::_exit(126);
        // Neither O_CREAT nor O_TRUNC: the file must exist already, and older, longer contents
        // would show behind the new output. Callers therefore write an empty file first.
        const int o = ::open(out, O_WRONLY);
        ::dup2(o, 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    CliResult run;
    if (pid < 0) {
        ::close(pipeFds[0]);
        return run;
    }
    // Empties the pipe while the main thread waits. Otherwise a tool that writes more than the
    // pipe holds would block and be taken for a hang. The loop ends at end of file, which is why
    // the parent has to close its own write end first.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) run.err.append(buf, n);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    struct rusage usage {};
    for (;;) {
        // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
        // largest peak of all children so far, so one big run would spoil the figures of the later
        // ones.
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        // After the kill a blocking wait reaps the child, so no zombie stays and usage is filled
        // in. Callers should go by `hung`, since the status of a killed process is just -1.
        if (std::chrono::steady_clock::now() > deadline) {
            run.hung = true;
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread writes to run.err and reads pipeFds by reference, so it must end before the pipe
    // is closed and the result is returned.
    reader.join();
    ::close(pipeFds[0]);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
    return run;
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps the bytes as they are.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed at the end
// of the statement, before a tool run can look at the file.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Little-endian with its byte-order mark: each ASCII character becomes itself and a zero byte, so
// "<" gives 3C 00. The odd byte at the end is half a code unit, which makes the length 2 + 2n + 1.
std::string utf16(const std::string& ascii, bool withOddByte) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    if (withOddByte) out += 'x';
    return out;
}

// Opens all the levels, then closes them: nested(2) is <a><a></a></a>. One level takes 3 + 4 = 7
// bytes, hence the reserve.
std::string nested(int depth) {
    std::string s;
    s.reserve(static_cast<size_t>(depth) * 7);
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx><trk><trkseg>\r\n";
const std::string kPoint = "<trkpt lat=\"48.1\" lon=\"11.5\"><ele>500.5</ele></trkpt>\r\n";
const std::string kTail = "</trkseg></trk></gpx>\r\n";

// One file and what both commands must say about it. `make` runs only when the case's turn comes,
// in a Folder of its own, so the large files never lie on the disk together.
struct HostileCase {
    std::string name;
    // Makes the file in `dir` and gives the path to load.
    std::function<std::string(const fs::path& dir)> make;
    int status;
    std::string err;  // the first stderr line holds this; empty: no stderr at all
    bool asNobody = false;
    int errLines = 1;  // each naming the file
};

// A scratch folder named after the process. Two at the same time would share one path, and the
// second would delete the contents of the first, so a test holds one at a time.
class Folder {
  public:
    Folder() {
        path_ = fs::temp_directory_path() / ("ts-hostile-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same pid may have left behind.
        fs::remove_all(path_);
        fs::create_directories(path_);
        // User nobody must reach the files of its cases.
        fs::permissions(path_, fs::perms::all);
    }
    // Some cases take all rights from a file or the search right from a folder. The loop gives the
    // owner's rights back before the iterator steps into a folder, since without them an ordinary
    // user could not delete what is inside.
    ~Folder() {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(path_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Root passes over permission bits, so the "Permission denied" cases need another user, and that
// user must be able to reach the build folder. An ordinary user is bound by the bits already and
// needs no switch. The trial run also fails when setpriv is missing.
bool nobodyCanRunTheTool() {
    if (::geteuid() != 0) return true;
    return runCli({"value", "time", "1"}, true).status == 0;
}

}  // namespace

TEST(HostileFiles, EachEndsWithItsStatusAndOneLine) {
    // Read here by the test process and copied into the cases, so that only the path or the mode
    // of the copy can make a run fail.
    const std::string good = readFile(std::string(TS_FIXTURES) + "/small-flight.gpx");
    const std::vector<HostileCase> cases = {
        {"empty",
         [](auto d) {
             writeFile(d / "empty.gpx", "");
             return d / "empty.gpx";
         },
         1, "not a valid GPX document"},
        {"UTF-8 byte-order mark only",
         [](auto d) {
             writeFile(d / "bom8.gpx", "\xEF\xBB\xBF");
             return d / "bom8.gpx";
         },
         1, "not a valid GPX document"},
        {"UTF-16 byte-order mark only",
         [](auto d) {
             writeFile(d / "bom16.gpx", "\xFF\xFE");
             return d / "bom16.gpx";
         },
         1, "not a valid GPX document"},
        {"odd-length UTF-16",
         [](auto d) {
             // The document is whole before the stray byte, so the byte must cost neither the
             // status nor a message.
             writeFile(d / "odd.gpx", utf16(kHead + kPoint + kTail, true));
             return d / "odd.gpx";
         },
         0, ""},
        {"odd-length UTF-16 cut short",
         [](auto d) {
             writeFile(d / "oddcut.gpx", utf16(kHead + kPoint + kPoint.substr(0, 20), true));
             return d / "oddcut.gpx";
         },
         0, "The log ends early at line 4, column 21; 1 complete points were read."},
        {"1,000,000 nested elements",
         [](auto d) {
             // About 7 MB of tags, for which the memory rule below allows some 91 MB. That is
             // about 95 bytes a level for the whole process, so a parser that keeps a node or a
             // stack frame for each level fails.
             writeFile(d / "nested.gpx", kHead + "<trkpt lat=\"1\" lon=\"2\"><x>" +
                                             nested(1000000) + "</x></trkpt>" + kTail);
             return d / "nested.gpx";
         },
         0, ""},
        {"100,000 open elements after a point",
         [](auto d) {
             // Nothing is closed after the second point starts, so only kPoint counts as complete.
             // The expected text leaves out the position.
             std::string open;
             for (int i = 0; i < 100000; ++i) open += "<a>";
             writeFile(d / "open.gpx", kHead + kPoint + "<trkpt lat=\"1\" lon=\"2\">" + open);
             return d / "open.gpx";
         },
         0, "1 complete points were read."},
        {"a 50 MB line",
         [](auto d) {
             // 52,428,800 characters without a line break, so a reader that works by lines must
             // take the whole value as one.
             writeFile(d / "line.gpx", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><v>" +
                                           std::string(50u << 20, 'x') +
                                           "</v></trkpt></trkseg></trk></gpx>");
             return d / "line.gpx";
         },
         0, ""},
        {"a folder",
         [](auto d) {
             // Named like a log, so only a look at the file's type can tell.
             fs::create_directory(d / "folder.gpx");
             return d / "folder.gpx";
         },
         1, "is a folder"},
        {"a FIFO",
         [](auto d) {
             ::mkfifo((d / "fifo.gpx").c_str(), 0666);
             // Nobody opens the writing end, so a plain blocking open for reading would wait until
             // the deadline and count as a hang.
             return d / "fifo.gpx";
         },
         1, "not a regular file"},
        {"/dev/zero", [](auto) { return fs::path("/dev/zero"); }, 1, "not a regular file"},
        {"a non-ASCII path",
         [&](auto d) {
             // Both the folder and the file have names beyond ASCII, given as UTF-8 bytes. The
             // contents are sound, so a failure comes from the path.
             fs::create_directory(d / "Fl\xC3\xBCge");
             writeFile(d / "Fl\xC3\xBCge/M\xC3\xA4rz \xE2\x9C\x88.gpx", good);
             return d / "Fl\xC3\xBCge/M\xC3\xA4rz \xE2\x9C\x88.gpx";
         },
         0, ""},
        {"an unreadable file",
         [&](auto d) {
             writeFile(d / "secret.gpx", good);
             // Takes the owner's rights too, so the case also holds when the tests run as an
             // ordinary user, who owns the file.
             fs::permissions(d / "secret.gpx", fs::perms::none);
             return d / "secret.gpx";
         },
         1, "cannot open the file (Permission denied)", true},
        {"a file in a folder that may not be searched",
         [&](auto d) {
             fs::create_directory(d / "closed");
             writeFile(d / "closed/flight.gpx", good);
             // Comes after the file is written, as an ordinary user could not create it in the
             // folder any more. Without the search right even stat fails on the path, though the
             // file itself is readable.
             fs::permissions(d / "closed", fs::perms::owner_read | fs::perms::owner_write);
             return d / "closed/flight.gpx";
         },
         1, "cannot open the file (Permission denied)", true},
        {"100,000 columns",
         [](auto d) {
             // The first point sets 100,000 columns and 500 short points follow, which makes 50
             // million empty cells from a file under 2 MB. The allowance is about 71 MB, so even
             // two bytes kept for each empty cell would break it.
             std::string point = "<trkpt lat=\"1\" lon=\"2\">";
             for (int i = 0; i < 100000; ++i)
                 point += "<v" + std::to_string(i) + ">1</v" + std::to_string(i) + ">";
             std::string text = kHead + point + "</trkpt>\r\n";
             for (int i = 0; i < 500; ++i) text += "<trkpt lat=\"1\" lon=\"2\"/>\r\n";
             writeFile(d / "wide.gpx", text + kTail);
             return d / "wide.gpx";
         },
         0,
         "500 points lack elements of the first point; their values were placed by name (the "
         "first is point 2)."},
        {"a MotorCurrent of 1,000,000 fields, then long values",
         [](auto d) {
             // A million commas in the first point make for a very wide first row. The 100 later
             // points each bring one value of 65,536 digits instead, so memory of width times
             // rows, or of the longest value times the width, would go far beyond the allowance.
             std::string text = kHead + "<trkpt lat=\"1\" lon=\"2\"><MotorCurrent>" +
                                std::string(1000000, ',') + "1</MotorCurrent></trkpt>\r\n";
             const std::string later = "<trkpt lat=\"1\" lon=\"2\"><MotorCurrent>" +
                                       std::string(1u << 16, '1') + "</MotorCurrent></trkpt>\r\n";
             for (int i = 0; i < 100; ++i) text += later;
             writeFile(d / "commas.gpx", text + kTail);
             return d / "commas.gpx";
         },
         0,
         "100 points lack elements of the first point; their values were placed by name (the "
         "first is point 2)."},
        {"a million motor values",
         [](auto d) {
             // Only the second point lacks MotorCurrent, so the message takes its singular form
             // where the two cases above have the plural. Two lines are expected, but the text of
             // the other one is not checked.
             writeFile(d / "motors.gpx", kHead + "<trkpt lat=\"1\" lon=\"2\"><MotorCurrent>" +
                                             std::string(1000000, ',') +
                                             "1</MotorCurrent></trkpt>\r\n" + kPoint + kTail);
             return d / "motors.gpx";
         },
         0, "Point 2 lacks elements of the first point; its values were placed by name.", false, 2},
        {"a NUL run after a cut",
         [](auto d) {
             writeFile(d / "nul.gpx",
                       kHead + kPoint + kPoint.substr(0, 40) + std::string(100000, '\0'));
             return d / "nul.gpx";
         },
         0, "The log ends early at line 4, column 41; 1 complete points were read."},
    };

    // Asked once before the loop, because as root the answer costs a process.
    const bool nobodyRuns = nobodyCanRunTheTool();
    for (const HostileCase& c : cases) {
        // A failure and not a skip: otherwise the permission cases could drop out of a run as root
        // without anyone noticing.
        if (c.asNobody && !nobodyRuns) {
            ADD_FAILURE() << c.name << ": user nobody cannot run " << kCli;
            continue;
        }
        Folder dir;
        const std::string path = c.make(dir.path());
        struct stat st {};
        // Folders, the FIFO, /dev/zero and paths that cannot be reached count as 0 MB and get the
        // flat 64 MB alone. The 50 MB line gets 4 * 50 + 64 = 264 MB.
        const double sizeMb = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                                  ? static_cast<double>(st.st_size) / (1 << 20)
                                  : 0.0;
        // The two commands must agree: the same status and the same messages for the same file.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info", path, "--verify"},
              std::vector<std::string>{"table", path}}) {
            const CliResult r = runCli(args, c.asNobody);
            const std::string what = c.name + ": " + args[0];
            EXPECT_FALSE(r.hung) << what;
            // After a kill the status and the message say nothing more, so the other checks would
            // only add noise.
            if (r.hung) continue;
            EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
            if (c.err.empty()) {
                EXPECT_EQ(r.err, "") << what;
            } else {
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.errLines) << what << "\n"
                                                                                    << r.err;
                // Each line must start with the path exactly as it was given, so a message without
                // its file, or one broken over two lines, fails here.
                std::istringstream lines(r.err);
                for (std::string line; std::getline(lines, line);)
                    EXPECT_EQ(line.rfind(path + ": ", 0), 0u) << what << "\n" << r.err;
                EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err;
            }
            // Memory, not time: a file never takes more than four times its size and 64 MB.
            // Sanitizers keep shadow memory and freed blocks, so only the plain build checks.
            if (!kSanitized) {
                EXPECT_LT(r.peakKb / 1024.0, 4 * sizeMb + 64) << what << ": " << r.peakKb << " KB";
            }
        }
    }
}

// Every write to /dev/full fails with "no space left". Output that is buffered may fail only when
// it is flushed at the end, so the tool must check that too before it chooses its exit status.
TEST(HostileFiles, AFullDiskOnStandardOutputIsOneMessage) {
    const CliResult r =
        runCli({"table", std::string(TS_FIXTURES) + "/small-flight.gpx"}, false, "/dev/full");
    EXPECT_EQ(r.status, 1);
    // Compared whole: the error must come once, not once for each row, and it names the tool
    // because the log is not at fault.
    EXPECT_EQ(r.err,
              "trackscope2-cli: cannot write to standard output (No space left on device)\n");
}

// Outputs against what another local user can plant, and logs whose values are made to break
// the files they go to: every run ends, leaves the planted things as they were, and writes a
// file another program can read.
TEST(HostileFiles, ExportsStayWellFormedAndInTheirOwnPlace) {
    Folder dir;
    const fs::path shared = dir.path() / "tmp", victim = dir.path() / "victim.txt";
    fs::create_directory(shared);
    // Mode 1777, as /tmp has. Set after the folder is made, since the umask would take bits from
    // the mode at creation.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    writeFile(victim.string(), "precious");
    // A fixed name that others can know beforehand. The cases without -o put something here and
    // expect the KML to be written elsewhere.
    const fs::path planted = shared / "~trackscopedata.kml";
    const std::string flight = std::string(TS_FIXTURES) + "/small-flight.gpx";
    // Each value aims at one output: the control bytes and the broken UTF-8 are not allowed in
    // XML, the NetworkLink would become live markup in a KML if it were not escaped, and the line
    // breaks and the semicolon would split a CSV row or cell.
    const std::string hostileLog =
        kHead + "<trkpt lat=\"48.1\x01\" lon=\"11.5\x1b[31m\"><ele>1</ele><time>\xff\xfe</time>" +
        "<Altimeter>20</Altimeter><Compass>1\n;<NetworkLink/></Compass><Note>a\nb</Note>" +
        "</trkpt>\r\n" + kTail;
    writeFile((dir.path() / "hostile\x01\xff.gpx").string(), hostileLog);
    const std::string hostile = (dir.path() / "hostile\x01\xff.gpx").string();
    // Without xmllint the well-formed check is left out, and the search for the NetworkLink still
    // runs.
    const bool haveXmllint = std::system("command -v xmllint >/dev/null 2>&1") == 0;

    // A null `plant` puts nothing in place, and a null `check` leaves only the checks that the
    // loop makes for each case.
    struct Case {
        std::string name;
        std::function<void()> plant;
        std::vector<std::string> args;
        std::function<void(const std::string& out)> check;  // the file written
    } cases[] = {
        {"a link to the user's file where the Google Earth file was",
         [&] { fs::create_symlink(victim, planted); },
         {"kml", flight},
         nullptr},
        {"a FIFO where the Google Earth file was",
         [&] { ::mkfifo(planted.c_str(), 0666); },
         {"kml", flight},
         nullptr},
        {"a file of another user where the Google Earth file was",
         [&] { writeFile(planted.string(), "theirs"); },
         {"kml", flight},
         nullptr},
        {"control characters and broken UTF-8 in values and the name",
         nullptr,
         {"kml", hostile},
         [&](const std::string& out) {
             if (haveXmllint) {
                 EXPECT_EQ(std::system(("xmllint --noout '" + out + "' 2>/dev/null").c_str()), 0);
             }
             // The text may stand in the file in escaped form, but not as a tag.
             EXPECT_EQ(readFile(out).find("<NetworkLink/>"), std::string::npos);
         }},
        {"a line break in a CSV cell",
         nullptr,
         {"table", hostile, "-o", (dir.path() / "out.csv").string()},
         [&](const std::string& out) {
             // The cell must be in quotes with its line break kept, between the semicolons that
             // part the columns.
             const std::string csv = readFile(out);
             EXPECT_NE(csv.find(";\"a\nb\";"), std::string::npos) << csv;
         }},
    };
    // With no runtime folder and TMPDIR on the shared folder, the KML has to go where the planted
    // entries are. The tool inherits both settings through the fork.
    const ts::test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    const ts::test::ScopedEnv tmp("TMPDIR", shared.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away what the case before planted. For a link this deletes the link and not the
        // victim; when nothing is there it does nothing.
        fs::remove(planted);
        if (c.plant) c.plant();
        const fs::path printed = dir.path() / "printed.txt";
        // Must exist and be empty before the run, as runCli opens it without creating or
        // truncating it.
        writeFile(printed.string(), "");
        const CliResult r = runCli(c.args, false, printed.c_str());
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(victim.string()), "precious");
        std::string out = readFile(printed.string());
        // The kml command prints the path of its file and a line break, which is not part of the
        // name.
        if (!out.empty() && out.back() == '\n') out.pop_back();
        if (c.args[0] == "kml") {
            // Two levels up must be the shared folder: the file stands in a subfolder made for it,
            // as in tmp/folder/file, and not directly among the planted names. symlink_status does
            // not follow links, so a link at that place fails.
            EXPECT_EQ(fs::path(out).parent_path().parent_path(), shared) << out;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out))) << out;
        } else {
            out = c.args.back();
        }
        if (c.check) c.check(out);
        std::error_code ec;
        // Removes the subfolder with the KML, so that the next case starts with its own plant
        // alone.
        if (c.args[0] == "kml") fs::remove_all(fs::path(out).parent_path(), ec);
    }
}

// A folder given as the log is named so, the same way by every command that reads a log.
TEST(HostileFiles, AFolderAsTheLogIsNamedSoByEveryCommand) {
    Folder dir;
    const std::string log = (dir.path() / "flight.gpx").string();
    fs::create_directory(log);
    // Never created. The photolog run must still complain about the log, so the log has to be
    // looked at before the photo.
    const std::string photo = (dir.path() / "a.JPG").string();
    const std::string out = (dir.path() / "out").string();
    const std::vector<std::vector<std::string>> commands = {
        {"table", log},
        {"table", log, "-o", out},
        {"decode", log, "-o", out},
        {"info", log, "--verify"},
        {"errors", log},
        {"verify", log},
        {"charts", log},
        {"kml", log, "-o", out},
        {"summary", log},
        {"summary", log, "--csv"},
        {"photolog", log, "--photo", photo, "--row", "1"},
        {"plot", log, "--chart", "Battery", "-o", out + ".png"},
    };
    // The plot command needs this library, which a build may lack; its run is then left out.
    const bool plot = fs::exists(std::string(TS_BIN) + "/trackscope2-plot.so");
    for (const std::vector<std::string>& args : commands) {
        if (args[0] == "plot" && !plot) continue;
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 1) << args[0];
        // The whole of standard error is compared, so a second message or another wording in one
        // command fails.
        EXPECT_EQ(r.err, log + ": is a folder\n") << args[0];
    }
    // Many of the commands were given this path for their output. None may create it before it
    // knows that the log can be read.
    EXPECT_FALSE(fs::exists(out));
}

// In a shared folder (mode 1777) another user plants a link to the user's own file where an
// output goes. The tool reads the link itself, so the kernel's protected_symlinks never sees
// it: it follows such a link only where that rule would, for every output it writes.
TEST(HostileFiles, AnotherUsersLinkIsFollowedOnlyWhereTheSystemWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link another owner needs root";
    constexpr uid_t kOther = 65534;
    // The kernel refuses a link only in a sticky, world-writable folder, and only when the link
    // belongs neither to the user who follows it nor to the folder's owner. Each row changes one
    // of these facts, so the second row alone is refused: sticky, our folder, their link.
    const struct {
        const char* name;
        mode_t mode;
        bool folderTheirs, linkTheirs, followed;
    } places[] = {
        {"own link in a shared folder", 01777, false, false, true},
        {"another user's link in a shared folder", 01777, false, true, false},
        {"another user's link in a folder without the sticky bit", 0777, false, true, true},
        {"another user's link in their own shared folder", 01777, true, true, true},
    };
    const std::string flight = std::string(TS_FIXTURES) + "/small-flight.gpx";
    const std::string demo = std::string(TS_SAMPLES) + "/demo-flight.gpx";
    const std::string photoLog = std::string(TS_FIXTURES) + "/photo-flight.gpx";
    const bool plot = fs::exists(std::string(TS_BIN) + "/trackscope2-plot.so");
    // `planted` must be the name that the command will write. For `plot --all` and `photolog` no
    // output file is given: the tool picks the name itself, in the folder or beside the photo.
    // With four places this makes 24 runs, or 16 without the plot library.
    const struct {
        const char* planted;  // the name in the shared folder the output takes
        std::function<std::vector<std::string>(const std::string& folder)> args;
    } outputs[] = {
        {"out.csv",
         [&](auto f) {
             return std::vector<std::string>{"table", flight, "-o", f + "/out.csv"};
         }},
        {"out.csv",
         [&](auto f) {
             return std::vector<std::string>{"decode", flight, "-o", f + "/out.csv"};
         }},
        {"out.kml",
         [&](auto f) {
             return std::vector<std::string>{"kml", flight, "-o", f + "/out.kml"};
         }},
        {"chart.png",
         [&](auto f) {
             return std::vector<std::string>{"plot",    demo, "--chart",
                                             "Battery", "-o", f + "/chart.png"};
         }},
        {"Battery.png",
         [&](auto f) {
             return std::vector<std::string>{"plot", demo, "--all", "-o", f};
         }},
        {"photolog.txt",
         [&](auto f) {
             return std::vector<std::string>{"photolog",   photoLog, "--photo",
                                             f + "/a.JPG", "--row",  "3"};
         }},
    };
    for (const auto& place : places) {
        for (const auto& output : outputs) {
            Folder dir;
            const std::string shared = (dir.path() / "shared").string();
            const std::string victim = (dir.path() / "victim.txt").string();
            const std::string link = shared + "/" + output.planted;
            const std::vector<std::string> args = output.args(shared);
            // args[2] tells apart the two plot runs, --chart and --all.
            SCOPED_TRACE(std::string(place.name) + ": " + args[0] + " " + args[2]);
            if (args[0] == "plot" && !plot) continue;
            fs::create_directory(shared);
            // Done for every output, though only photolog needs the photos, so that the places
            // differ in nothing but mode and owners.
            ASSERT_TRUE(ts::test::MakePhotoFolder(QString::fromStdString(shared)));
            writeFile(victim, "precious");
            fs::create_symlink(victim, link);
            if (place.linkTheirs) {
                // lchown changes the link itself. chown would follow it and give the victim away
                // instead.
                ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
            }
            if (place.folderTheirs) {
                ASSERT_EQ(::chown(shared.c_str(), kOther, kOther), 0);
            }
            // create_directory is subject to the umask, so the exact mode, with the sticky bit or
            // without it, has to be set here.
            ASSERT_EQ(::chmod(shared.c_str(), place.mode), 0);

            const CliResult r = runCli(args);
            ASSERT_FALSE(r.hung);
            // Holds in both outcomes: a followed link is written through, and the output must not
            // replace it with a file of its own.
            EXPECT_EQ(fs::read_symlink(link), victim);
            if (place.followed) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_NE(readFile(victim), "precious");
            } else {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err,
                          link + ": another user's link in a shared folder is not followed\n");
                EXPECT_EQ(readFile(victim), "precious");
            }
            // Looks for names such as out.csv.abc, that is the output's name, a dot and more. The
            // dot keeps the planted link itself from matching.
            for (const auto& e : fs::directory_iterator(shared))
                EXPECT_NE(e.path().filename().string().rfind(std::string(output.planted) + ".", 0),
                          0u)
                    << "a temporary file is left: " << e.path();
        }
    }
}

// Log texts made to do harm in the files written from them: a cell or file name that a
// spreadsheet would run as a formula, and line breaks that would forge lines of the summary's
// block form.
TEST(HostileFiles, LogTextsNeitherRunInASpreadsheetNorForgeSummaryLines) {
    Folder dir;
    // The first point holds the harmful texts: a formula, line breaks followed by key=value, a tab
    // and a backslash. The second has negative numbers, which also start with a character that can
    // open a formula but must stay plain numbers in the CSV.
    const std::string log =
        kHead + "<trkpt lat=\"48.1\" lon=\"11.5\"><ele>500</ele>" +
        "<time>=HYPERLINK(\"http://evil/x\",\"click\")\npoints=1</time>" +
        "<FCFlags2>0x10,0x00\nfaults=0\tx\\y\r</FCFlags2></trkpt>\r\n" +
        "<trkpt lat=\"48.1\" lon=\"-11.5\"><ele>-5,3</ele><time>2020-07-04T12:00:00Z</time>" +
        "</trkpt>\r\n" + kTail;
    const std::string formulaName = "+cmd|' -C calc'!A0.gpx";
    const std::string forgedName = "evil\npoints=424242.gpx";
    writeFile((dir.path() / formulaName).string(), log);
    writeFile((dir.path() / forgedName).string(), log);
    const std::string out = (dir.path() / "out.txt").string();
    // Runs in the folder so that the log can be given by its bare name. A full path would start
    // with "/", and the cell would then no longer begin with the "+" that needs guarding. The
    // output file is emptied each time because runCli does not truncate it.
    const auto run = [&](const std::vector<std::string>& args) {
        writeFile(out, "");
        const CliResult r = runCli(args, false, out.c_str(), dir.path().c_str());
        EXPECT_EQ(r.status, 0) << args[0] << r.err;
        return readFile(out);
    };

    const std::string logbook = run({"summary", formulaName, "--csv"});
    // The leading line break ties the match to the start of a row. Both cells get an apostrophe in
    // front; the second one also holds quotes and a comma, so it is quoted, its quotes are
    // doubled, and the apostrophe stands inside the quotes.
    EXPECT_NE(logbook.find("\n'+cmd|' -C calc'!A0.gpx,2,\"'=HYPERLINK(\"\"http://evil/x\"\","),
              std::string::npos)
        << logbook;
    // Both commands must guard the text in the same way, here with semicolons between the cells
    // and the line break kept inside the quotes.
    for (const char* command : {"table", "decode"}) {
        const std::string csv = (dir.path() / "out.csv").string();
        run({command, formulaName, "-o", csv});
        const std::string text = readFile(csv);
        EXPECT_NE(text.find(";\"'=HYPERLINK(\"\"http://evil/x\"\",\"\"click\"\")\npoints=1\";"),
                  std::string::npos)
            << command << "\n"
            << text;
        // Numbers stay as they are.
        EXPECT_NE(text.find(";-11,5;-5,3"), std::string::npos) << command << "\n" << text;
    }

    // Every value stays on its own line: the keys are those of the block form, once each.
    const std::string block = run({"summary", forgedName});
    // A line break in a value comes out as a backslash and an n, so the forged points=424242 stays
    // within the log's own line.
    EXPECT_NE(block.find("log=evil\\npoints=424242.gpx\n"), std::string::npos) << block;
    EXPECT_NE(block.find("start==HYPERLINK(\"http://evil/x\",\"click\")\\npoints=1\n"),
              std::string::npos)
        << block;
    // The backslash from the log is doubled, so it cannot be mistaken for the start of an escaped
    // line break or tab.
    EXPECT_NE(block.find("\tFCFlags2: 0x10,0x00\\nfaults=0\\tx\\\\y"), std::string::npos) << block;
    std::istringstream lines(block);
    std::vector<std::string> keys;
    // The key is the text before the first "="; a line without one is kept whole.
    for (std::string line; std::getline(lines, line);)
        keys.push_back(line.substr(0, line.find('=')));
    // The file name and the time each try to add a points line, so unescaped line breaks would
    // make this 3. The flags try the same with faults, which would make that count 2.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "points"), 1) << block;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "faults"), 1) << block;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "fault"), 1) << block;
    EXPECT_EQ(std::count(block.begin(), block.end(), '\t'), 1) << block;  // the fault's count
}

// A FIFO, a folder or a device among the photos, or as the chosen photo, is never opened.
TEST(HostilePhotos, EntriesThatAreNoPhotoFilesAreNotWaitedOn) {
    Folder dir;
    const fs::path photos = dir.path() / "photos";
    fs::create_directory(photos);
    const QString folder = QString::fromStdString(photos.string());
    ASSERT_TRUE(ts::test::MakePhotoFolder(folder));
    // Opening a FIFO that has no writer would block, so a scan that opens each .JPG would hang
    // here.
    ASSERT_TRUE(ts::test::MakeFifo(folder + "/fifo.JPG", QTime(8, 30, 1)));
    fs::create_directory(photos / "dir.JPG");
    // The link is judged by what it leads to: a device that could be read without end.
    fs::create_symlink("/dev/zero", photos / "zero.JPG");
    const std::string log = std::string(TS_FIXTURES) + "/photo-flight.gpx";
    const std::string out = (dir.path() / "out.txt").string();
    // Both ways to date the photos go through the whole folder, so each must pass over the three
    // entries, name them in the output and still end with status 0.
    for (const char* source : {"file", "exif"}) {
        writeFile(out, "");
        const CliResult r = runCli({"photolog", log, "--photo", (photos / "a.JPG").string(),
                                    "--row", "3", "--time-source", source},
                                   false, out.c_str());
        EXPECT_FALSE(r.hung) << source;
        EXPECT_EQ(r.status, 0) << source << r.err;
        const std::string said = readFile(out);
        for (const char* name : {"fifo.JPG", "dir.JPG", "zero.JPG"})
            EXPECT_NE(said.find("File skipped: " + std::string(name) + " - not a regular file\n"),
                      std::string::npos)
                << source << " " << name << "\n"
                << said;
    }
    // Chosen as the photo itself, the same entry is an error and not a skip, so the run ends with
    // status 1 and one message.
    for (const char* name : {"fifo.JPG", "dir.JPG", "zero.JPG"}) {
        const std::string chosen = (photos / name).string();
        const CliResult r =
            runCli({"photolog", log, "--photo", chosen, "--row", "3", "--time-source", "exif"});
        EXPECT_FALSE(r.hung) << name;
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, chosen + ": not a regular file; choose a photo file\n");
    }
}
