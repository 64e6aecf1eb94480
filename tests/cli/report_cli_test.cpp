// The report command through the real tool: the PDF read back with poppler's tools, with no
// display to draw on.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/toolrun.h"

using ts::test::CliRun;
using ts::test::readFile;

namespace {

const std::string kDemo = std::string(TS_SAMPLES) + "/demo-flight.gpx";
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                             "SOURCE_DATE_EPOCH"};

CliRun Tool(std::vector<std::string> args) { return ts::test::RunTool(args, kNoDisplay); }

// Runs of blanks as one space. (No std::regex: GCC 12 warns inside it under the sanitizers.)
std::string Blanked(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank)
            out += c;
        else if (out.empty() || out.back() != ' ')
            out += ' ';
    }
    return out;
}

// What a poppler tool prints for the file; its lines joined by blanks, runs of blanks as one.
std::string Poppler(const std::string& tool, const std::string& pdf, bool joined = true) {
    const std::string out = pdf + "." + tool + ".txt";
    const std::string command = tool + (tool == "pdftotext" ? " -layout" : "") + " '" + pdf + "' " +
                                (tool == "pdftotext" ? "'" + out + "'" : "> '" + out + "'");
    if (std::system(command.c_str()) != 0) return "(" + tool + " from poppler-utils failed)";
    std::string text = readFile(out);
    if (!joined) return text;
    return Blanked(text);
}

