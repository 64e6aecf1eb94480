/*
 * Loads GPX logs from text, from files and through the stream, and checks table, firmware,
 * information lines, warnings and errors. The local load() reads the same text twice, by the usual
 * route and as a whole-document reference parse, and compares the two, so a test that calls it
 * also checks that they agree. The chunk size decides into how many pieces the track is cut; tests
 * repeat a case with tiny and huge ones because the result must not depend on it. Damaged and
 * random logs come from generators with fixed seeds, so a failure repeats.
 */
#include "logloader.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "checksumtest.h"
#include "platform.h"

using namespace ts;

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Adds no line breaks of its own after the declaration, so when each point ends in a line feed,
// the n-th point stands on line n + 1.
std::string gpx(const std::string& points, const std::string& metadata = "") {
    return kDecl + "<gpx>" + metadata + "<trk><trkseg>" + points + "</trkseg></trk></gpx>";
}

// Copies the cells of one row as strings, the number column included. Row 0 is the header. Note
// that cell() takes the column first and the row second.
std::vector<std::string> row(const LogTable& t, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < t.columnCount(); ++c) out.emplace_back(t.cell(c, r));
    return out;
}

// The load as the program does it, which every test here checks; the whole parse of the
// document, the reference, must give the same.
LoadResult load(const std::string& text, size_t chunk = 4u << 20) {
    // Both loads get the same options but for reference, which is switched off for the second. The
    // checks use EXPECT, so one difference does not hide the others, and the row loop stops at the
    // smaller count, so it never asks for a row one table lacks.
    LoadOptions o;
    o.chunkBytes = chunk;
    o.reference = true;
    const LoadResult r = loadLogFromText(text, "test.gpx", o);
    o.reference = false;
    LoadResult s = loadLogFromText(text, "test.gpx", o);
    EXPECT_EQ(s.status, r.status);
    EXPECT_EQ(s.error, r.error);
    EXPECT_EQ(s.warnings, r.warnings);
    EXPECT_EQ(s.cutShort, r.cutShort);
    EXPECT_EQ(s.firmware, r.firmware);
    EXPECT_EQ(s.information, r.information);
    EXPECT_EQ(s.table.rowCount(), r.table.rowCount());
    EXPECT_EQ(s.table.columnCount(), r.table.columnCount());
    for (int n = 0; n < std::min(s.table.rowCount(), r.table.rowCount()); ++n)
        EXPECT_EQ(row(s.table, n), row(r.table, n)) << n;
    // Returns the result of the usual route, not the reference: the tests that look at pieces need
    // the count from the route under test.
    return s;
}

using Row = std::vector<std::string>;

// A log as the device writes it: CR LF lines, a checksum comment after every point.
std::string deviceLog(int points) {
    std::string o = kDecl + "<gpx creator=\"t\">\r\n<metadata><desc>FC 2.1</desc></metadata>\r\n";
    o += "<trk>\r\n<trkseg>\r\n";
    for (int i = 1; i <= points; ++i) {
        o += "<trkpt lat=\"48." + std::to_string(i) + "\" lon=\"9.5\">\r\n<ele>" +
             std::to_string(300 + i) +
             ".5</ele>\r\n<extensions>\r\n<Voltage>16.1</Voltage>\r\n<Compass>1,2</Compass>\r\n"
             "</extensions>\r\n</trkpt>\r\n<!-- 123 -->\r\n";
    }
    return o + "</trkseg>\r\n</trk>\r\n<!-- 456 -->\r\n</gpx>\r\n";
}

