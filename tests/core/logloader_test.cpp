#include "logloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ts;

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

std::string gpx(const std::string& points, const std::string& metadata = "") {
    return kDecl + "<gpx>" + metadata + "<trk><trkseg>" + points + "</trkseg></trk></gpx>";
}

LoadResult load(const std::string& text, size_t chunk = 4u << 20) {
    LoadOptions o;
    o.chunkBytes = chunk;
    return loadLogFromText(text, "test.gpx", o);
}

std::vector<std::string> row(const LogTable& t, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < t.columnCount(); ++c) out.emplace_back(t.cell(c, r));
    return out;
}

using Row = std::vector<std::string>;

}  // namespace

TEST(GpxReader, PointBecomesRowWithDecimalComma) {
    const LoadResult r =
        load(gpx("<trkpt lat=\"48.5\" "
                 "lon=\"9.25\"><ele>312.4</ele><time>2015-06-01T10:00:00Z</time></trkpt>"));
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(r.table.rowCount(), 2);
    EXPECT_EQ(r.table.columnCount(), 10);
    EXPECT_EQ(row(r.table, 0), (Row{"", "Lat", "Lon", "ele", "time", "", "", "", "", ""}));
    EXPECT_EQ(row(r.table, 1),
              (Row{"1", "48,5", "9,25", "312,4", "2015-06-01T10:00:00Z", "", "", "", "", ""}));
    EXPECT_EQ(r.table.fixedRows(), 0);  // one point: the header row stays movable
}

TEST(GpxReader, AttributesAreTakenByPosition) {
    const LoadResult r = load(gpx("<trkpt lon=\"9.25\" lat=\"48.5\"/>"));
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(r.table.cell(1, 1), "9,25");
    EXPECT_EQ(r.table.cell(2, 1), "48,5");
}

TEST(GpxReader, MultiValueCompassAndExtensions) {
    const std::string pt =
        "<trkpt lat=\"1\" lon=\"2\"><extensions><MotorCurrent>1.5,2.0,0.7,1.1,</MotorCurrent>"
        "<Compass>123.5,80.25</Compass><BL_Temperature>30,31</BL_Temperature></extensions></trkpt>";
    const LoadResult r = load(gpx(pt + pt));
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(row(r.table, 0), (Row{"", "Lat", "Lon", "M1_Current", "M2_Current", "M3_Current",
                                    "M4_Current", "Compass", "BL1_Temp", "BL2_Temp", ""}));
    EXPECT_EQ(row(r.table, 2),
              (Row{"2", "1", "2", "1,5", "2,0", "0,7", "1,1", "123,5;80,25", "30", "31", ""}));
    EXPECT_EQ(r.table.fixedRows(), 1);
    EXPECT_EQ(r.table.columnWidth(10), 50);
}

TEST(GpxReader, ColumnCountFollowsValueCount) {
    auto pointWith = [](int values) {
        std::string p = "<trkpt lat=\"1\" lon=\"2\">";
        for (int i = 0; i < values - 2; ++i)
            p += "<v" + std::to_string(i) + ">" + std::to_string(i) + "</v" + std::to_string(i) +
                 ">";
        return p + "</trkpt>";
    };
    const LoadResult big = load(gpx(pointWith(30)));
    EXPECT_EQ(big.table.columnCount(), 32);
    EXPECT_EQ(big.table.cell(31, 0), "");
    EXPECT_EQ(big.table.cell(31, 1), "");
    const LoadResult small = load(gpx(pointWith(5)));
    EXPECT_EQ(small.table.columnCount(), 10);
    EXPECT_EQ(small.table.cell(6, 0), "");
}

TEST(GpxReader, MetadataLinesAndFirmware) {
    const std::string meta =
        "<metadata><desc>FC "
        "2.1</desc><extensions><A>1</A><B><C>2</C><D>3</D></B></extensions></metadata>";
    const LoadResult r =
        load(kDecl + "<gpx><desc>elsewhere</desc>" + meta + "<trk><trkseg/></trk></gpx>");
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(r.firmware, "FC 2.1");
    EXPECT_EQ(r.information, (std::vector<std::string>{"A: 1", "", "B:", "C: 2", "D: 3"}));
    EXPECT_EQ(r.table.rowCount(), 1);
}

TEST(GpxReader, NoMetadataNoTrack) {
    const LoadResult r = load(kDecl + "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>");
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(r.firmware, "no hardware / firmware info");
    EXPECT_EQ(r.information,
              (std::vector<std::string>{"No additional information found in file."}));
    EXPECT_EQ(r.table.rowCount(), 1);
    EXPECT_EQ(r.table.columnCount(), 10);
}