struct ReportCli : ::testing::Test {
    std::string path(const std::string& name) const {
        return dir.filePath(name.c_str()).toStdString();
    }
    QTemporaryDir dir;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// The demo flight's report: its facts, the verdict, the figures, every check that did not
// pass with the finding the check command gives, the first logged fault and the footers.
TEST_F(ReportCli, DemoFlightReadsBack) {
    const CliRun r = Tool({"report", kDemo, "-o", path("demo.pdf")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string text = Poppler("pdftotext", path("demo.pdf"));
    for (const char* part : {"Flight report",
                             "Pilot J. Berger",
                             "Copter type VD-6 Survey",
                             "Serial number VD6-2104-0187",
                             "Firmware VD FC-V3.2 HW 2.1 / NC 1.14a",
                             "Flight date 2026-05-14 10:00:00 UTC",
                             "Flight check: Do not fly until checked",
                             "Points 3,000",
                             "Flight time 0:49:34, take-off at point 16, landing at point 2,990",
                             "Lowest voltage 21,30 V at point 2,925",
                             "Logged faults 21",
                             "Home",
                             "End",
                             "50 m",
                             "Charts over flight time",
                             "Battery",
                             "Flight time",
                             "Motor temperatures",
                             "21 logged faults",
                             "129 10:02:08 AvaiableMotorPower 5x MOTOR RESTART"})
        EXPECT_TRUE(Has(text, part)) << part << " in " << text;

    const CliRun check = Tool({"check", kDemo});
    ASSERT_EQ(check.status, 0) << check.err;
    std::istringstream lines(check.out);
    int notPassed = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
        if (tab == std::string::npos || line.compare(tab + 1, tab2 - tab - 1, "pass") == 0)
            continue;
        ++notPassed;
        const std::string finding = Blanked(line.substr(tab2 + 1));
        EXPECT_TRUE(Has(text, finding)) << finding;
    }
    EXPECT_GT(notPassed, 0);

    const std::string info = Poppler("pdfinfo", path("demo.pdf"));
    EXPECT_TRUE(Has(info, "Pages: 4 ")) << info;
    EXPECT_TRUE(Has(info, "(A4)")) << info;
    EXPECT_TRUE(Has(info, "CreationDate: Thu May 14 10:00:00 2026 UTC")) << info;
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(Has(text, "demo-flight.gpx page " + std::to_string(k) + " of 4 TrackScope2 "))
            << k;
    // Every font is embedded.
    const std::string fonts = Poppler("pdffonts", path("demo.pdf"), false);
    EXPECT_TRUE(Has(fonts, "DejaVuSans ")) << fonts;
    std::istringstream rows(fonts);
    int fontRows = 0;
    for (std::string row; std::getline(rows, row);)
        if (row.find("TrueType") != std::string::npos) {
            ++fontRows;
            EXPECT_TRUE(Has(Blanked(row), "Identity-H yes ")) << row;
        }
    EXPECT_GT(fontRows, 0) << fonts;
}

// The same log gives the same bytes; SOURCE_DATE_EPOCH dates it instead of the log's start;
// --paper letter is Letter.
TEST_F(ReportCli, SameLogSameBytes) {
    ASSERT_EQ(Tool({"report", kDemo, "-o", path("a.pdf")}).status, 0);
    ASSERT_EQ(Tool({"report", kDemo, "-o", path("b.pdf")}).status, 0);
    EXPECT_EQ(readFile(path("a.pdf")), readFile(path("b.pdf")));

    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const CliRun dated = ts::test::RunTool({"report", kDemo, "-o", path("c.pdf")},
                                           {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(dated.status, 0) << dated.err;
    EXPECT_TRUE(Has(readFile(path("c.pdf")), "/CreationDate (D:20231114221320Z)"));
    EXPECT_EQ(readFile(path("c.pdf")).size(), readFile(path("a.pdf")).size());

    ASSERT_EQ(Tool({"report", kDemo, "--paper", "letter", "-o", path("l.pdf")}).status, 0);
    EXPECT_TRUE(Has(Poppler("pdfinfo", path("l.pdf")), "612 x 792 pts (letter)"));
}

// A log cut short in the air: the map marks its last known position, the figures say so.
TEST_F(ReportCli, LogCutInTheAirSaysWhereItWasLastSeen) {
    const std::string demo = readFile(kDemo);
    std::ofstream(path("crash.gpx"), std::ios::binary) << demo.substr(0, demo.size() * 6 / 10);
    const CliRun r = Tool({"report", path("crash.gpx"), "-o", path("crash.pdf")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = Poppler("pdftotext", path("crash.pdf"));
    EXPECT_TRUE(Has(text, "the log ends in the air at ")) << text;
    EXPECT_TRUE(Has(text, "Last known position")) << text;
    EXPECT_TRUE(Has(text, "crash.gpx page 1 of ")) << text;
}

// What cannot be done is one clear error and no file.
TEST_F(ReportCli, ErrorsWriteNothing) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{kDemo, "-o", path("no/such/folder/r.pdf")}, 1, path("no/such/folder/r.pdf")},
        {{kDemo, "-o", path("r.pdf"), "--paper", "a3"}, 2, "--paper takes a4 or letter"},
        {{kDemo, "-o", path("r.png")}, 2, "the name must end in .pdf"},
        {{kDemo}, 2, "report needs -o REPORT.pdf"},
        {{path("gone.gpx"), "-o", path("r.pdf")}, 1, "gone.gpx"},
        {{kDemo, "-o", path("r.pdf"), "--tiles", path("none.mbtiles")}, 1, "none.mbtiles: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "report");
        const CliRun r = Tool(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Has(r.err, c.err)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(path("r.pdf")));
        EXPECT_FALSE(std::filesystem::exists(path("no")));
    }
}

// A tile folder named with --tiles is drawn under the track (its images in the PDF); without it
// the report has none.
TEST_F(ReportCli, TilesNamedAreDrawnUnderTheTrack) {
    // One pixel of colour as each tile, over the demo flight's area at every zoom to 19.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x50, 0x68, 0x70, 0x00, 0x00, 0x01, 0xa4, 0x00, 0xe1, 0xad, 0xd3, 0xa7,
        0x81, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const auto column = [](double lon, int z) { return int((lon + 180) / 360 * (1 << z)); };
    const auto row = [](double lat, int z) {
        const double r = lat * M_PI / 180;
        return int((1 - std::log(std::tan(r) + 1 / std::cos(r)) / M_PI) / 2 * (1 << z));
    };
    for (int z = 0; z <= 19; ++z)
        for (int x = column(11.570, z); x <= column(11.585, z); ++x)
            for (int y = row(48.145, z); y <= row(48.130, z); ++y) {
                const std::string folder =
                    path("tiles/" + std::to_string(z) + "/" + std::to_string(x));
                std::filesystem::create_directories(folder);
                std::ofstream(folder + "/" + std::to_string(y) + ".png", std::ios::binary)
                    .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
            }
    const CliRun with = Tool({"report", kDemo, "-o", path("tiles.pdf"), "--tiles", path("tiles")});
    ASSERT_EQ(with.status, 0) << with.err;
    const CliRun without = Tool({"report", kDemo, "-o", path("plain.pdf")});
    ASSERT_EQ(without.status, 0) << without.err;
    // pdfimages -list: two heading lines, then a line per image.
    const auto images = [this](const std::string& pdf) {
        const std::string list = path(pdf + ".list");
        if (std::system(("pdfimages -list '" + path(pdf) + "' > '" + list + "'").c_str()) != 0)
            return -1L;
        const std::string listing = readFile(list);
        return static_cast<long>(std::count(listing.begin(), listing.end(), '\n')) - 2;
    };
    EXPECT_GT(images("tiles.pdf"), 0);
    EXPECT_EQ(images("plain.pdf"), 0);
}
