#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "columnvalue.h"
#include "logloader.h"
#include "trackkmlwriter.h"

namespace fs = std::filesystem;
using namespace ts;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Fixture(const std::string& name) { return std::string(TS_FIXTURES) + "/" + name; }

// A table from a header and rows of cells (column 0 and the spare column added).
LogTable MakeTable(const std::vector<std::string>& header,
                   const std::vector<std::vector<std::string>>& rows) {
    LogTable t;
    t.setColumnCount(std::max<int>(LogTable::kMinColumns, static_cast<int>(header.size()) + 2));
    t.setRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t c = 0; c < header.size(); ++c) t.setCell(static_cast<int>(c) + 1, 0, header[c]);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            t.setCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    return t;
}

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
    LogTable t = MakeTable({"time", "Lat", "Altimeter", "Compass", "ALTIMETER"},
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
         " <when>12:00</when>| <gx:coord>9.25,48.5,50.00</gx:coord>| <gx:angles>80;90</gx:angles>"},
        {{"Lat", "Lon", "clock", "Altimeter", "Compass"},
         " <gx:coord>9.25,48.5,50.00</gx:coord>| <gx:angles>80;90</gx:angles>"},
        {{"y", "x", "time", "Altimeter", "heading"},
         " <when>12:00</when>| <gx:coord>not found,not found,50.00</gx:coord>"},
        {{"Lat", "Lon", "time", "height", "Compass"}, ""},
    };
    for (const Case& c : cases) {
        const std::string kml = KmlText(MakeTable(c.header, {row}), "f.gpx");
        EXPECT_EQ(TrackBody(kml), c.body) << c.header[2] << c.header[3];
        EXPECT_EQ(kml.find("<Snippet>") != std::string::npos, c.header[2] == "time");
    }
}

TEST(TrackKml, FileNameIsCharacterDataAndTheFolderIsDropped) {
    const std::string kml = KmlText(MakeTable({"Lat"}, {}), "/logs/a&b <1>.gpx");
    EXPECT_NE(kml.find("\r\n <name>TrackScope: a&amp;b &lt;1&gt;.gpx</name>\r\n"),
              std::string::npos);
    EXPECT_EQ(kml.substr(kml.size() - 8), "</kml>\r\n");
}

TEST(TrackKml, WrittenWholeOrNotAtAll) {
    const LogTable table = MakeTable({"Lat", "Lon", "Altimeter"}, {{"1", "2", "20"}});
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

TEST(TrackKml, PathIsInTheTemporaryFolder) {
    const char* old = getenv("TMPDIR");
    const std::string saved = old ? old : "";
    const fs::path dir = fs::temp_directory_path() / "ts_kml_tmp";
    fs::create_directories(dir);
    setenv("TMPDIR", dir.c_str(), 1);
    EXPECT_EQ(TrackKmlPath(), (dir / "~trackscopedata.kml").string());
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    fs::remove_all(dir);
}
