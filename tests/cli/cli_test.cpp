#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../support/clirun.h"
#include "../support/scopedenv.h"
#include "clitool.h"
#include "columnvalue.h"
#include "logloader.h"
#include "numbers.h"

namespace fs = std::filesystem;

using ts::test::cli;
using ts::test::CliRun;
using ts::test::readFile;

namespace {

std::string fixture(const std::string& name) { return std::string(TS_FIXTURES) + "/" + name; }

std::string writeTemp(const std::string& name, const std::string& content) {
    const fs::path p = fs::temp_directory_path() / ("ts_cli_" + name);
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
}

const std::string kCodes = std::string(TS_DATA) + "/errorcodes.txt";

}  // namespace

TEST(Cli, TableWritesTheSaveCsvFormat) {
    const CliRun r = cli({"table", fixture("small-flight.gpx")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, readFile(fixture("small-flight.csv")));

    const std::string out = (fs::temp_directory_path() / "ts_cli_table.csv").string();
    EXPECT_EQ(cli({"table", fixture("small-flight.gpx"), "-o", out}).status, 0);
    EXPECT_EQ(readFile(out), readFile(fixture("small-flight.csv")));
    fs::remove(out);
}

TEST(Cli, InfoPrintsMemoLinesThenStatistics) {
    const CliRun r = cli({"info", fixture("small-flight.gpx"), "--errorcodes", kCodes});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Firmware: FC 2.1\nA: 1\n\nB:\nC: 2\nD: 3\n\n2 errors found !\nStatistics:\n"
              "Voltage;15,2 V;16,8 V;2;1\nCurrent;12,5 A;30,1 A;1;2\n"
              "MagnetField;10000,0 %;-10000,0 %;0;0\nsat;4,0 ;12,0 ;3;2\n");
}

TEST(Cli, ErrorsInWalkOrderAndDecodedTable) {
    const CliRun e = cli({"errors", fixture("small-flight.gpx"), "--errorcodes", kCodes});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out, "1,9\n3,9\n2 errors found !\n");
    const CliRun d = cli({"decode", fixture("small-flight.gpx"), "--errorcodes", kCodes});
    EXPECT_EQ(d.status, 0);
    EXPECT_NE(d.out.find(";16,8 V;12,5 A;123,5 | 80,25;"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("100 | 200 Diff:100"), std::string::npos);
}

TEST(Cli, ValueShowsTextFlagRecordAndCount) {
    const CliRun r = cli({"value", "FCFlags2", "0x10,0x04"});
    EXPECT_EQ(r.out, "0x10,0x04: MOT OFF NOFLY EMERG_LAND FAILSAFE \nerror\nrecorded\ncounted 2\n");
    EXPECT_EQ(cli({"value", "time", "12:00"}).out, "12:00\nnone\n-\ncounted 0\n");
    EXPECT_EQ(cli({"value", "Altimeter", "1234,'+'"}).out, "61,70 m   up   \nnone\n-\ncounted 0\n");
}

TEST(Cli, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"nonsense"},
                                               {"table"},
                                               {"table", "a.gpx", "b.gpx"},
                                               {"table", "a.gpx", "-o"},
                                               {"info", "a.gpx", "--bogus"},
                                               {"verify", "a.gpx", "--seed", "70000"},
                                               {"value", "Voltage"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(r.err.empty());
    }
}

namespace {
// Whether the troff text names the option, and not a longer one that begins with it ("--time"
// of "--time-source").
bool NamesOption(const std::string& page, const std::string& option) {
    std::string troff;
    for (const char c : option) troff += c == '-' ? std::string("\\-") : std::string(1, c);
    for (size_t at = page.find(troff); at != std::string::npos; at = page.find(troff, at + 1)) {
        const size_t end = at + troff.size();
        const bool longer =
            (at > 0 && page[at - 1] == '-') || page.compare(end, 2, "\\-") == 0 ||
            (end < page.size() && std::isalnum(static_cast<unsigned char>(page[end])));
        if (!longer) return true;
    }
    return false;
}
}  // namespace

