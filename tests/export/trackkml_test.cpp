#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "../support/maketable.h"
#include "../support/scopedenv.h"
#include "columnvalue.h"
#include "logloader.h"
#include "trackkmlwriter.h"

namespace fs = std::filesystem;
using namespace ts;
using ts::test::makeTable;
using ts::test::ScopedEnv;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Fixture(const std::string& name) { return std::string(TS_FIXTURES) + "/" + name; }

std::string KmlText(const LogTable& table, const std::string& logPath,
                    const TrackKmlOptions& options = {}) {
    std::string out;
    WriteTrackKml(table, logPath, options, [&out](std::string_view s) { out += s; });
    return out;
}

// The lines between <altitudeMode> and </gx:Track>, joined by "|".
std::string TrackBody(const std::string& kml) {
    const std::string open = "<altitudeMode>relativeToGround</altitudeMode>\r\n";
    const size_t from = kml.find(open) + open.size();
    std::string body = kml.substr(from, kml.find(" </gx:Track>") - from);
    std::string joined;
    for (size_t p = 0; p < body.size();) {
        const size_t e = body.find("\r\n", p);
        if (!joined.empty()) joined += "|";
        joined += body.substr(p, e - p);
        p = e + 2;
    }
    return joined;
}

}  // namespace

TEST(ColumnValue, FindsNamesWithoutCaseAndReadsFields) {
    // Two "Altimeter" columns differing in case: the last one wins. The spare column is no
    // column, even when it carries a name.
    LogTable t = makeTable({"time", "Lat", "Altimeter", "Compass", "ALTIMETER"},
                           {{"12:00", "47,12", "1,'L'", "123,5;80,25", "1234,'+'"},
                            {"12:01", "47,13", "2", "90", ""}});
    t.setCell(t.columnCount() - 1, 0, "spare");

    struct Case {
        const char* name;
        int row, field;
        const char* expected;
    } cases[] = {
        {"TIME", 1, 0, "12:00"},     {"lat", 2, 0, "47,13"},       {"altimeter", 1, 0, "1234,'+'"},
        {"altimeter", 1, 1, "1234"}, {"altimeter", 1, 2, "'+'"},   {"altimeter", 1, 999, "'+'"},
        {"compass", 1, 999, "25"},   {"compass", 2, 999, "90"},    {"compass", 1, 1, "123"},
        {"altimeter", 2, 1, ""},     {"spare", 1, 0, "not found"}, {"ele_raw", 1, 0, "not found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnValue(t, c.name, c.row, c.field), c.expected)
            << c.name << " row " << c.row << " field " << c.field;
}

// Byte-exact files: the sample flight, and a small log with the awkward cells (decimal times,
// compass cells with and without commas, unreadable heights, markup characters, raw heights).
TEST(TrackKml, GoldenFiles) {
    struct Case {
        std::string log;
        bool extrude, raw;
        std::string golden;
    } cases[] = {
        {std::string(TS_SAMPLES) + "/demo-flight.gpx", false, false, "demo-flight.kml"},
        {Fixture("kml-edge.gpx"), false, false, "kml-edge.kml"},
        {Fixture("kml-edge.gpx"), true, true, "kml-edge-extrude-raw.kml"},
    };
    const fs::path dir = fs::temp_directory_path() / "ts_kml_golden";
    fs::create_directories(dir);
    for (const Case& c : cases) {
        const LoadResult log = loadLog(c.log);
        ASSERT_EQ(log.status, LoadStatus::Ok) << log.error;
        TrackKmlOptions options;
        options.extrude = c.extrude;
        options.rawGpsAltitude = c.raw;
        const std::string out = (dir / c.golden).string();
        ASSERT_EQ(WriteTrackKml(log.table, c.log, options, out), "");
        EXPECT_TRUE(ReadFile(out) == ReadFile(Fixture(c.golden))) << c.golden;

        // Written while the log loads in small pieces, the rows not kept: the same bytes.
        options.rawGpsAltitude = false;
        TrackKmlFile file(out, AtomicFile::Target::FollowLinks, c.log, options, c.raw);
        LoadOptions streamed;
        streamed.chunkBytes = 2048;
        file.hookInto(streamed);
        const LoadResult read = loadLog(c.log, streamed);
        ASSERT_EQ(read.status, LoadStatus::Ok) << read.error;
        // The edge fixture gives up the stream: the file is then written anew from the table.
        if (c.golden == "demo-flight.kml") {
            EXPECT_TRUE(read.rowsHandedOn);
            EXPECT_GT(read.pieces, 1);
        }
        ASSERT_EQ(file.finish(read.table, read.rowsHandedOn, c.raw), "");
        EXPECT_TRUE(ReadFile(out) == ReadFile(Fixture(c.golden))) << c.golden << ", streamed";
    }
    fs::remove_all(dir);
}

TEST(TrackKml, MissingColumnsDropTheirLines) {
    const std::vector<std::string> row = {"48,5", "9,25", "12:00", "1000", "80;90"};
    struct Case {
        std::vector<std::string> header;
        const char* body;
    } cases[] = {
        {{"Lat", "Lon", "time", "Altimeter", "Compass"},
         " <when>12:00</when>| <gx:coord>9.25 48.5 50.00</gx:coord>| <gx:angles>90 0 "
         "0</gx:angles>"},
        {{"Lat", "Lon", "clock", "Altimeter", "Compass"},
         " <gx:coord>9.25 48.5 50.00</gx:coord>| <gx:angles>90 0 0</gx:angles>"},
        {{"y", "x", "time", "Altimeter", "heading"},
         " <when>12:00</when>| <gx:coord>not found not found 50.00</gx:coord>"},
        {{"Lat", "Lon", "time", "height", "Compass"}, ""},
    };
    for (const Case& c : cases) {
        const std::string kml = KmlText(makeTable(c.header, {row}), "f.gpx");
        EXPECT_EQ(TrackBody(kml), c.body) << c.header[2] << c.header[3];
        EXPECT_EQ(kml.find("<Snippet>") != std::string::npos, c.header[2] == "time");
    }
}

TEST(TrackKml, FileNameIsCharacterDataAndTheFolderIsDropped) {
    const std::string kml = KmlText(makeTable({"Lat"}, {}), "/logs/a&b <1>.gpx");
    EXPECT_NE(kml.find("\r\n <name>TrackScope: a&amp;b &lt;1&gt;.gpx</name>\r\n"),
              std::string::npos);
    EXPECT_EQ(kml.substr(kml.size() - 8), "</kml>\r\n");
}

TEST(TrackKml, WrittenWholeOrNotAtAll) {
    const LogTable table = makeTable({"Lat", "Lon", "Altimeter"}, {{"1", "2", "20"}});
    const fs::path dir = fs::temp_directory_path() / "ts_kml_write";
    fs::create_directories(dir);
    const std::string path = (dir / "track.kml").string();
    std::ofstream(path) << "old";
    EXPECT_EQ(WriteTrackKml(table, "f.gpx", {}, path), "");
    EXPECT_EQ(ReadFile(path), KmlText(table, "f.gpx"));

    const std::string missing = (dir / "no-such-folder" / "track.kml").string();
    const std::string error = WriteTrackKml(table, "f.gpx", {}, missing);
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(missing));
    fs::remove_all(dir);
}

// gx:angles holds "heading tilt roll": the heading is the last ";"-field of the compass cell
// as a decimal with a point, and a cell whose heading is no number gives no angles line.
TEST(TrackKml, HeadingsAreNumbersWithTiltAndRoll) {
    struct Case {
        const char* compass;
        const char* angles;  // "" for no line
    } cases[] = {
        {"90;84", "84 0 0"},
        {"123", "123 0 0"},
        {"80,25", "80.25 0 0"},
        {"123,5;80,25", "80.25 0 0"},
        {"-5", "-5 0 0"},
        {"90;", ""},
        {"abc", ""},
        {"90;1x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string kml = KmlText(
            makeTable({"Lat", "Lon", "Altimeter", "Compass"}, {{"1", "2", "20", c.compass}}), "f");
        const std::string line = std::string(" <gx:angles>") + c.angles + "</gx:angles>";
        if (*c.angles)
            EXPECT_NE(kml.find(line), std::string::npos) << c.compass << "\n" << TrackBody(kml);
        else
            EXPECT_EQ(kml.find("<gx:angles>"), std::string::npos) << c.compass;
    }
}

#ifndef _WIN32
// Log values and file names are outside input: whatever bytes they hold, the file parses as
// XML 1.0, and markup in them stays text.
TEST(TrackKml, HostileCellsAndNamesStillGiveWellFormedXml) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
    const std::vector<std::string> hostile = {
        "1\x01",        "\x1b[31m",
        "\xff\xfe",     "<NetworkLink><Link>http://x</Link></NetworkLink>",
        "\xed\xa0\x80", "\xef\xbf\xbe",
        "a\x00b",       "\xc3",
    };
    const fs::path dir = fs::temp_directory_path() / "ts_kml_hostile";
    fs::create_directories(dir);
    for (const std::string& h : hostile) {
        const LogTable table = makeTable({"time", "Lat", "Lon", "Altimeter", "Compass"},
                                         {{h, h, "8,5", "20", h}, {"t", "47", h, "20", "1"}});
        const std::string out = (dir / "t.kml").string();
        ASSERT_EQ(WriteTrackKml(table, "/logs/" + h + ".gpx", {}, out), "");
        EXPECT_EQ(std::system(("xmllint --noout " + out + " 2>/dev/null").c_str()), 0)
            << "not XML for a cell " << ::testing::PrintToString(h);
        EXPECT_EQ(ReadFile(out).find("<NetworkLink>"), std::string::npos);
    }
    fs::remove_all(dir);
}

