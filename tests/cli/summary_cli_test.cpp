// trackscope2-cli summary: the block form, the --csv logbook, several logs, failing logs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/clirun.h"
#include "../support/gpxlog.h"

namespace fs = std::filesystem;

using ts::test::cli;
using ts::test::CliRun;
using ts::test::GpxFields;
using ts::test::GpxLog;
using ts::test::GpxPoint;

namespace {

const std::string kCodes = std::string(TS_DATA) + "/errorcodes.txt";

class TempDir {
  public:
    TempDir()
        : path_(fs::temp_directory_path() / ("ts_summary_cli_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string write(const std::string& name, const std::string& content) const {
        const std::string p = (path_ / name).string();
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// A point with a time (none when empty) and these extensions.
GpxPoint Point(const std::string& lat, const std::string& lon, const std::string& time,
               const GpxFields& extensions) {
    GpxPoint p{lat, lon, {}, extensions};
    if (!time.empty()) p.elements = {{"time", time}};
    return p;
}

// Points 1, 2 and 4 are 0.001° of latitude (111.195 m on the sphere) apart; point 3, between
// them, has no valid position (0/0). Heights 0, 20, 10, 0 m above point 1: airborne from
// point 2 to 3.
std::string HandMadeLog() {
    const auto ext = [](const char* alt, const char* volts, const char* amps, const char* mah,
                        const char* code) {
        return GpxFields{{"Altimeter", alt},
                         {"Voltage", volts},
                         {"Current", amps},
                         {"Capacity", mah},
                         {"ErrorCode", code}};
    };
    return GpxLog(
               {Point("47.0000000", "8.0000000", "2026-05-14T10:00:00Z",
                      ext("20,' '", "16.80", "0.5", "100", "0")),
                Point("47.0010000", "8.0000000", "2026-05-14T10:00:10Z",
                      ext("420,'+'", "15.9", "20.25", "200", "5")),
                Point("0", "0", "2026-05-14T10:00:20Z", ext("220,'-'", "15.5", "12", "300", "3")),
                Point("47.0020000", "8.0000000", "2026-05-14T10:00:40Z",
                      ext("20,' '", "15.7", "1.0", "350", "5"))})
        .text();
}

// The value of `key` in a block, or "<none>" when the block has no such line.
std::string Value(const std::string& block, const std::string& key) {
    const std::string at = "\n" + key + "=";
    const size_t p = ("\n" + block).find(at);
    if (p == std::string::npos) return "<none>";
    const size_t from = p + at.size() - 1;
    return block.substr(from, block.find('\n', from) - from);
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos;
         from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

int Genlog(const std::string& out, int points, int random) {
    const std::string command = "'" TS_BIN "/ts-genlog' --points " + std::to_string(points) +
                                " --random " + std::to_string(random) + " --out '" + out + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SummaryCli, HandMadeLogGivesTheHandCheckedBlockAndLogbookLine) {
    TempDir dir;
    const std::string log = dir.write("hand.gpx", HandMadeLog());
    const CliRun r = cli({"summary", log, "--errorcodes", kCodes});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "log=" + log +
                         "\n"
                         "points=4\n"
                         "start=2026-05-14T10:00:00Z\n"
                         "end=2026-05-14T10:00:40Z\n"
                         "duration=0:00:40\n"
                         "flight_time=0:00:10\n"
                         "track_length_m=222.4\n"
                         "max_distance_m=222.4\n"
                         "max_distance_point=4\n"
                         "max_height_m=20.00\n"
                         "max_height_point=2\n"
                         "max_speed_ms=11.1\n"
                         "max_speed_point=2\n"
                         "min_voltage_v=15.50\n"
                         "min_voltage_point=3\n"
                         "max_current_a=20.25\n"
                         "max_current_point=2\n"
                         "capacity_used_mah=250\n"
                         "faults=3\n"
                         "fault=2\tErrorCode: 5: Compass communication lost\n"
                         "fault=1\tErrorCode: 3: Compass not compatible\n"
                         "last_lat=47.0020000\n"
                         "last_lon=8.0000000\n"
                         "positions_left_out=1\n");

    const CliRun csv = cli({"summary", "--csv", log, "--errorcodes", kCodes});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "log,points,start,end,duration,flight_time,track_length_m,max_distance_m,"
              "max_distance_point,max_height_m,max_height_point,max_speed_ms,max_speed_point,"
              "min_voltage_v,min_voltage_point,max_current_a,max_current_point,capacity_used_mah,"
              "faults,last_lat,last_lon,positions_left_out\n" +
                  log +
                  ",4,2026-05-14T10:00:00Z,2026-05-14T10:00:40Z,0:00:40,0:00:10,222.4,222.4,4,"
                  "20.00,2,11.1,2,15.50,3,20.25,2,250,3,47.0020000,8.0000000,1\n");
}

// What a log lacks leaves exactly its figures empty; every key is still there.
TEST(SummaryCli, FiguresThatCannotBeComputedAreEmpty) {
    const std::string t0 = "2026-05-14T10:00:00Z", t1 = "2026-05-14T10:00:05Z";
    const GpxFields full = {
        {"Altimeter", "20,' '"}, {"Voltage", "16.8"}, {"Current", "3.5"}, {"Capacity", "10"}};
    struct Case {
        const char* name;
        std::vector<GpxPoint> points;
        std::vector<std::pair<std::string, std::string>> expect;
    } cases[] = {
        {"no valid position",
         {Point("0", "0", t0, full), Point("", "", t1, full)},
         {{"track_length_m", ""},
          {"max_distance_m", ""},
          {"max_distance_point", ""},
          {"max_speed_ms", ""},
          {"max_speed_point", ""},
          {"last_lat", ""},
          {"last_lon", ""},
          {"positions_left_out", "2"},
          {"min_voltage_v", "16.80"}}},
        {"no battery columns",
         {Point("47.0", "8.0", t0, {{"Altimeter", "20,' '"}}),
          Point("47.001", "8.0", t1, {{"Altimeter", "20,' '"}})},
         {{"min_voltage_v", ""},
          {"min_voltage_point", ""},
          {"max_current_a", ""},
          {"max_current_point", ""},
          {"capacity_used_mah", ""},
          {"track_length_m", "111.2"}}},
        {"no times",
         {Point("47.0", "8.0", "", full), Point("47.001", "8.0", "", full)},
         {{"start", ""},
          {"end", ""},
          {"duration", ""},
          {"flight_time", ""},
          {"max_speed_ms", ""},
          {"max_speed_point", ""},
          {"max_distance_m", "111.2"}}},
        {"no altimeter",
         {Point("47.0", "8.0", t0, {{"Voltage", "16.8"}}),
          Point("47.001", "8.0", t1, {{"Voltage", "16.7"}})},
         {{"max_height_m", ""}, {"max_height_point", ""}, {"min_voltage_point", "2"}}},
        {"one point",
         {Point("47.0", "8.0", t0, full)},
         {{"points", "1"},
          {"duration", "0:00:00"},
          {"track_length_m", "0.0"},
          {"max_speed_ms", ""},
          {"capacity_used_mah", "0"},
          {"faults", "0"},
          {"last_lat", "47.0000000"}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string log = dir.write("case.gpx", GpxLog(c.points).text());
        const CliRun r = cli({"summary", log});
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        for (const auto& [key, value] : c.expect) EXPECT_EQ(Value(r.out, key), value) << c.name;
        // The block keeps all 22 keys, and the logbook line all 22 fields.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 22) << c.name << "\n" << r.out;
        const std::vector<std::string> lines = Split(cli({"summary", "--csv", log}).out, "\n");
        ASSERT_EQ(lines.size(), 3u) << c.name;
        EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 21) << c.name;
    }
}

// Logs the device does not write as usual give the figures of their values, in the block and
// in the logbook line alike: points without an element, a capacity counter reset, heights in
// plain metres, fractions of seconds, a log that ends before it starts, damaged cells far
// beyond any figure (left out as cells that are no number).
TEST(SummaryCli, UnusualLogsGiveTheFiguresOfTheirValues) {
    // A point at 47/8 with the values that are not empty.
    const auto point = [](const std::string& time, const std::string& altimeter,
                          const std::string& volts, const std::string& amps,
                          const std::string& mah) {
        GpxFields e;
        for (const auto& [name, value] : GpxFields{{"Altimeter", altimeter},
                                                   {"Voltage", volts},
                                                   {"Current", amps},
                                                   {"Capacity", mah}})
            if (!value.empty()) e.push_back({name, value});
        e.push_back({"MotorCurrent", "1,2"});
        return Point("47", "8", time, e);
    };
    const std::string t0 = "2026-05-14T10:00:00Z", t1 = "2026-05-14T10:00:10Z",
                      t2 = "2026-05-14T10:00:20Z", t3 = "2026-05-14T10:00:30Z";
    const std::string lacks =
        ": Point 2 lacks elements of the first point; its values were placed by name.\n";
    struct Case {
        const char* name;
        std::vector<GpxPoint> points;
        std::vector<std::pair<std::string, std::string>> expect;
        std::string err;  // after the log's name
    } cases[] = {
        {"a point without Voltage",
         {point(t0, "20,' '", "16.8", "1.5", "2000"), point(t1, "420,'+'", "", "2.5", "2140"),
          point(t2, "20,' '", "16.1", "3.5", "2150")},
         {{"min_voltage_v", "16.10"},
          {"min_voltage_point", "3"},
          {"max_current_a", "3.50"},
          {"max_current_point", "3"},
          {"capacity_used_mah", "150"},
          {"max_height_m", "20.00"}},
         lacks},
        {"an empty MotorCurrent",
         {point(t0, "20,' '", "16.8", "1.5", "2000"), Point("47", "8", t1,
                                                            {{"Altimeter", "420,'+'"},
                                                             {"Voltage", "16.5"},
                                                             {"Current", "2.5"},
                                                             {"Capacity", "2140"},
                                                             {"MotorCurrent", ""}})},
         {{"min_voltage_v", "16.50"}, {"max_current_a", "2.50"}, {"capacity_used_mah", "140"}},
         lacks},
        {"a capacity counter reset",
         {point(t0, "", "16.8", "1", "2000"), point(t1, "", "16.8", "1", "2140"),
          point(t2, "", "16.8", "1", "0"), point(t3, "", "16.8", "1", "140")},
         {{"capacity_used_mah", "280"}},
         ""},
        {"heights in plain metres",
         {point(t0, "10.00", "16.8", "1", "0"), point(t1, "25.00", "16.8", "1", "0"),
          point(t2, "12.50", "16.8", "1", "0")},
         {{"max_height_m", "15.00"}, {"max_height_point", "2"}, {"flight_time", "0:00:10"}},
         ""},
        {"fractions of seconds",
         {point("2024-05-01T10:00:00.400Z", "", "16.8", "", ""),
          point("2024-05-01T10:00:02.900Z", "", "16.8", "", "")},
         {{"start", "2024-05-01T10:00:00.400Z"},
          {"end", "2024-05-01T10:00:02.900Z"},
          {"duration", "0:00:03"}},
         ""},
        {"a log that ends before it starts",
         {point(t3, "", "16.8", "", ""), point(t0, "", "16.8", "", "")},
         {{"start", t3}, {"end", t0}, {"duration", ""}},
         ""},
        {"damaged cells",
         {point(t0, "20,' '", "16.8", "1e300", "-1.7e308"), point(t1, "1e300", "1e308", "2", "100"),
          point(t2, "40,' '", "-1e299", "3", "1.7e308"), point(t3, "20,' '", "15.7", "1", "150")},
         {{"min_voltage_v", "15.70"},
          {"min_voltage_point", "4"},
          {"max_current_a", "3.00"},
          {"max_current_point", "3"},
          {"max_height_m", "1.00"},
          {"max_height_point", "3"},
          {"capacity_used_mah", "50"}},
         ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string log = dir.write("unusual.gpx", GpxLog(c.points).text());
        const CliRun block = cli({"summary", log});
        ASSERT_EQ(block.status, 0) << c.name << ": " << block.err;
        EXPECT_EQ(block.err, c.err.empty() ? "" : log + c.err) << c.name;
        const CliRun csv = cli({"summary", "--csv", log});
        const std::vector<std::string> lines = Split(csv.out, "\n");
        ASSERT_EQ(lines.size(), 3u) << c.name;
        const std::vector<std::string> keys = Split(lines[0], ","), values = Split(lines[1], ",");
        ASSERT_EQ(keys.size(), values.size()) << c.name;
        for (const auto& [key, value] : c.expect) {
            EXPECT_EQ(Value(block.out, key), value) << c.name << ": " << key;
            const size_t k = std::find(keys.begin(), keys.end(), key) - keys.begin();
            ASSERT_LT(k, keys.size()) << key;
            EXPECT_EQ(values[k], value) << c.name << ": " << key << " in the logbook";
        }
        // No figure is longer than a sane one prints.
        for (const std::string& v : values) EXPECT_LT(v.size(), 40u) << c.name << ": " << v;
    }
}

// Logs of different sizes finish out of order on the workers; the output keeps the order
// given, each log's figures its own, in both forms.
TEST(SummaryCli, SeveralLogsKeepTheirOrder) {
    TempDir dir;
    std::vector<std::string> logs;
    const int points[] = {900, 20, 400, 5, 150, 60, 700};
    for (int i = 0; i < 7; ++i) {
        logs.push_back(dir / ("log" + std::to_string(i) + ".gpx"));
        ASSERT_EQ(Genlog(logs.back(), points[i], i + 1), 0);
    }
    std::vector<std::string> args = {"summary"};
    args.insert(args.end(), logs.begin(), logs.end());
    const CliRun blocks = cli(args);
    ASSERT_EQ(blocks.status, 0) << blocks.err;
    const std::vector<std::string> parts = Split(blocks.out, "\n\n");
    ASSERT_EQ(parts.size(), logs.size()) << blocks.out;
    for (size_t i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(parts[i] + (i + 1 < logs.size() ? "\n" : ""), cli({"summary", logs[i]}).out)
            << logs[i];
        EXPECT_EQ(Value(parts[i], "points"), std::to_string(points[i]));
    }
    EXPECT_EQ(blocks.out.find("\n\n\n"), std::string::npos);
    EXPECT_NE(blocks.out.front(), '\n');
    EXPECT_NE(blocks.out.substr(blocks.out.size() - 2), "\n\n");

    args.push_back("--csv");
    const CliRun csv = cli(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = Split(csv.out, "\n");
    ASSERT_EQ(rows.size(), logs.size() + 2);  // header, one per log, and the final empty part
    for (size_t i = 0; i < logs.size(); ++i)
        EXPECT_EQ(rows[i + 1], Split(cli({"summary", "--csv", logs[i]}).out, "\n")[1]);
    EXPECT_EQ(rows.back(), "");
}

// A log that cannot be loaded: one line naming it on standard error, left out, status 1;
// the logs around it are still listed. A log cut short still loads and is listed.
TEST(SummaryCli, FailingLogsAreLeftOutAndTheRestListed) {
    TempDir dir;
    const std::string good = dir.write("good.gpx", HandMadeLog());
    const std::string other = dir.write(
        "other.gpx",
        GpxLog({Point("47.5", "8.5", "2026-05-14T11:00:00Z", {{"ErrorCode", "0"}})}).text());
    const std::string missing = dir / "missing.gpx";
    const std::string broken =
        dir.write("broken.gpx",
                  "<?xml version=\"1.0\"?>\n<gpx><trk><trkseg>\n"
                  "<trkpt lat=\"1\" lon=\"2\"><ele>1</ele></trkpt>\n"
                  "<trkpt lat=\"1\" lon=\"2\"><ele>2</elx></trkpt>\n</trkseg></trk></gpx>\n");
    const std::string text = dir.write("text.gpx", "just some text");
    const std::string hand = HandMadeLog();
    const std::string cut = dir.write("cut.gpx", hand.substr(0, hand.rfind("<trkpt") + 20));

    struct Case {
        std::vector<std::string> logs;
        std::vector<std::string> listed;
        std::vector<std::string> failed;
    } cases[] = {
        {{good, missing, other}, {good, other}, {missing}},
        {{broken, good, text, other}, {good, other}, {broken, text}},
        {{missing, broken}, {}, {missing, broken}},
        {{cut, good}, {cut, good}, {}},
    };
    for (const Case& c : cases) {
        for (const bool csv : {false, true}) {
            std::vector<std::string> args = {"summary"};
            args.insert(args.end(), c.logs.begin(), c.logs.end());
            if (csv) args.push_back("--csv");
            const CliRun r = cli(args);
            const std::string what = c.logs[0] + (csv ? " --csv" : "");
            EXPECT_EQ(r.status, c.failed.empty() ? 0 : 1) << what;

            std::vector<std::string> listed;
            if (csv) {
                const std::vector<std::string> rows = Split(r.out, "\n");
                ASSERT_GE(rows.size(), 2u) << what;
                EXPECT_EQ(rows.front().substr(0, 11), "log,points,") << what;
                for (size_t i = 1; i + 1 < rows.size(); ++i)
                    listed.push_back(rows[i].substr(0, rows[i].find(',')));
            } else if (!r.out.empty()) {
                for (const std::string& block : Split(r.out, "\n\n"))
                    listed.push_back(Value(block, "log"));
            }
            EXPECT_EQ(listed, c.listed) << what << "\n" << r.out;

            const std::vector<std::string> lines = Split(r.err, "\n");
            const size_t warnings = c.failed.empty() ? 1 : 0;  // the cut-short log's line
            ASSERT_EQ(lines.size(), c.failed.size() + warnings + 1) << what << "\n" << r.err;
            for (size_t i = 0; i < c.failed.size(); ++i)
                EXPECT_EQ(lines[i].find(c.failed[i] + ": "), 0u) << lines[i];
            if (warnings) {
                EXPECT_EQ(lines[0].find(cut + ": The log ends early"), 0u) << r.err;
            }
        }
    }
}

// A logbook field holding the separator or a quote is quoted; the block form prints the
// name as given.
TEST(SummaryCli, CsvQuotesFileNamesWithCommasOrQuotes) {
    TempDir dir;
    const std::string comma = dir.write("a,b.gpx", HandMadeLog());
    const std::string quote = dir.write("say \"hi\".gpx", HandMadeLog());
    const std::string plain = dir.write("plain.gpx", HandMadeLog());
    const CliRun r = cli({"summary", "--csv", comma, quote, plain});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = Split(r.out, "\n");
    ASSERT_EQ(rows.size(), 5u) << r.out;
    const std::string rest = rows[3].substr(plain.size());
    EXPECT_EQ(rows[1], "\"" + comma + "\"" + rest);
    const std::string doubled = dir / "say \"\"hi\"\".gpx";
    EXPECT_EQ(rows[2], "\"" + doubled + "\"" + rest);
    EXPECT_EQ(Value(cli({"summary", comma}).out, "log"), comma);
}

TEST(SummaryCli, UsageErrorsExitWithTwo) {
    TempDir dir;
    const std::string log = dir.write("u.gpx", HandMadeLog());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"summary"},
             {"summary", "--csv"},
             {"summary", log, "--bogus"},
             {"summary", log, "--errorcodes"},
             {"summary", log, "--errorcodes", dir / "no-such-codes.txt"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_EQ(r.err.find("trackscope2-cli: "), 0u) << r.err;
    }
}