// The man page is written by hand: every command of the tool and every option it takes needs
// its place there.
TEST(Cli, ManPageDescribesEveryCommandAndOption) {
    const std::string page = readFile(TS_MAN_PAGE);
    ASSERT_FALSE(page.empty());
    for (const ts::CliCommand& c : ts::CliCommands()) {
        EXPECT_NE(page.find("\n.BI \"" + std::string(c.name) + " "), std::string::npos)
            << "no entry for the command " << c.name;
        for (const std::vector<std::string>* options : {&c.options.valued, &c.options.switches})
            for (const std::string& option : *options)
                EXPECT_TRUE(NamesOption(page, option)) << c.name << " " << option;
    }
}

TEST(Cli, HostileFilesGiveOneErrorLineAndStatusOne) {
    std::string binary(4096, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131) & 0xFF);
    const std::string good = readFile(fixture("small-flight.gpx"));
    struct Case {
        std::string name, content, expect;
    } cases[] = {
        {"empty.gpx", "", "not a valid GPX document"},
        {"no complete point.gpx", good.substr(0, good.find("</trkpt>")),
         "not a valid GPX document"},
        {"binary.gpx", binary, "NUL bytes beside every other byte value"},
        {"text.gpx", "just some text", "not a valid GPX document"},
        {"noattr.gpx", "<gpx><trk><trkseg><trkpt><ele>1</ele></trkpt></trkseg></trk></gpx>",
         "track point 1 has fewer than two attributes"},
    };
    for (const Case& c : cases) {
        const std::string path = writeTemp(c.name, c.content);
        for (const char* cmd : {"table", "info", "errors", "verify"}) {
            const CliRun r = cli({cmd, path});
            EXPECT_EQ(r.status, 1) << c.name << " " << cmd;
            EXPECT_TRUE(r.out.empty()) << c.name << " " << cmd;
            EXPECT_EQ(r.err.find(path + ": "), 0u) << r.err;
            EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        fs::remove(path);
    }
    const CliRun missing = cli({"info", "/nonexistent/x.gpx"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "/nonexistent/x.gpx: GPX-File not found !\n");
}

TEST(Cli, EntityDefinitionsAreNotExpanded) {
    const std::string path =
        writeTemp("entities.gpx",
                  "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                  "\"&a;&a;&a;&a;&a;&a;\">"
                  "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><gpx><trk><trkseg><trkpt lat=\"1\" "
                  "lon=\"2\"><x>&c;</x></trkpt>"
                  "</trkseg></trk></gpx>");
    const CliRun r = cli({"table", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1;1;2;\"&c;\";"), std::string::npos) << r.out;
    fs::remove(path);
}

TEST(Cli, FailedOutputLeavesNoFile) {
    const CliRun r = cli({"table", fixture("small-flight.gpx"), "-o", "/nonexistent-dir/out.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/nonexistent-dir/out.csv"), std::string::npos);
    EXPECT_FALSE(fs::exists("/nonexistent-dir/out.csv"));
}

TEST(Cli, VerifyListsDamagedRowsInListOrder) {
    const CliRun bad = cli({"verify", fixture("checksum-damaged.gpx")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "3\n36\n5\nAll: 50993\nFile checksum: ERROR\n");
    const CliRun good = cli({"verify", fixture("checksum-good.gpx")});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out.substr(good.out.find("File")), "File checksum: OK\n");
    const CliRun none = cli({"verify", fixture("checksum-none.gpx")});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out.substr(none.out.find("File")), "File checksum: none\n");
    // info adds the total only when asked to verify
    EXPECT_EQ(cli({"info", fixture("checksum-good.gpx")}).out.find("All: "), std::string::npos);
    EXPECT_NE(cli({"info", fixture("checksum-good.gpx"), "--verify"}).out.find("All: "),
              std::string::npos);
}