namespace {

fs::perms Mode(const fs::path& p) { return fs::symlink_status(p).permissions() & fs::perms::mask; }

}  // namespace

// The Google Earth file is handed to another program, so it sits in a folder only this user
// can enter. Things another user can plant in a shared folder (a link to one of our files, a
// FIFO, a file of his, a runtime folder that is a link or open to all) are never used.
TEST(TrackKml, GoogleEarthFileIsInAPrivateFolder) {
    const fs::path root = fs::temp_directory_path() / "ts_kml_private";
    fs::remove_all(root);
    const fs::path shared = root / "tmp", victim = root / "victim.txt";
    fs::create_directories(shared);
    std::ofstream(victim) << "precious";
    const LogTable table = makeTable({"Lat", "Lon", "Altimeter"}, {{"1", "2", "20"}});
    const auto folder = [&](const char* name, fs::perms perms) {
        fs::create_directory(root / name);
        fs::permissions(root / name, perms);
        return (root / name).string();
    };

    struct Case {
        const char* what;
        std::function<std::string()> runtimeDir;  // "" for none
        bool usesRuntimeDir;
    } cases[] = {
        {"no runtime folder",
         [&] {
             fs::create_symlink(victim, shared / "~trackscopedata.kml");
             mkfifo((shared / "trackscope2").c_str(), 0666);
             return std::string();
         },
         false},
        {"a runtime folder of ours", [&] { return folder("run", fs::perms::owner_all); }, true},
        {"its folder is a link",
         [&] {
             const std::string run = folder("run2", fs::perms::owner_all);
             fs::create_directory(root / "theirs");
             fs::create_directory_symlink(root / "theirs", root / "run2" / "trackscope2");
             return run;
         },
         false},
        {"a runtime folder open to all", [&] { return folder("run3", fs::perms::all); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string runtime = c.runtimeDir();
        const ScopedEnv xdg("XDG_RUNTIME_DIR",
                            runtime.empty() ? std::nullopt : std::optional<std::string>(runtime));
        const ScopedEnv tmp("TMPDIR", shared.string());
        const TrackKmlPath kml = PrivateTrackKmlPath();
        ASSERT_EQ(kml.error, "");
        const fs::path file = kml.path, folder = file.parent_path();
        EXPECT_EQ(file.filename(), "~trackscopedata.kml");
        if (c.usesRuntimeDir)
            EXPECT_EQ(folder, fs::path(runtime) / "trackscope2");
        else
            EXPECT_EQ(folder.parent_path(), shared);
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
        EXPECT_EQ(Mode(folder), fs::perms::owner_all);
        ASSERT_EQ(WriteTrackKml(table, "f.gpx", {}, kml.path, AtomicFile::Target::ReplaceName), "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(ReadFile(kml.path), KmlText(table, "f.gpx"));
        EXPECT_EQ(ReadFile(victim.string()), "precious");
    }
    fs::remove_all(root);
}
#endif

#ifndef _WIN32
// In its own folder the file is made anew: a link or FIFO under its name is replaced, never
// followed or opened (a FIFO without a reader would block the export for good).
TEST(TrackKml, GoogleEarthFileReplacesTheNameNotWhatItPointsTo) {
    const fs::path dir = fs::temp_directory_path() / "ts_kml_replace";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path victim = dir / "victim.txt", file = dir / "~trackscopedata.kml";
    std::ofstream(victim) << "precious";
    const LogTable table = makeTable({"Lat", "Lon", "Altimeter"}, {{"1", "2", "20"}});
    const std::function<void()> plants[] = {
        [&] { fs::create_symlink(victim, file); },
        [&] { mkfifo(file.c_str(), 0600); },
        [&] { fs::create_symlink(dir / "dangling", file); },
        [&] { std::ofstream(file) << "old"; },
    };
    for (const auto& plant : plants) {
        fs::remove(file);
        plant();
        ASSERT_EQ(WriteTrackKml(table, "f.gpx", {}, file.string(), AtomicFile::Target::ReplaceName),
                  "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(ReadFile(file.string()), KmlText(table, "f.gpx"));
        EXPECT_EQ(ReadFile(victim.string()), "precious");
        EXPECT_FALSE(fs::exists(dir / "dangling"));
    }
    fs::remove_all(dir);
}
#endif