std::string lineColumnOf(const std::string& text, size_t offset) {
    const size_t line = 1 + std::count(text.begin(), text.begin() + offset, '\n');
    const size_t lastBreak = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const size_t column =
        (lastBreak == std::string::npos || offset == 0) ? offset + 1 : offset - lastBreak;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(GpxReader, PointBecomesRowWithDecimalComma) {
    const LoadResult r =
        load(gpx("<trkpt lat=\"48.5\" "
                 "lon=\"9.25\"><ele>312.4</ele><time>2015-06-01T10:00:00Z</time></trkpt>"));
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    // A header row and one row for the point. Number, two positions and two elements need only
    // five columns, but a table has at least ten, so the rest stay empty.
    EXPECT_EQ(r.table.rowCount(), 2);
    EXPECT_EQ(r.table.columnCount(), 10);
    EXPECT_EQ(row(r.table, 0), (Row{"", "Lat", "Lon", "ele", "time", "", "", "", "", ""}));
    EXPECT_EQ(row(r.table, 1),
              (Row{"1", "48,5", "9,25", "312,4", "2015-06-01T10:00:00Z", "", "", "", "", ""}));
}

TEST(GpxReader, AttributesAreTakenByPosition) {
    const LoadResult r = load(gpx("<trkpt lon=\"9.25\" lat=\"48.5\"/>"));
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    // The first attribute goes into column 1 and the second into column 2, without a look at their
    // names, so here the longitude comes first.
    EXPECT_EQ(r.table.cell(1, 1), "9,25");
    EXPECT_EQ(r.table.cell(2, 1), "48,5");
}

TEST(GpxReader, MultiValueCompassAndExtensions) {
    // The motor list ends in a comma, which adds no fifth value. Motor currents and BL
    // temperatures are spread over numbered columns, while the two compass values stay in one
    // cell, joined by a semicolon: 123.5,80.25 becomes 123,5;80,25.
    const std::string pt =
        "<trkpt lat=\"1\" lon=\"2\"><extensions><MotorCurrent>1.5,2.0,0.7,1.1,</MotorCurrent>"
        "<Compass>123.5,80.25</Compass><BL_Temperature>30,31</BL_Temperature></extensions></trkpt>";
    const LoadResult r = load(gpx(pt + pt));
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(row(r.table, 0), (Row{"", "Lat", "Lon", "M1_Current", "M2_Current", "M3_Current",
                                    "M4_Current", "Compass", "BL1_Temp", "BL2_Temp", ""}));
    EXPECT_EQ(row(r.table, 2),
              (Row{"2", "1", "2", "1,5", "2,0", "0,7", "1,1", "123,5;80,25", "30", "31", ""}));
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
    // The width is the number column, the values and one empty column at the end: 1 + 30 + 1 = 32.
    // For 5 values this gives 7, and the minimum of 10 applies.
    EXPECT_EQ(big.table.columnCount(), 32);
    EXPECT_EQ(big.table.cell(31, 0), "");
    EXPECT_EQ(big.table.cell(31, 1), "");
    const LoadResult small = load(gpx(pointWith(5)));
    EXPECT_EQ(small.table.columnCount(), 10);
    EXPECT_EQ(small.table.cell(6, 0), "");
}

TEST(GpxReader, MetadataLinesAndFirmware) {
    // The firmware comes from the desc inside metadata; the one directly under gpx must not be
    // taken. B has children of its own, so it becomes a blank line, a heading "B:" and one line
    // for each child.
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
    // A document without metadata or track is no error. Fixed texts take the place of the facts it
    // lacks, and the table has its header row alone.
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
    // The header plus the two trkpt elements of the first segment; points of the second segment
    // and the second track are not read. Row 2 holds latitude 3, so the rtept in between took no
    // row.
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
    // The nested entity is kept as the reference written in the file, so the cell is no longer
    // than its source text and the declarations in the DOCTYPE have no effect on it.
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
    // The single byte B0 is read as Latin-1 and comes out as UTF-8, C2 B0. Were the declared UTF-8
    // believed, B0 alone would not be a valid character.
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
    // This chunk is far larger than the text, so one piece is expected. The 64 bytes of the next
    // load are fewer than one point has here, so the track falls into many pieces.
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
    // The field expect is only a part of the message, as the full text also names the file. The
    // binary text gives its length because it starts with a NUL. The truncated one ends at byte
    // 90, within the closing ele tag, so it has no complete point to keep and fails.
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
        // Markup cut off right before the segment's end tag, which a fragment parse would miss.
        {"end tag cut off", gpx("<trkpt lat=\"1\" lon=\"2\"/>x</"), "XML error"},
        {"start tag cut off", gpx("<trkpt lat=\"1\" lon=\"2\"/>x<b"), "XML error"},
        {"declaration cut off", gpx("<trkpt lat=\"1\" lon=\"2\"/>x<?"), "XML error"},
    };
    for (const Case& c : cases) {
        for (size_t chunk : {size_t(16), size_t(1) << 30}) {
            const LoadResult r = load(c.text, chunk);
            EXPECT_EQ(r.status, LoadStatus::Failed) << c.what;
            EXPECT_NE(r.error.find("test.gpx: "), std::string::npos) << c.what << ": " << r.error;
            EXPECT_NE(r.error.find(c.expect), std::string::npos) << c.what << ": " << r.error;
            // A failed load must not hand out points read before the error: only the header row is
            // left.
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

    // A point without attributes before an XML error further on: the document is rejected
    // first, in pieces as whole.
    const std::string both = gpx("<trkpt lat=\"1\" lon=\"2\"/>\n<trkpt/>\n" + points);
    EXPECT_EQ(load(both, 1).error, load(both, size_t(1) << 30).error);
    EXPECT_NE(load(both, 1).error.find("XML error"), std::string::npos) << load(both, 1).error;
}

#ifndef _WIN32
TEST(LoadLog, MissingFileFolderAndNonFiles) {
    EXPECT_EQ(loadLog("/nonexistent/flight.gpx").status, LoadStatus::NotFound);
    EXPECT_EQ(loadLog("/nonexistent/flight.gpx").error,
              "/nonexistent/flight.gpx: GPX-File not found !");
    // A folder is a file that is not there to the window; its error says what it is.
    const std::string folder = std::filesystem::temp_directory_path().string();
    // The status is the same as for a missing file, so a caller that wants to tell the two apart
    // has to read the error text.
    EXPECT_EQ(loadLog(folder).status, LoadStatus::NotFound);
    EXPECT_EQ(loadLog(folder).error, folder + ": is a folder");
    const std::string fifo = (std::filesystem::temp_directory_path() / "ts_loadlog_fifo").string();
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Neither path would come to an end if it were read: the FIFO has no writer and the device
    // gives zeros without limit. The refusal must come from the kind of file.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        const LoadResult r = loadLog(path);
        EXPECT_EQ(r.status, LoadStatus::Failed) << path;
        EXPECT_EQ(r.error, path + ": not a regular file");
    }
    std::filesystem::remove(fifo);
}
#endif

// A name in any script: Windows hands it to the wide file API.
TEST(LoadLog, ReadsAFileAndRefusesOversizedOnes) {
    const auto path =
        std::filesystem::temp_directory_path() / ts::os::PathOf("ts_loadlog Überflug ✈.gpx");
    { std::ofstream(path, std::ios::binary) << gpx("<trkpt lat=\"1.5\" lon=\"2\"/>"); }
    const std::string name = ts::os::Utf8Of(path);
    const LoadResult r = loadLog(name);
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
    EXPECT_EQ(r.table.cell(1, 1), "1,5");
    // Ten bytes are less than the declaration alone, so the file is over the limit. This has to
    // run before the file is removed below.
    LoadOptions tiny;
    tiny.maxFileBytes = 10;
    const LoadResult big = loadLog(name, tiny);
    EXPECT_EQ(big.status, LoadStatus::Failed);
    EXPECT_NE(big.error.find("too large"), std::string::npos);
    std::filesystem::remove(path);
    EXPECT_EQ(loadLog(name).status, LoadStatus::NotFound);
    EXPECT_EQ(loadLog(ts::os::Utf8Of(std::filesystem::temp_directory_path())).status,
              LoadStatus::NotFound);
}

// Damaged copies of a real log: loading never crashes, and the piecewise parse gives the same
// table or the same error as a whole-document parse.
TEST(GpxReader, DamagedLogsLoadTheSameInPiecesAndWhole) {
    std::ifstream in(std::string(TS_FIXTURES) + "/checksum-damaged.gpx", std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    // An unreadable fixture gives an empty string, with nothing to damage; the test then stops
    // here and not with a remainder by zero in next().
    ASSERT_GT(original.size(), 1000u);
    const char junk[] = {'<', '>', '/', '"', '\'', '!',  '?',   '-',
                         '[', ']', '&', ';', 'D',  '\0', '\xff'};
    uint64_t seed = 12345;
    // A linear congruential generator on 64 bits, where unsigned overflow wraps by definition. The
    // result takes the high bits, since the low ones of such a generator repeat quickly. n is the
    // divisor and must not be 0.
    auto next = [&seed](uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    int piecewise = 0, loaded = 0;
    for (int i = 0; i < 400; ++i) {
        std::string text = original;
        // One to four edits per copy, each on the text as the last one left it: a byte replaced,
        // up to 40 bytes taken out, up to 199 bytes of the original put in, or the end cut off.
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

    // Logs cut short, some with the NUL run a power loss leaves: both roads keep the same points.
    int cutShort = 0;
    for (int i = 0; i < 200; ++i) {
        std::string text = original.substr(0, next(original.size()));
        if (next(2)) text.append(next(5000), '\0');
        const LoadResult pieces = load(text, 512);
        const LoadResult whole = load(text, size_t(1) << 30);
        ASSERT_EQ(pieces.status, whole.status) << i;
        ASSERT_EQ(pieces.error, whole.error) << i;
        ASSERT_EQ(pieces.warnings, whole.warnings) << i;
        ASSERT_EQ(pieces.table.rowCount(), whole.table.rowCount()) << i;
        for (int r = 0; r < whole.table.rowCount(); ++r)
            ASSERT_EQ(row(pieces.table, r), row(whole.table, r)) << i;
        if (whole.cutShort) ++cutShort;
    }
    // A cut before the first complete point fails to load and is not counted, hence more than 150
    // of 200 and not all.
    EXPECT_GT(cutShort, 150);
}

// A log cut at any byte keeps exactly the points whose end tag it still holds, and says where
// it ends; a NUL run after the cut, as a logger leaves it, changes nothing.
TEST(CutShort, EveryCutKeepsTheCompletePoints) {
    const std::string text = deviceLog(3);
    // From the end of the closing gpx tag on, a cut only takes from the line break after it, so
    // the document is whole and no warning may appear.
    const size_t documentEnd = text.find("</gpx>") + 6;
    for (size_t n = 0; n < text.size(); ++n) {
        const std::string cut = text.substr(0, n);
        // Rows are expected from the number of end tags left in the cut: a point whose end tag
        // lacks even its last character does not count.
        const size_t complete = countOf(cut, "</trkpt>");
        for (const std::string& bytes : {cut, cut + std::string(300, '\0')}) {
            for (size_t chunk : {size_t(40), size_t(1) << 30}) {
                const LoadResult r = load(bytes, chunk);
                if (n >= documentEnd) {
                    ASSERT_EQ(r.status, LoadStatus::Ok) << n << r.error;
                    ASSERT_TRUE(r.warnings.empty()) << n;
                    ASSERT_EQ(r.table.rowCount(), 4);
                } else if (complete == 0) {
                    ASSERT_EQ(r.status, LoadStatus::Failed) << n;
                    ASSERT_NE(r.error.find("not a valid GPX document"), std::string::npos) << n;
                } else {
                    ASSERT_EQ(r.status, LoadStatus::Ok) << n << " " << r.error;
                    ASSERT_EQ(r.table.rowCount(), static_cast<int>(complete) + 1) << n;
                    // The position is where the cut text ends, without the NUL run added after it,
                    // so both variants must report the same place. For a single point the wording
                    // stays "1 complete points".
                    ASSERT_EQ(r.warnings, std::vector<std::string>{"The log ends early at " +
                                                                   lineColumnOf(cut, n) + "; " +
                                                                   std::to_string(complete) +
                                                                   " complete points were read."})
                        << n;
                    ASSERT_TRUE(r.cutShort);
                    ASSERT_EQ(r.information.back(), r.warnings.back());
                    ASSERT_EQ(r.firmware, "FC 2.1");
                    ASSERT_EQ(row(r.table, static_cast<int>(complete)),
                              row(load(text).table, static_cast<int>(complete)));
                }
            }
        }
    }
}

TEST(CutShort, BrokenElsewhereIsStillAnError) {
    const std::string text = deviceLog(4);
    // The cut leaves three characters of the last point's ele start tag, so points 1 to 3 are
    // complete and this text alone would load as a log cut short.
    const std::string cut = text.substr(0, text.rfind("<ele>") + 3);
    // Changes the first match only, which lies in point 1, well before the cut.
    const auto replaced = [&cut](const std::string& what, const std::string& by) {
        std::string b = cut;
        return b.replace(b.find(what), what.size(), by);
    };
    struct Case {
        const char* what;
        std::string bytes, expect;
    } cases[] = {
        {"broken before the cut", replaced("</ele>", "</elx>"), "line 7, column"},
        {"junk after the last point", cut + "<<>>", "not a valid GPX document"},
        {"an end tag that does not match", cut + "3</ele></trkseg>", "not a valid GPX document"},
        {"a point without attributes", replaced("<trkpt lat=\"48.1\" lon=\"9.5\">", "<trkpt>"),
         "not a valid GPX document"},
    };
    for (const Case& c : cases) {
        for (size_t chunk : {size_t(40), size_t(1) << 30}) {
            const LoadResult r = load(c.bytes, chunk);
            EXPECT_EQ(r.status, LoadStatus::Failed) << c.what;
            EXPECT_NE(r.error.find(c.expect), std::string::npos) << c.what << ": " << r.error;
            EXPECT_TRUE(r.warnings.empty()) << c.what;
        }
    }
}

// A NUL is text like any other: every point stays, and a NUL in a cell shows as U+2400.
TEST(GpxReader, NulBytesKeepEveryPoint) {
    using namespace std::string_literals;
    // The s suffix keeps the NULs; a plain literal would end at the first one when made into a
    // string. "3\0" and "4" are written apart because "\04" would be read as a single octal
    // escape.
    const std::string points =
        "<trkpt lat=\"1\" lon=\"2\"><ele>3\0"
        "4</ele></trkpt>\0\r\n<trkpt lat=\"5\" lon=\"6\"><ele>\0</ele></trkpt>"s;
    // This declaration names no encoding, so the bytes are read as UTF-8; the one gpx() writes
    // makes them Latin-1. NULs are tried under both, in pieces as well as whole.
    const std::string utf8 =
        "<?xml version=\"1.0\"?>\n<gpx><trk><trkseg>" + points + "</trkseg></trk></gpx>";
    const std::string patched =
        gpx(points + "<trkpt lat=\"7\" lon=\"8\"><ele>\xB0\0</ele></trkpt>"s);
    for (size_t chunk : {size_t(16), size_t(1) << 30}) {
        const LoadResult a = load(utf8, chunk);
        ASSERT_EQ(a.status, LoadStatus::Ok) << a.error;
        ASSERT_EQ(a.table.rowCount(), 3);
        EXPECT_EQ(a.table.cell(3, 1),
                  "3\xE2\x90\x80"
                  "4");
        EXPECT_EQ(a.table.cell(1, 2), "5");
        EXPECT_EQ(a.table.cell(3, 2), "\xE2\x90\x80");
        const LoadResult b = load(patched, chunk);
        ASSERT_EQ(b.status, LoadStatus::Ok) << b.error;
        ASSERT_EQ(b.table.rowCount(), 4);
        EXPECT_EQ(b.table.cell(3, 3), "\xC2\xB0\xE2\x90\x80");
    }
    // Only a file that uses every byte value has none left to stand for its NULs.
    std::string all = utf8;
    // The text already holds NULs, and this adds the other 255 byte values, so no value is left
    // unused.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_NE(load(all).error.find("NUL bytes"), std::string::npos);
}

// The declaration patch looks at the bytes as read: a UTF-16 file is not read as Latin-1.
TEST(GpxReader, Utf16TextIsNotPatched) {
    const std::u16string doc =
        u"<?xml version=\"1.0\" "
        u"encoding=\"UTF-16\"?>\r\n<gpx><metadata><desc>Gr\u00FC\u00DFe</desc>"
        u"</metadata><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><name>Gr\u00FC\u00DFe</name></trkpt>"
        u"</trkseg></trk></gpx>";
    for (bool big : {false, true}) {
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : doc) {
            // Splits each code unit into its two bytes: U+00FC goes out as FC 00 in little-endian
            // order and 00 FC in big-endian, and must come back as UTF-8 C3 BC in both.
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += big ? hi : lo;
            bytes += big ? lo : hi;
        }
        const LoadResult r = load(bytes);
        ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
        EXPECT_EQ(r.table.cell(3, 1),
                  "Gr\xC3\xBC\xC3\x9F"
                  "e")
            << big;
        EXPECT_EQ(r.firmware,
                  "Gr\xC3\xBC\xC3\x9F"
                  "e")
            << big;
    }
}

TEST(LoadLog, ACancelledLoadEndsAsCancelled) {
    // The flag is set before the load starts, so the outcome does not depend on timing. The
    // options hold only a pointer to it, so the flag has to outlive the load.
    std::atomic<bool> cancel{true};
    LoadOptions o;
    o.cancel = &cancel;
    const LoadResult r = loadLogFromText(deviceLog(3), "t.gpx", o);
    EXPECT_EQ(r.status, LoadStatus::Cancelled);
    EXPECT_EQ(r.table.rowCount(), 1);
}

// The stream reads a file once and parses its pieces on several threads while it reads on:
// whatever it loads must be what the whole load gives (table, texts, errors), and every byte
// must reach the checksum test once, including when it leaves a file to the whole load.
TEST(LoadStream, GivesWhatTheWholeLoadGives) {
    std::ifstream in(std::string(TS_FIXTURES) + "/checksum-damaged.gpx", std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    // Replaces at most the given number of matches, from the start of the log; 1 << 30 is meant as
    // all of them. The search goes on after the inserted text, because some replacements hold the
    // searched text themselves and would be found again.
    const auto replaced = [&](std::string_view from, std::string_view to, int times) {
        std::string text = original;
        for (size_t at = 0; times-- > 0 && (at = text.find(from, at)) != std::string::npos;
             at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };
    std::string utf16 = "\xFF\xFE";
    for (char c : original) utf16 += std::string{c, '\0'};
    // The order matters: plain, further down, names entries of this list by index, so a new text
    // belongs after the ones already here.
    std::vector<std::string> texts = {
        original,
        replaced("\r\n", "\n", 1 << 30),
        "\xEF\xBB\xBF" + original,
        utf16,
        replaced("<ele>", "<ele>\xE9\xB0", 3),                     // single-byte text
        replaced("<ele>", std::string("<ele>\0", 6), 2),           // NUL bytes
        original.substr(0, original.size() / 2),                   // cut short
        replaced("<ele>", "<!-- </trkpt> --><ele>", 2),            // a cut in a comment
        replaced("<ele>", "<ele><![CDATA[1</trkpt>]]>", 2),        // ... in CDATA
        replaced("<trkpt ", "<trkpt x=\"</trkpt>\" ", 2),          // ... in an attribute
        replaced("</trkpt>", "</trkpt></trkseg><trkseg>", 2),      // more than one segment
        replaced("<ele>", "<?pi?><ele>", 1),                       // markup a piece accepts
        replaced("<trkpt ", "<trkpt/><trkpt ", 1),                 // a point without position
        replaced("<ele>", "<ele>" + std::string(300000, '7'), 1),  // a point longer than a piece
        replaced("<MotorCurrent>", "<MotorCurrent>1,", 3),         // later points wider
    };
    uint64_t seed = 99;
    auto next = [&seed](uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    // Sixty copies with one to three random edits join the fixed texts. No route is required for
    // them, only the same result as the reference.
    for (int i = 0; i < 60; ++i) {
        std::string text = original;
        for (uint64_t k = 0, edits = 1 + next(3); k < edits; ++k) {
            const size_t at = next(text.size());
            if (next(2) == 0)
                text.erase(at, 1 + next(30));
            else
                text.insert(at, original.substr(next(original.size()), next(100)));
        }
        texts.push_back(std::move(text));
    }
    const ChecksumOptions checksumOn{true, 0};
    // Indexes into texts: the original, with LF, with a byte-order mark, with single-byte text and
    // with one very long point. For these the load must report that it streamed; for the others
    // either route will do.
    const std::vector<size_t> plain = {0, 1, 2, 4, 13};  // logs the stream takes itself
    for (size_t t = 0; t < texts.size(); ++t) {
        const std::string& text = texts[t];
        LoadOptions reference;
        reference.reference = true;
        reference.chunkBytes = size_t(1) << 30;
        const LoadResult whole = loadLogFromText(text, "test.gpx", reference);
        const ChecksumResult sums = CheckChecksumOfText(text, checksumOn);
        for (size_t chunk : {size_t(1), size_t(700), size_t(1) << 20}) {
            // A stream covers one run over the bytes, so every chunk size gets a new one. The load
            // is given a pointer to it and feeds it while reading; finish() is called only after
            // the load has returned.
            ChecksumStream checksum(checksumOn);
            LoadOptions o;
            o.chunkBytes = chunk;
            o.checksum = &checksum;
            // With pieces of 700 bytes, rows are handed on as they are read.
            std::vector<std::vector<std::string>> handed;
            // -1 means that no rows have come yet. From the first batch on the width must stay the
            // same, since rows already handed on cannot be widened afterwards.
            int handedColumns = -1;
            if (chunk == 700)
                o.rowsDone = [&](const LogTable& table, int from, int to, std::string_view) {
                    ASSERT_TRUE(handedColumns < 0 || handedColumns == table.columnCount());
                    handedColumns = table.columnCount();
                    // The row at from is included, the one at to is not. The rows are copied at
                    // once, so the comparison after the load does not rely on the table still
                    // holding them.
                    for (int n = from; n < to; ++n) handed.push_back(row(table, n));
                };
            const LoadResult r = loadLogFromText(text, "test.gpx", o);
            ASSERT_EQ(r.status, whole.status) << t << " " << chunk;
            ASSERT_EQ(r.error, whole.error) << t << " " << chunk;
            ASSERT_EQ(r.warnings, whole.warnings) << t << " " << chunk;
            ASSERT_EQ(r.firmware, whole.firmware) << t << " " << chunk;
            ASSERT_EQ(r.information, whole.information) << t << " " << chunk;
            if (r.rowsHandedOn) {
                // Every row went on, in order and numbered; the table kept the first ones.
                ASSERT_EQ(handedColumns, whole.table.columnCount()) << t;
                ASSERT_EQ(handed.size(), static_cast<size_t>(whole.table.rowCount())) << t;
                for (int n = 0; n < whole.table.rowCount(); ++n)
                    ASSERT_EQ(handed[static_cast<size_t>(n)], row(whole.table, n)) << t << " " << n;
                // A table that still held every row would mean that nothing was dropped after
                // being handed on.
                ASSERT_LT(r.table.rowCount(), whole.table.rowCount()) << t;
                for (int n = 0; n < r.table.rowCount(); ++n)
                    ASSERT_EQ(row(r.table, n), row(whole.table, n)) << t << " " << n;
            } else {
                ASSERT_EQ(r.table.rowCount(), whole.table.rowCount()) << t << " " << chunk;
                ASSERT_EQ(r.table.columnCount(), whole.table.columnCount()) << t << " " << chunk;
                for (int n = 0; n < whole.table.rowCount(); ++n)
                    ASSERT_EQ(row(r.table, n), row(whole.table, n)) << t << " " << n;
            }
            ASSERT_TRUE(r.checksumFed) << t << " " << chunk;
            // Held against the sums over the whole text: bytes fed twice, left out or out of order
            // would show as other chains.
            const ChecksumResult fed = checksum.finish();
            ASSERT_EQ(fed.failedRows, sums.failedRows) << t << " " << chunk;
            ASSERT_EQ(fed.total, sums.total) << t << " " << chunk;
            ASSERT_EQ(fed.verdict, sums.verdict) << t << " " << chunk;
            if (std::find(plain.begin(), plain.end(), t) != plain.end()) {
                EXPECT_TRUE(r.streamed) << t << " " << chunk;
                EXPECT_EQ(r.rowsHandedOn, chunk == 700) << t;
            }
        }
    }
}

// A point without position early and a broken tag later: the document's own error is the one
// reported, however the track is cut into pieces.
TEST(GpxReader, TheDocumentErrorComesBeforeAPointError) {
    std::string points = "<trkpt lat=\"1\" lon=\"2\"/>\n<trkpt/>\n";
    for (int i = 0; i < 40; ++i) points += "<trkpt lat=\"1\" lon=\"2\"><ele>1</ele></trkpt>\n";
    points += "<trkpt lat=\"1\" lon=\"2\"><ele>1</elx></trkpt>\n";
    const std::string text = gpx(points);
    for (bool stream : {false, true}) {
        for (size_t chunk : {size_t(1), size_t(64), size_t(1) << 30}) {
            LoadOptions o;
            o.reference = !stream;
            o.chunkBytes = chunk;
            const LoadResult r = loadLogFromText(text, "test.gpx", o);
            EXPECT_NE(r.error.find("Start-end tags mismatch) at line 44"), std::string::npos)
                << stream << " " << chunk << ": " << r.error;
        }
    }
}

namespace {

// A point at 1/2 with these values inside its extensions.
std::string pointWith(const std::string& extensions) {
    return "<trkpt lat=\"1\" lon=\"2\"><extensions>" + extensions + "</extensions></trkpt>\r\n";
}

// Cells 1.. of a row up to its last filled one.
Row filled(const LogTable& t, int r) {
    Row cells = row(t, r);
    // The number cell goes first; a row has at least that one cell, so begin() can be erased.
    // Dropping empty cells at the end lets the expected rows leave out the spare columns, but
    // empty cells between values stay.
    cells.erase(cells.begin());
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

}  // namespace

// A point without an element, or with an empty or shorter motor list, keeps every other value
// in its own column; a point with an element the first lacks gets a column for it at the end.
// The plain reader, the parser's pieces and the whole parse read the same.
TEST(GpxReader, PointsThatDifferFromTheFirstArePlacedByName) {
    // The first point fixes the columns: Voltage, Current, four motor fields and Gas, after Lat
    // and Lon. The later points are measured against it.
    const std::string first =
        "<Voltage>16.8</Voltage><Current>1.5</Current><MotorCurrent>1,2,3,4</MotorCurrent>"
        "<Gas>7</Gas>";
    struct Case {
        const char* what;
        std::vector<std::string> later;  // the points after `first`
        std::vector<Row> rows;           // the header and the points, from column 1
        // Lacking and additional elements are reported separately, and one point can bring both,
        // as the repeated name does. Another order alone gives no warning. Columns added later
        // come at the end in the order they are met, so Temp precedes M5_Current and the first
        // point's columns keep their places.
        std::vector<std::string> warnings;
    } cases[] = {
        {"no Voltage",
         {"<Current>2.5</Current><MotorCurrent>5,6,7,8</MotorCurrent><Gas>8</Gas>"},
         {{"Lat", "Lon", "Voltage", "Current", "M1_Current", "M2_Current", "M3_Current",
           "M4_Current", "Gas"},
          {"1", "2", "16,8", "1,5", "1", "2", "3", "4", "7"},
          {"1", "2", "", "2,5", "5", "6", "7", "8", "8"}},
         {"Point 2 lacks elements of the first point; its values were placed by name."}},
        {"empty motor lists",
         {"<Voltage>16.7</Voltage><Current>2.5</Current><MotorCurrent></MotorCurrent>"
          "<Gas>8</Gas>",
          "<Voltage>16.6</Voltage><Current>3.5</Current><MotorCurrent/><Gas>9</Gas>", first},
         {{"Lat", "Lon", "Voltage", "Current", "M1_Current", "M2_Current", "M3_Current",
           "M4_Current", "Gas"},
          {"1", "2", "16,8", "1,5", "1", "2", "3", "4", "7"},
          {"1", "2", "16,7", "2,5", "", "", "", "", "8"},
          {"1", "2", "16,6", "3,5", "", "", "", "", "9"},
          {"1", "2", "16,8", "1,5", "1", "2", "3", "4", "7"}},
         {"2 points lack elements of the first point; their values were placed by name (the "
          "first is point 2)."}},
        {"a shorter motor list, the last value missing",
         {"<Voltage>16.7</Voltage><Current>2.5</Current><MotorCurrent>5,6</MotorCurrent>",
          "<Voltage>16.6</Voltage><Current>3.5</Current><MotorCurrent>5,6,7,8</MotorCurrent>"},
         {{"Lat", "Lon", "Voltage", "Current", "M1_Current", "M2_Current", "M3_Current",
           "M4_Current", "Gas"},
          {"1", "2", "16,8", "1,5", "1", "2", "3", "4", "7"},
          {"1", "2", "16,7", "2,5", "5", "6"},
          {"1", "2", "16,6", "3,5", "5", "6", "7", "8"}},
         {"2 points lack elements of the first point; their values were placed by name (the "
          "first is point 2)."}},
        {"another order",
         {"<Gas>8</Gas><MotorCurrent>5,6,7,8</MotorCurrent><Current>2.5</Current>"
          "<Voltage>16.7</Voltage>"},
         {{"Lat", "Lon", "Voltage", "Current", "M1_Current", "M2_Current", "M3_Current",
           "M4_Current", "Gas"},
          {"1", "2", "16,8", "1,5", "1", "2", "3", "4", "7"},
          {"1", "2", "16,7", "2,5", "5", "6", "7", "8", "8"}},
         {}},
        {"an element and motor fields the first point lacks",
         {"<Voltage>16.7</Voltage><Temp>30</Temp><Current>2.5</Current>"
          "<MotorCurrent>5,6,7,8,9</MotorCurrent><Gas>8</Gas>",
          "<Voltage>16.6</Voltage><Current>3.5</Current><MotorCurrent>5,6,7,8,9</MotorCurrent>"
          "<Gas>9</Gas><Temp>31</Temp>"},
         {{"Lat", "Lon", "Voltage", "Current", "M1_Current", "M2_Current", "M3_Current",
           "M4_Current", "Gas", "Temp", "M5_Current"},
          {"1", "2", "16,8", "1,5", "1", "2", "3", "4", "7"},
          {"1", "2", "16,7", "2,5", "5", "6", "7", "8", "8", "30", "9"},
          {"1", "2", "16,6", "3,5", "5", "6", "7", "8", "9", "31", "9"}},
         {"2 points have elements the first point lacks; they were placed in columns added "
          "after the others (the first is point 2)."}},
        {"a repeated name, once less",
         {"<Voltage>16.7</Voltage><Voltage>16.6</Voltage><Gas>8</Gas>"},
         {{"Lat", "Lon", "Voltage", "Current", "M1_Current", "M2_Current", "M3_Current",
           "M4_Current", "Gas", "Voltage"},
          {"1", "2", "16,8", "1,5", "1", "2", "3", "4", "7"},
          {"1", "2", "16,7", "", "", "", "", "", "8", "16,6"}},
         {"Point 2 lacks elements of the first point; its values were placed by name.",
          "Point 2 has elements the first point lacks; they were placed in columns added after "
          "the others."}},
    };
    for (const Case& c : cases) {
        std::string points = pointWith(first);
        for (const std::string& p : c.later) points += pointWith(p);
        // Attributes on the extensions leave the points to the parser's pieces.
        std::string parsed = points;
        for (size_t at = 0; (at = parsed.find("<extensions>", at)) != std::string::npos;)
            parsed.replace(at, 12, "<extensions a=\"1\">");
        for (const std::string& text : {points, parsed}) {
            for (size_t chunk : {size_t(1), size_t(1) << 20}) {
                const LoadResult r = load(gpx(text), chunk);
                ASSERT_EQ(r.status, LoadStatus::Ok) << c.what << ": " << r.error;
                ASSERT_EQ(r.table.rowCount(), static_cast<int>(c.rows.size())) << c.what;
                for (int n = 0; n < r.table.rowCount(); ++n)
                    EXPECT_EQ(filled(r.table, n), c.rows[static_cast<size_t>(n)])
                        << c.what << ", row " << n;
                EXPECT_EQ(r.warnings, c.warnings) << c.what;
                // Each warning is an information line too.
                for (const std::string& w : c.warnings)
                    EXPECT_NE(std::find(r.information.begin(), r.information.end(), w),
                              r.information.end())
                        << c.what;
            }
        }
    }
}

// Random logs whose points each lack some elements or motor fields: every cell read is the
// value written under its column's name, in pieces and whole, and the warning counts the
// points that lack anything.
TEST(GpxReader, RandomlyIncompletePointsKeepEveryValueUnderItsName) {
    const std::vector<std::string> names = {"ele",      "Altimeter",    "Voltage", "Current",
                                            "Capacity", "MotorCurrent", "Gas",     "Compass"};
    uint64_t seed = 2024;
    auto next = [&seed](uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    for (int log = 0; log < 40; ++log) {
        const int points = 20 + static_cast<int>(next(150));
        // What each point holds, by column name.
        std::vector<std::map<std::string, std::string>> expected(points + 1);
        std::string text;
        int lacking = 0, firstLacking = 0;
        // Counts from 1 so that p is also the table row; entry 0 of expected, the header's place,
        // stays empty.
        for (int p = 1; p <= points; ++p) {
            std::string ext;
            bool lacks = false;
            for (const std::string& name : names) {
                // The first point is always complete, because a point lacks something only in
                // comparison with it. After that, each element is left out about one time in
                // eight.
                if (p > 1 && next(8) == 0) {
                    lacks = true;
                    continue;
                }
                const std::string v = std::to_string(next(1000)) + "." + std::to_string(next(10));
                if (name == "MotorCurrent") {
                    // After the first point, about one list in six is short, with 0 to 3 fields
                    // instead of 4; 0 gives an empty element. A short list counts as lacking just
                    // as a missing element does.
                    const int fields = p > 1 && next(6) == 0 ? static_cast<int>(next(4)) : 4;
                    lacks = lacks || fields < 4;
                    std::string list;
                    for (int f = 1; f <= fields; ++f) {
                        const std::string m = std::to_string(next(90));
                        std::string column = "M";  // (gcc 12 warns of "M" + a string)
                        column += std::to_string(f) + "_Current";
                        expected[p][column] = m;
                        list += (f > 1 ? "," : "") + m;
                    }
                    ext += "<MotorCurrent>" + list + "</MotorCurrent>";
                    continue;
                }
                // Holds what the table must show, while ext gets what the log says: for v = 512.7
                // the log has 512.7,7 for Compass and the cell must read 512,7;7.
                expected[p][name] = name == "Compass" ? v + ";7" : v;
                std::replace(expected[p][name].begin(), expected[p][name].end(), '.', ',');
                ext += "<" + name + ">" + (name == "Compass" ? v + ",7" : v) + "</" + name + ">";
            }
            // The count goes up only for a point that lacks something, and the comparison sees its
            // value before that, so firstLacking is set once, at the first such point.
            if (lacks && lacking++ == 0) firstLacking = p;
            // About a third of the later points get an attribute on extensions, which takes them
            // to the parser's pieces, so one log can mix both ways of reading. The first point is
            // plain.
            text += p == 1 || next(3) ? pointWith(ext)
                                      : "<trkpt lat=\"1\" lon=\"2\"><extensions a=\"1\">" + ext +
                                            "</extensions></trkpt>\r\n";
        }
        const std::vector<std::string> warnings =
            lacking == 0 ? std::vector<std::string>{}
            : lacking == 1
                ? std::vector<std::string>{"Point " + std::to_string(firstLacking) +
                                           " lacks elements of the first point; its values "
                                           "were placed by name."}
                : std::vector<std::string>{std::to_string(lacking) +
                                           " points lack elements of the first point; their "
                                           "values were placed by name (the first is point " +
                                           std::to_string(firstLacking) + ")."};
        for (size_t chunk : {size_t(1), size_t(700), size_t(1) << 20}) {
            const LoadResult r = load(gpx(text), chunk);
            ASSERT_EQ(r.status, LoadStatus::Ok) << log << ": " << r.error;
            ASSERT_EQ(r.table.rowCount(), points + 1) << log;
            EXPECT_EQ(r.warnings, warnings) << log << " " << chunk;
            for (int p = 1; p <= points; ++p)
                for (int c = 3; c < r.table.columnCount(); ++c) {
                    // Looks the value up by the header's name, so the test does not depend on the
                    // order of columns. Columns 0 to 2, number and position, are not in expected
                    // and are left out. A spare column has an empty name, is not found, and must
                    // be empty.
                    const std::string name(r.table.cell(c, 0));
                    const auto it = expected[p].find(name);
                    ASSERT_EQ(r.table.cell(c, p), it == expected[p].end() ? "" : it->second)
                        << "log " << log << ", point " << p << ", " << name;
                }
        }
    }
}