TEST(Cli, ChartsReportsWhatADefinitionFileBuilds) {
    const std::string ini = writeTemp(
        "charts.ini",
        "[Chart1]\r\nChartName=Power\r\nChartYMax=50\r\nSeries1Ident=Voltage\r\n"
        "Series2Ident=Current\r\nSeries2Name=Amps\r\n"
        "[Chart2]\r\nChartType=LineExt\r\nChartX=Lon\r\nChartXInvert=1\r\nSeries1Ident=Lat\r\n"
        "[Chart3]\r\nSeries1Ident=NoSuchColumn\r\n");
    const CliRun r = cli({"charts", fixture("small-flight.gpx"), "--ini", ini});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "chart\tname=Power\ttag=0\tymin=auto\tymax=50\txmin=auto\txmax=auto\txinverted=0\n"
        "series\ttitle=Voltage\tkind=line\tpoints=3\tfirst=1,16.8\tlast=3,16.8\tcolours=auto:3\n"
        "series\ttitle=Amps\tkind=line\tpoints=2\tfirst=1,12.5\tlast=2,30.1\tcolours=auto:2\n"
        "chart\tname=Chart2\ttag=1\tymin=auto\tymax=auto\txmin=auto\txmax=auto\txinverted=1\n"
        "series\ttitle=Lat\tkind=point\tpoints=3\tfirst=9.25,48.5\tlast=9.27,48.7\tcolours=auto:3\n"
        "series\ttitle=Lat\tkind=line\tpoints=3\tfirst=9.25,48.5\tlast=9.27,48.7\tcolours=auto:"
        "3\n");

    EXPECT_EQ(cli({"charts", fixture("small-flight.gpx"), "--ini", "/no/such.ini"}).status, 2);
    EXPECT_EQ(cli({"charts", "/no/such.gpx", "--ini", ini}).status, 1);
    // The shipped default file builds its charts on any log without failing.
    const CliRun d = cli({"charts", fixture("small-flight.gpx")});
    EXPECT_EQ(d.status, 0) << d.err;

    // Charts past the limit are named on standard error; those read are reported.
    std::string many;
    for (int c = 1; c <= 70; ++c)
        many += "[Chart" + std::to_string(c) + "]\nSeries1Ident=Voltage\n";
    const std::string manyIni = writeTemp("many.ini", many);
    const CliRun m = cli({"charts", fixture("small-flight.gpx"), "--ini", manyIni});
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(m.err, manyIni +
                         ": only the first 64 charts and 128 series are read; left out: Chart65 "
                         "to Chart70\n");
    EXPECT_EQ(std::count(m.out.begin(), m.out.end(), '\n'), 128) << m.out;
}

