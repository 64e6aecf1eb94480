// The plot command through the real tool: the module it loads, the files it writes and what
// it says, with no display to draw on.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>

#include "../support/gpxlog.h"
#include "../support/toolrun.h"

using ts::test::CliRun;
using ts::test::readFile;

namespace fs = std::filesystem;

namespace {

const std::string kDemo = std::string(TS_SAMPLES) + "/demo-flight.gpx";
// Without these the tool has no display; it must not need one.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

CliRun Plot(std::vector<std::string> args) {
    args.insert(args.begin(), "plot");
    return ts::test::RunTool(args, kNoDisplay);
}

// Width and height from the PNG header; none for anything else.
std::optional<std::pair<int, int>> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    const auto be = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return std::pair{be(16), be(20)};
}

// Every text of an SVG file, each between '|'; empty when it does not parse.
std::string SvgTexts(const std::string& path) {
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return {};
    std::string texts = "|";
    for (const pugi::xpath_node& n : doc.select_nodes("//*[local-name()='text']"))
        texts += std::string(n.node().child_value()) + "|";
    return texts;
}

struct PlotCli : ::testing::Test {
    std::string path(const std::string& name) const {
        return dir.filePath(name.c_str()).toStdString();
    }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(PlotCli, PngHasTheSizeAsked) {
    const struct {
        std::vector<std::string> size;
        int width, height;
    } cases[] = {{{}, 1200, 600}, {{"--size", "640x480"}, 640, 480}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {kDemo, "--chart", "Battery", "-o", path("b.png")};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const CliRun r = Plot(args);
        // No display, and nothing said: Qt's remarks on its surroundings are not passed on.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(PngSize(readFile(path("b.png"))), std::pair(c.width, c.height));
    }
}

TEST_F(PlotCli, SvgKeepsTheChartsTextsAsText) {
    const CliRun r = Plot({kDemo, "--chart", "Battery", "-o", path("b.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string texts = SvgTexts(path("b.svg"));
    for (const char* text : {"|Battery|", "|Point|", "|Voltage (V)|", "|1000|", "|2000|"})
        EXPECT_NE(texts.find(text), std::string::npos) << text << " in " << texts;
}

// The PDF's texts are text: pdftotext finds the time axis's "m:ss" labels.
// --title draws the chart's name and the log's name and date above the chart, in every
// format; without it the image is the chart alone, the same bytes each time.
TEST_F(PlotCli, TitleNamesTheChartAndTheLog) {
    const auto plot = [&](const std::string& out, bool title) {
        std::vector<std::string> args = {kDemo, "--chart", "Battery", "-o", path(out)};
        if (title) args.push_back("--title");
        const CliRun r = Plot(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return readFile(path(out));
    };
    const std::string plain = plot("plain.png", false);
    EXPECT_EQ(plot("again.png", false), plain);
    const std::string titled = plot("titled.png", true);
    EXPECT_NE(titled, plain);
    EXPECT_EQ(PngSize(titled), std::pair(1200, 600));
    plot("titled.svg", true);
    plot("plain.svg", false);
    const std::string texts = SvgTexts(path("titled.svg"));
    EXPECT_NE(texts.find("|Battery|demo-flight.gpx, 2026-05-14|"), std::string::npos) << texts;
    EXPECT_EQ(SvgTexts(path("plain.svg")).find("demo-flight.gpx"), std::string::npos);
}

TEST_F(PlotCli, PdfKeepsTheTimeAxisLabelsAsText) {
    const CliRun r = Plot({kDemo, "--chart", "Battery", "--x", "flight", "-o", path("b.pdf")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string command = "pdftotext '" + path("b.pdf") + "' '" + path("b.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "pdftotext (poppler-utils) is needed";
    const std::string text = readFile(path("b.txt"));
    for (const char* label : {"0:00", "20:00", "40:00", "Flight time", "Current (A)"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
}

// One file per chart, named after it; the folder is made, and the files are listed.
TEST_F(PlotCli, AllWritesOneFilePerChart) {
    const CliRun r = Plot({kDemo, "--all", "--format", "svg", "-o", path("new/charts")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(path("new/charts")))
        files.insert(e.path().filename().string());
    const std::set<std::string> expected = {"Altitude_barometric.svg",
                                            "Altitude_GPS.svg",
                                            "Battery.svg",
                                            "Battery_capacity.svg",
                                            "Motor_currents.svg",
                                            "Motor_temperatures.svg",
                                            "Attitude.svg",
                                            "Flags.svg",
                                            "Track.svg"};
    EXPECT_EQ(files, expected);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 9) << r.out;
    EXPECT_NE(SvgTexts(path("new/charts/Track.svg")).find("|Lat|"), std::string::npos);

    // Names that are not safe file names, and two that come out the same; a chart file without
    // a byte-order mark is Latin-1.
    const std::string ini = write("own.ini",
                                  "[Chart1]\nChartName=H\xF6he/Spannung\nSeries1Ident=Voltage\n"
                                  "[Chart2]\nChartName=A B\nSeries1Ident=Voltage\n"
                                  "[Chart3]\nChartName=A.B\nSeries1Ident=Current\n"
                                  "[Chart4]\nChartName=No data\nSeries1Ident=NoSuchColumn\n");
    const CliRun own = Plot({kDemo, "--all", "--ini", ini, "-o", path("own")});
    EXPECT_EQ(own.status, 0) << own.err;
    for (const char* name : {"Höhe_Spannung.png", "A_B.png", "A_B_2.png"})
        EXPECT_TRUE(PngSize(readFile(path("own/") + name))) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(path("own")), fs::directory_iterator()), 3);
    EXPECT_NE(own.err.find("'No data' finds none of its columns"), std::string::npos) << own.err;
}

// The time axis as the tool draws it: one mark for a gap and round times after it, the time
// of day as a log with a zone writes it, and a clock that steps back standing still there and
// going on: the points after it get their labels.
TEST_F(PlotCli, TimeAxesOfGapsZonesAndClocksThatStepBack) {
    // Points a second apart from each start (seconds of the day), written in `zone`.
    const auto log = [&](const std::string& name, std::vector<std::pair<int, int>> runs,
                         const std::string& zone) {
        ts::test::GpxLog gpx;
        for (const auto& [start, points] : runs)
            for (int s = start; s < start + points; ++s) {
                char time[40];
                std::snprintf(time, sizeof time, "2026-05-14T%02d:%02d:%02d", s / 3600, s / 60 % 60,
                              s % 60);
                gpx.point("48.1", "11.5", {{"time", time + zone}}, {{"Voltage", "25"}});
            }
        return write(name, gpx.text());
    };
    const int ten = 10 * 3600;
    const struct {
        std::string log;
        std::string x;
        std::vector<std::string> shown, notShown;
    } cases[] = {
        {log("gap.gpx", {{ten, 600}, {ten + 2400, 600}}, "Z"),
         "flight",
         {"|0:00|", "|5:00|", "|40:00|", "|45:00|"},
         {"|10:00|", "|20:00|", "|30:00|", "|35:00|"}},
        {log("zone.gpx", {{ten + 17, 600}}, "+02:00"),
         "clock",
         {"|10:02:00|", "|10:10:00|"},
         {"|08:02:00|", "|08:10:00|"}},
        {log("back.gpx", {{ten, 600}, {ten - 600, 600}}, "Z"),
         "clock",
         {"|10:00:00|", "|10:05:00|", "|10:10:00|", "|10:15:00|"},
         {}},
    };
    for (const auto& c : cases) {
        const CliRun r = Plot({c.log, "--chart", "Battery", "--x", c.x, "-o", path("t.svg")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string texts = SvgTexts(path("t.svg"));
        for (const std::string& label : c.shown)
            EXPECT_NE(texts.find(label), std::string::npos)
                << c.log << ": " << label << " in " << texts;
        for (const std::string& label : c.notShown)
            EXPECT_EQ(texts.find(label), std::string::npos)
                << c.log << ": " << label << " in " << texts;
    }
}

TEST_F(PlotCli, UnknownChartIsAUsageErrorNamingTheCharts) {
    const CliRun r = Plot({kDemo, "--chart", "Batery", "-o", path("b.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no chart named 'Batery'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Altitude barometric, Altitude GPS, Battery,"), std::string::npos);
    EXPECT_FALSE(fs::exists(path("b.png")));
}

TEST_F(PlotCli, FailuresNameTheFileAndWriteNothing) {
    const std::string untimed = write(
        "untimed.gpx",
        "<gpx><trk><trkseg>"
        "<trkpt lat=\"48.1\" lon=\"11.5\"><extensions><Voltage>25.1</Voltage></extensions></trkpt>"
        "<trkpt lat=\"48.2\" lon=\"11.6\"><extensions><Voltage>25.0</Voltage></extensions></trkpt>"
        "</trkseg></trk></gpx>");
    const std::string aFile = write("a-file", "x");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{path("missing.gpx"), "--chart", "Battery", "-o", path("x.png")}, 1, "missing.gpx"},
        {{kDemo, "--chart", "Battery", "-o", path("no/folder/x.png")}, 1, "no/folder/x.png"},
        {{kDemo, "--chart", "Battery", "-o", path("x.bmp")}, 2, "x.bmp"},
        {{untimed, "--chart", "Battery capacity", "-o", path("x.png")}, 1, "finds none"},
        {{kDemo, "--all", "-o", aFile}, 1, "a-file"},
        {{kDemo, "--chart", "Battery", "--size", "99x600", "-o", path("x.png")}, 2, "--size"},
    };
    for (const auto& c : cases) {
        const CliRun r = Plot(c.args);
        EXPECT_EQ(r.status, c.status) << c.err << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path("x.png")) || fs::exists(path("x.bmp"))) << c.err;
    }
    // A time axis on a log without times: point numbers, and a note.
    const CliRun r = Plot({untimed, "--chart", "Battery", "--x", "clock", "-o", path("u.svg")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("no readable times in this log"), std::string::npos) << r.err;
    EXPECT_NE(SvgTexts(path("u.svg")).find("|Point|"), std::string::npos);
}