TEST(GpxReader, OnlyFirstTrackAndSegmentAndTrkptChildren) {
    const std::string text =
        kDecl +
        "<gpx><trk><name>x</name><trkseg><trkpt lat=\"1\" lon=\"2\"/><rtept lat=\"5\" lon=\"5\"/>"
        "<trkpt lat=\"3\" lon=\"4\"/></trkseg><trkseg><trkpt lat=\"9\" lon=\"9\"/></trkseg></trk>"
        "<trk><trkseg><trkpt lat=\"8\" lon=\"8\"/></trkseg></trk></gpx>";
    const LoadResult r = load(text);
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    ASSERT_EQ(r.table.rowCount(), 3);
    EXPECT_EQ(r.table.cell(1, 2), "3");
}

TEST(GpxReader, EntitiesStayAsWritten) {
    const std::string text =
        kDecl +
        "<!DOCTYPE gpx [<!ENTITY big \"xxxxxxxxxx\"><!ENTITY lol \"&big;&big;&big;\">]>"
        "<gpx><trk><trkseg><trkpt lat=\"1\" "
        "lon=\"2\"><name>&lol;&amp;</name></trkpt></trkseg></trk></gpx>";
    const LoadResult r = load(text);
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(r.table.cell(3, 1), "&lol;&amp;");
}

TEST(GpxReader, EncodingPatchReadsSingleByteText) {
    // The device's declaration: offset 30 is the "U" of UTF-8, so bytes are Latin-1.
    const std::string text =
        gpx("<trkpt lat=\"1\" lon=\"2\"><unit>\xB0"
            "C</unit></trkpt>",
            "<metadata><desc>V\xE9</desc></metadata>");
    const LoadResult r = load(text);
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(r.table.cell(3, 1),
              "\xC2\xB0"
              "C");
    EXPECT_EQ(r.firmware, "V\xC3\xA9");
    // Another declaration is parsed as it stands: UTF-8 stays UTF-8.
    const std::string single =
        "<?xml version=\"1.0\"?>\n<gpx><trk><trkseg>"
        "<trkpt lat=\"1\" lon=\"2\"><unit>\xC2\xB0</unit></trkpt></trkseg></trk></gpx>";
    EXPECT_EQ(load(single).table.cell(3, 1), "\xC2\xB0");
    EXPECT_EQ(load("<a/>").status, LoadStatus::Ok);  // shorter than 31 bytes
}

TEST(GpxReader, PiecewiseParseGivesTheSameTable) {
    std::string points;
    for (int i = 0; i < 200; ++i)
        points += "<trkpt lat=\"48." + std::to_string(i) + "\" lon=\"9.1\">\r\n <ele>" +
                  std::to_string(i) +
                  ".5</ele><extensions><Compass>1.5,2</Compass><MotorCurrent>1,2,3</MotorCurrent></"
                  "extensions>"
                  "</trkpt>\r\n<!-- 123 -->\r\n";
    const std::string text = gpx(points, "<metadata><desc>d</desc></metadata>");
    const LoadResult whole = load(text, size_t(1) << 30);
    const LoadResult pieces = load(text, 64);
    ASSERT_EQ(whole.status, LoadStatus::Ok);
    ASSERT_EQ(pieces.status, LoadStatus::Ok);
    ASSERT_EQ(pieces.table.rowCount(), 201);
    EXPECT_EQ(whole.pieces, 1);
    EXPECT_GT(pieces.pieces, 20);
    ASSERT_EQ(pieces.table.columnCount(), whole.table.columnCount());
    for (int r = 0; r < whole.table.rowCount(); ++r)
        ASSERT_EQ(row(pieces.table, r), row(whole.table, r)) << r;
    EXPECT_EQ(pieces.firmware, "d");
}

TEST(GpxReader, BrokenFilesGiveOneClearError) {
    struct Case {
        const char* what;
        std::string text;
        const char* expect;
    } cases[] = {
        {"empty", "", "not a valid GPX document"},
        {"binary", std::string("\x00\x01\x02\xff\xfe garbage", 14), "not a valid GPX document"},
        {"truncated", gpx("<trkpt lat=\"1\" lon=\"2\"><ele>3</ele></trkpt>").substr(0, 90), "line"},
        {"mismatch", gpx("<trkpt lat=\"1\" lon=\"2\"><ele>3</elx></trkpt>"), "line 2, column"},
        {"no attributes", gpx("<trkpt lat=\"1\" lon=\"2\"/>\n<trkpt/>"),
         "track point 2 has fewer than two attributes"},
        {"one attribute", gpx("<trkpt lat=\"1\"/>"), "track point 1 has fewer than two"},
    };
    for (const Case& c : cases) {
        for (size_t chunk : {size_t(16), size_t(1) << 30}) {
            const LoadResult r = load(c.text, chunk);
            EXPECT_EQ(r.status, LoadStatus::Failed) << c.what;
            EXPECT_NE(r.error.find("test.gpx: "), std::string::npos) << c.what << ": " << r.error;
            EXPECT_NE(r.error.find(c.expect), std::string::npos) << c.what << ": " << r.error;
            EXPECT_EQ(r.table.rowCount(), 1) << c.what;
        }
    }
}