TEST(Cli, KmlWritesTheTrackFile) {
    const std::string out = (fs::temp_directory_path() / "ts_cli_track.kml").string();
    const CliRun r = cli({"kml", fixture("kml-edge.gpx"), "-o", out, "--extrude", "--raw-gps"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    EXPECT_TRUE(readFile(out) == readFile(fixture("kml-edge-extrude-raw.kml")));

    // Without ele_raw the raw-GPS switch falls back to the altimeter, as in the window.
    const std::string noRaw = writeTemp(
        "noraw.gpx",
        "<gpx><trk><trkseg><trkpt lat=\"1.5\" lon=\"2.5\"><extensions><Altimeter>1234</Altimeter>"
        "</extensions></trkpt></trkseg></trk></gpx>");
    EXPECT_EQ(cli({"kml", noRaw, "-o", out, "--raw-gps"}).status, 0);
    EXPECT_NE(readFile(out).find(" <gx:coord>2.5 1.5 61.70</gx:coord>\r\n"), std::string::npos);

    // Without -o the file goes to a private folder in the temporary folder; the path is printed.
    const fs::path tmp = fs::temp_directory_path() / "ts_cli_tmpdir";
    fs::create_directories(tmp);
    const CliRun t = [&] {
        const ts::test::ScopedEnv tmpDir("TMPDIR", tmp.string());
        const ts::test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
        return cli({"kml", noRaw});
    }();
    EXPECT_EQ(t.status, 0) << t.err;
    const fs::path written = t.out.substr(0, t.out.size() - 1);
    EXPECT_EQ(written.filename(), "~trackscopedata.kml");
    EXPECT_EQ(written.parent_path().parent_path(), tmp);
    EXPECT_TRUE(fs::is_regular_file(written));

    EXPECT_EQ(cli({"kml", noRaw, "-o", "/nonexistent-dir/t.kml"}).status, 1);
    EXPECT_EQ(cli({"kml", "/nonexistent/x.gpx"}).status, 1);
    EXPECT_EQ(cli({"kml", noRaw, "--bogus"}).status, 2);
    fs::remove_all(tmp);
    fs::remove(out);
    fs::remove(noRaw);
}

// Another program reads the track as the log has it: gpsbabel, which takes gx:coord values only
// when they are separated by blanks. It prints six decimals of a degree and one of a metre.
TEST(Cli, KmlTrackReadsBackInGpsbabel) {
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gpsbabel";
    const std::string log = std::string(TS_SAMPLES) + "/demo-flight.gpx";
    const std::string kml = (fs::temp_directory_path() / "ts_cli_babel.kml").string();
    ASSERT_EQ(cli({"kml", log, "-o", kml}).status, 0);
    const std::string csv = kml + ".csv";
    ASSERT_EQ(std::system(("gpsbabel -t -i kml -f " + kml + " -o unicsv,utc=0 -F " + csv).c_str()),
              0);
    const ts::LoadResult table = ts::loadLog(log);
    ASSERT_EQ(table.status, ts::LoadStatus::Ok);
    const auto number = [&](const char* column, int row, int field = 0) {
        return *ts::ReadDecimal(ts::ColumnValue(table.table, column, row, field));
    };

    std::istringstream lines(readFile(csv));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, line.find_last_not_of("\r") + 1),
              "No,Latitude,Longitude,Altitude,Date,Time");
    int row = 0;
    while (std::getline(lines, line) && row < table.table.rowCount()) {
        ++row;
        std::vector<std::string> f;
        std::istringstream fields(line.substr(0, line.find_last_not_of("\r") + 1));
        for (std::string v; std::getline(fields, v, ',');) f.push_back(v);
        ASSERT_EQ(f.size(), 6u) << line;
        EXPECT_NEAR(std::stod(f[1]), number("lat", row), 5.1e-7) << "point " << row;
        EXPECT_NEAR(std::stod(f[2]), number("lon", row), 5.1e-7) << "point " << row;
        EXPECT_NEAR(std::stod(f[3]), number("Altimeter", row, 1) * 0.05, 0.051) << "point " << row;
        std::string when = ts::ColumnValue(table.table, "time", row, 0);
        std::replace(when.begin(), when.end(), '-', '/');
        EXPECT_EQ(f[4] + "T" + f[5] + "Z", when) << "point " << row;
    }
    EXPECT_EQ(row, table.table.rowCount() - 1);
    fs::remove(kml);
    fs::remove(csv);
}

// A log cut short loads: normal output, the line saying where it ends once on standard
// error, status 0, and no file checksum verdict.
TEST(Cli, CutShortLogLoadsWithOneWarningLine) {
    const std::string good = readFile(fixture("checksum-good.gpx"));
    const size_t secondPoint = good.find("<trkpt", good.find("</trkpt>"));
    const std::string path = writeTemp("cut.gpx", good.substr(0, secondPoint + 30));
    for (const char* cmd : {"table", "info", "errors", "verify", "decode"}) {
        const CliRun r = cli({cmd, path});
        EXPECT_EQ(r.status, 0) << cmd << ": " << r.err;
        EXPECT_FALSE(r.out.empty()) << cmd;
        EXPECT_EQ(r.err, path +
                             ": The log ends early at line 62, column 34; 1 complete points "
                             "were read.\n")
            << cmd;
    }
    const CliRun verify = cli({"verify", path});
    EXPECT_NE(verify.out.find("File checksum: none\n"), std::string::npos) << verify.out;
    EXPECT_NE(cli({"info", path}).out.find("\nThe log ends early at line 62"), std::string::npos);
    fs::remove(path);
}

// A point without an element: its values stay in their columns, and every command that loads
// says so once on standard error, as "info" does among the information lines.
TEST(Cli, PointsPlacedByNameGiveOneWarningLine) {
    const std::string small = readFile(fixture("small-flight.gpx"));
    std::string text = small;
    const size_t second = text.find("<Voltage>15.2</Voltage>");
    text.erase(second, std::string("<Voltage>15.2</Voltage>").size());
    const std::string path = writeTemp("lacking.gpx", text);
    const std::string line =
        "Point 2 lacks elements of the first point; its values were placed by name.";
    for (const char* cmd : {"table", "info", "errors", "verify", "decode", "summary"}) {
        const CliRun r = cli({cmd, path});
        EXPECT_EQ(r.status, 0) << cmd << ": " << r.err;
        EXPECT_EQ(r.err, path + ": " + line + "\n") << cmd;
    }
    EXPECT_NE(cli({"info", path}).out.find("\n" + line + "\n"), std::string::npos);
    const std::string table = cli({"table", path}).out;
    const std::string original = cli({"table", fixture("small-flight.gpx")}).out;
    // The second row with its Voltage cell empty, all else as it was.
    const auto row2 = [](const std::string& csv) {
        const size_t from = csv.find("\n2;");
        return csv.substr(from, csv.find('\n', from + 1) - from);
    };
    std::string expected = row2(original);
    expected.replace(expected.find(";15,2;"), 6, ";;");
    EXPECT_EQ(row2(table), expected);
    fs::remove(path);
}

TEST(Cli, OutputThatIsTheLogOrEmptyIsWrongUsage) {
    const std::string log = writeTemp("self.gpx", readFile(fixture("small-flight.gpx")));
    const std::string link = (fs::temp_directory_path() / "ts_cli_self_link.gpx").string();
    fs::remove(link);
    fs::create_symlink(log, link);
    for (const std::string& out : {std::string(""), log, link}) {
        for (const char* cmd : {"table", "decode"}) {
            const CliRun r = cli({cmd, log, "-o", out});
            EXPECT_EQ(r.status, 2) << cmd << " -o '" << out << "'";
            EXPECT_EQ(r.err.find("trackscope2-cli: "), 0u) << r.err;
        }
    }
    EXPECT_EQ(readFile(log), readFile(fixture("small-flight.gpx")));
    EXPECT_TRUE(fs::is_symlink(link));
    fs::remove(link);
    fs::remove(log);
}

namespace {
// Standard output on a full disk.
class FullDisk : public std::streambuf {
  protected:
    int overflow(int) override {
        errno = ENOSPC;
        return traits_type::eof();
    }
    std::streamsize xsputn(const char*, std::streamsize) override {
        errno = ENOSPC;
        return 0;
    }
};
}  // namespace

TEST(Cli, WriteErrorsOnStandardOutputGiveOneMessage) {
    for (const char* cmd : {"table", "info", "errors", "verify", "decode"}) {
        FullDisk full;
        std::ostream out(&full);
        std::ostringstream err;
        const int status = ts::RunCli({cmd, fixture("small-flight.gpx")}, out, err);
        EXPECT_EQ(status, 1) << cmd;
        EXPECT_EQ(err.str(),
                  "trackscope2-cli: cannot write to standard output (No space left on device)\n")
            << cmd;
    }
}

// The table's cells are UTF-8, and so is the CSV: a logged "°" is two bytes.
TEST(Cli, CsvKeepsNonAsciiTextAsUtf8) {
    const std::string path = writeTemp(
        "degree.gpx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx><trk><trkseg><trkpt lat=\"1\" "
        "lon=\"2\"><unit>\xB0"
        "C</unit></trkpt></trkseg></trk></gpx>");
    const CliRun r = cli({"table", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("1;1;2;\xC2\xB0"
                         "C;"),
              std::string::npos)
        << r.out;
    fs::remove(path);
}