TEST(GpxReader, ErrorPositionIsTheSameForBothParses) {
    std::string points;
    for (int i = 0; i < 50; ++i) points += "<trkpt lat=\"1\" lon=\"2\"><ele>1</ele></trkpt>\n";
    points += "<trkpt lat=\"1\" lon=\"2\"><ele>1</ele></trkpt x>\n";
    const std::string text = gpx(points);
    EXPECT_EQ(load(text, 32).error, load(text, size_t(1) << 30).error);
    EXPECT_NE(load(text, 32).error.find("line 52"), std::string::npos) << load(text, 32).error;
}

TEST(LoadLog, MissingFileAndNonFiles) {
    EXPECT_EQ(loadLog("/nonexistent/flight.gpx").status, LoadStatus::NotFound);
    EXPECT_EQ(loadLog("/nonexistent/flight.gpx").error, "GPX-File not found !");
    const LoadResult dir = loadLog(std::filesystem::temp_directory_path().string());
    EXPECT_EQ(dir.status, LoadStatus::Failed);
    EXPECT_NE(dir.error.find("not a regular file"), std::string::npos);
}

TEST(LoadLog, ReadsAFileAndRefusesOversizedOnes) {
    const auto path = std::filesystem::temp_directory_path() / "ts_loadlog_test.gpx";
    { std::ofstream(path, std::ios::binary) << gpx("<trkpt lat=\"1.5\" lon=\"2\"/>"); }
    const LoadResult r = loadLog(path.string());
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(r.table.cell(1, 1), "1,5");
    LoadOptions tiny;
    tiny.maxFileBytes = 10;
    const LoadResult big = loadLog(path.string(), tiny);
    EXPECT_EQ(big.status, LoadStatus::Failed);
    EXPECT_NE(big.error.find("too large"), std::string::npos);
    std::filesystem::remove(path);
}

// Damaged copies of a real log: loading never crashes, and the piecewise parse gives the same
// table or the same error as a whole-document parse.
TEST(GpxReader, DamagedLogsLoadTheSameInPiecesAndWhole) {
    std::ifstream in(std::string(TS_FIXTURES) + "/checksum-damaged.gpx", std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    ASSERT_GT(original.size(), 1000u);
    const char junk[] = {'<', '>', '/', '"', '\'', '!',  '?',   '-',
                         '[', ']', '&', ';', 'D',  '\0', '\xff'};
    uint64_t seed = 12345;
    auto next = [&seed](uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    int piecewise = 0, loaded = 0;
    for (int i = 0; i < 400; ++i) {
        std::string text = original;
        for (uint64_t k = 0, edits = 1 + next(4); k < edits; ++k) {
            const size_t at = next(text.size());
            switch (next(4)) {
                case 0:
                    text[at] = junk[next(sizeof junk)];
                    break;
                case 1:
                    text.erase(at, 1 + next(40));
                    break;
                case 2:
                    text.insert(at, original.substr(next(original.size()), next(200)));
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
        const LoadResult pieces = load(text, 512);
        const LoadResult whole = load(text, size_t(1) << 30);
        ASSERT_EQ(pieces.status, whole.status) << i;
        ASSERT_EQ(pieces.error, whole.error) << i;
        ASSERT_EQ(pieces.table.rowCount(), whole.table.rowCount()) << i;
        ASSERT_EQ(pieces.table.columnCount(), whole.table.columnCount()) << i;
        for (int r = 0; r < whole.table.rowCount(); ++r)
            ASSERT_EQ(row(pieces.table, r), row(whole.table, r)) << i;
        ASSERT_EQ(pieces.information, whole.information) << i;
        if (whole.status == LoadStatus::Ok) ++loaded;
        if (pieces.pieces > 1) ++piecewise;
    }
    // Copies that still load mostly take the piecewise road; the comparison is not idle.
    EXPECT_GT(piecewise * 2, loaded) << piecewise << " of " << loaded;
}
