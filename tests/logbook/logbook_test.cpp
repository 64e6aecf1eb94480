// The logbook: its database, the scan of folders, totals and trends.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../support/flightlogs.h"
#include "../support/scopedenv.h"
#include "../support/tempfolder.h"
#include "fingerprint.h"
#include "inifile.h"
#include "logbookdb.h"
#include "logbookscan.h"
#include "totals.h"
#include "trends.h"

namespace fs = std::filesystem;
using namespace ts;
using ts::test::FlightLogText;
using ts::test::FlightSpec;

namespace {

struct Folder : ts::test::TempFolder {
    Folder() : TempFolder("ts_logbook") {}
};

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

LogbookFlight Flight(const std::string& path, const std::string& start) {
    LogbookFlight f;
    f.path = path;
    f.start = start;
    f.stamp = {1234, 1'700'000'000'123'456'789};
    f.fingerprint = 0xfedcba9876543210ull;  // above INT64_MAX: stored as a negative integer
    return f;
}

// A flight of an airframe with its figures for the trends.
LogbookFlight TrendFlight(const std::string& airframe, int n, double balanceM3, double cellVolts) {
    LogbookFlight f = Flight("/logs/" + airframe + std::to_string(n) + ".gpx",
                             "2026-05-" + std::to_string(10 + n) + "T10:00:00Z");
    f.serialNumber = airframe;
    f.motors = {{1, 10, 1.0}, {2, 10, -1.0}, {3, 11, balanceM3}};
    f.checks = {{"battery.cell_voltage", CheckVerdict::Pass, cellVolts}};
    return f;
}

}  // namespace

TEST(LogbookDb, FlightsComeBackAsWritten) {
    Folder dir;
    LogbookFlight full = Flight("/card/LOG \"1\".gpx", "2026-05-14T10:00:00Z");
    full.pilot = "Jörg Berger";
    full.copterType = "VD-6 Survey";
    full.serialNumber = "VD6-2104-0187";
    full.flightNumber = "187";
    full.firmware = "VD FC-V3.2; DROP TABLE logs";
    full.points = 3000;
    full.flightTime = 2974.5;
    full.trackLength = 14464.8;
    full.maxHeight = 60.65;
    full.minVoltage = 21.3;
    full.capacityUsed = 14924;
    full.faults = 2;
    full.verdict = CheckVerdict::Warn;
    for (const CheckDefinition& d : CheckDefinitions())
        full.checks.push_back({d.id, CheckVerdict::Pass, 1.5});
    full.checks[3] = {"battery.resistance", CheckVerdict::None, std::nullopt};
    full.motors = {{1, 9.5, -2.5}, {2, 10.5, 2.5}};
    const LogbookFlight bare = Flight("/card/empty.gpx", "");
    const LogbookFlight early = Flight("/card/early.gpx", "2026-05-13T09:00:00Z");
    {
        LogbookDb db = LogbookDb::open(dir / "sub/logbook.sqlite");
        db.write({full, bare, early});
        EXPECT_EQ(db.flights(), (std::vector<LogbookFlight>{early, full, bare}));
    }
    // Written again, a log's row is replaced whole; the database reopens as it was.
    LogbookFlight changed = full;
    changed.checks.resize(2);
    changed.motors.clear();
    changed.pilot.clear();
    std::string notes;
    LogbookDb db = LogbookDb::open(dir / "sub/logbook.sqlite", &notes);
    EXPECT_EQ(notes, "");
    db.write({changed});
    EXPECT_EQ(db.flights(), (std::vector<LogbookFlight>{early, changed, bare}));
    EXPECT_EQ(db.files().size(), 3u);
}

TEST(LogbookDb, NewerAndDamagedDatabasesAreSetAsideAndRebuilt) {
    const auto sqlite = [](const std::string& path, const char* sql) {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* aside;
        const char* said;
    } cases[] = {
        {"not SQLite", [](const std::string& p) { std::ofstream(p) << "log,start\nsome,csv\n"; },
         ".damaged-", "damaged, not a logbook"},
        {"a newer version",
         [&](const std::string& p) {
             sqlite(p,
                    "CREATE TABLE logs (x); CREATE TABLE flights (y); INSERT INTO logs "
                    "VALUES (1); PRAGMA user_version = 99;");
         },
         ".newer-", "made by a newer version of TrackScope2"},
        {"another program's",
         [&](const std::string& p) {
             sqlite(p, "CREATE TABLE notes (t); INSERT INTO notes VALUES ('x');");
         },
         ".damaged-", "damaged, not a logbook"},
        {"tables missing",
         [&](const std::string& p) {
             LogbookDb::open(p);
             sqlite(p, "DROP TABLE motors;");
         },
         ".damaged-", "damaged, not a logbook"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir;
        const std::string path = dir / "logbook.sqlite";
        c.make(path);
        const std::string before = Bytes(path);
        std::string notes;
        LogbookDb db = LogbookDb::open(path, &notes);
        std::string aside;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().find(c.aside) != std::string::npos) aside = e.path();
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(Bytes(aside), before);
        EXPECT_EQ(notes, path + ": " + c.said + "; kept as " + aside + ", a new logbook made\n");
        db.write({Flight("/a.gpx", "")});
        EXPECT_EQ(db.flights().size(), 1u);
        // Opened again, the new one is kept.
        notes.clear();
        LogbookDb::open(path, &notes);
        EXPECT_EQ(notes, "");
    }
}

TEST(LogbookDb, TwoWritersAtOnceBothFinishWithEveryRow) {
    Folder dir;
    const std::string path = dir / "logbook.sqlite";
    LogbookDb::open(path);
    constexpr int kBatches = 60, kPerBatch = 5;
    std::atomic<int> failures{0};
    const auto writer = [&](const std::string& name) {
        try {
            LogbookDb db = LogbookDb::open(path);
            for (int b = 0; b < kBatches; ++b) {
                std::vector<LogbookFlight> batch;
                for (int i = 0; i < kPerBatch; ++i) {
                    LogbookFlight f = Flight("/" + name + std::to_string(b * kPerBatch + i), "");
                    f.checks = {{"motors.balance", CheckVerdict::Pass, b}};
                    f.motors = {{1, 10, 0}, {2, 10, 0}};
                    batch.push_back(f);
                }
                db.write(batch);
                db.flights();  // a reader between the other's writes
            }
        } catch (const LogbookError& e) {
            ADD_FAILURE() << e.what();
            ++failures;
        }
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    const std::vector<LogbookFlight> all = LogbookDb::open(path).flights();
    ASSERT_EQ(all.size(), 2u * kBatches * kPerBatch);
    for (const LogbookFlight& f : all) {
        EXPECT_EQ(f.checks.size(), 1u);
        EXPECT_EQ(f.motors.size(), 2u);
    }
}

TEST(LogbookScan, ReadsNewAndChangedLogsOnlyAndKeepsMovedAndMissingOnes) {
    Folder dir;
    LogbookDb db = LogbookDb::open(dir / "logbook.sqlite");
    FlightSpec spec;
    const std::string a = dir.write("card/a.gpx", FlightLogText(spec));
    spec.day = 2;
    spec.motors = {"10", "10", "12", "10"};
    const std::string b = dir.write("card/deep/er/B.GPX", FlightLogText(spec));
    dir.write("card/notes.txt", "not a log");
    const std::string broken = dir.write("card/broken.gpx", "<gpx><trk>");
    const std::string card = dir / "card";

    ScanReport r = ScanLogbook({card, dir / "no-such-folder"}, db);
    EXPECT_EQ(r.found, 3u);
    EXPECT_EQ(r.readLogs, (std::vector<std::string>{a, broken, b}));
    EXPECT_EQ(r.failed, (std::vector<std::string>{broken}));
    EXPECT_NE(r.said.find(broken), std::string::npos) << r.said;
    EXPECT_EQ(r.missingFolders, (std::vector<std::string>{dir / "no-such-folder"}));
    std::vector<LogbookFlight> flights = db.flights();
    ASSERT_EQ(flights.size(), 2u);
    // What the log says, and the check's figures motor by motor: M3 at 12 A against the
    // others' 10 A draws 20 % more; M1 at 10 A against (10 + 12 + 10) / 3.
    const LogbookFlight& second = flights[1];
    EXPECT_EQ(second.path, b);
    EXPECT_EQ(second.pilot, "J. Berger");
    EXPECT_EQ(second.airframe(), "VD4-0001");
    EXPECT_EQ(second.firmware, "VD FC 3.2");
    EXPECT_EQ(second.start, "2026-05-02T10:00:00Z");
    ASSERT_EQ(second.motors.size(), 4u);
    EXPECT_NEAR(second.motors[2].balance, 20.0, 1e-9);
    EXPECT_NEAR(second.motors[0].balance, (10 - 32.0 / 3) / (32.0 / 3) * 100, 1e-9);
    EXPECT_EQ(second.verdict, CheckVerdict::Pass);

    // Nothing changed: nothing read but the log that failed.
    r = ScanLogbook({card}, db);
    EXPECT_EQ(r.readLogs, (std::vector<std::string>{broken}));
    EXPECT_EQ(r.unchanged, 2u);

    // Changed (and the broken one mended): read again; moved: its row follows it, unread; a
    // copy of a known log is no second flight; a log not found stays.
    spec.day = 3;
    dir.write("card/a.gpx", FlightLogText(spec));
    fs::remove(broken);
    const std::string moved = dir / "disk/b-moved.gpx";
    fs::create_directories(dir / "disk");
    fs::rename(b, moved);
    fs::copy_file(a, dir / "disk/copy-of-a.gpx");
    r = ScanLogbook({card, dir / "disk"}, db);
    EXPECT_EQ(r.readLogs, (std::vector<std::string>{a}));
    EXPECT_EQ(r.moved, 1u);
    EXPECT_EQ(r.copies, 1u);
    EXPECT_TRUE(r.failed.empty());
    flights = db.flights();
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[0].path, moved);
    EXPECT_EQ(flights[1].path, a);
    EXPECT_EQ(flights[1].start, "2026-05-03T10:00:00Z");

    fs::remove_all(card);
    r = ScanLogbook({card}, db);
    EXPECT_EQ(db.flights().size(), 2u);
}

TEST(LogbookScan, FingerprintIsFnv1aOfSizeAndBothEnds) {
    Folder dir;
    // Larger than two ends: a byte in the middle leaves the fingerprint as it was.
    std::string text(3 * kFingerprintBytes, 'x');
    const std::string path = dir.write("big.gpx", text);
    const uint64_t before = *FingerprintOf(path);
    text[text.size() / 2] = 'y';
    dir.write("big.gpx", text);
    EXPECT_EQ(*FingerprintOf(path), before);
    text.back() = 'y';
    dir.write("big.gpx", text);
    EXPECT_NE(*FingerprintOf(path), before);
    // A short file: its size's bytes, then the whole file twice. FNV-1a of "a" is the
    // published af63dc4c8601ec8c.
    EXPECT_EQ(Fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
    const std::string small = dir.write("small.gpx", "ab");
    const unsigned char size[8] = {2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(*FingerprintOf(small), Fnv1a64("abab", 4, Fnv1a64(size, 8)));
    EXPECT_FALSE(FingerprintOf(dir / "none.gpx"));
}

TEST(LogbookTotals, PerAirframeAndPilotAsAddedUpByHand) {
    const auto flight = [](const char* serial, const char* type, const char* pilot,
                           std::optional<double> seconds, std::optional<double> metres) {
        LogbookFlight f;
        f.serialNumber = serial;
        f.copterType = type;
        f.pilot = pilot;
        f.flightTime = seconds;
        f.trackLength = metres;
        return f;
    };
    const std::vector<LogbookFlight> flights = {
        flight("SN-1", "VD-6", "Anna", 600, 1200.5),
        flight("SN-1", "VD-6", "Ben", 1500, 3000),
        flight("", "VD-4", "Anna", 90, std::nullopt),  // no serial number: the copter type
        flight("", "", "", std::nullopt, 10),
    };
    EXPECT_EQ(
        TotalsBy(flights, TotalBy::Airframe),
        (std::vector<LogbookTotal>{{"SN-1", 2, 2100, 4200.5}, {"VD-4", 1, 90, 0}, {"", 1, 0, 10}}));
    EXPECT_EQ(TotalsBy(flights, TotalBy::Pilot),
              (std::vector<LogbookTotal>{
                  {"Anna", 2, 690, 1200.5}, {"Ben", 1, 1500, 3000}, {"", 1, 0, 10}}));
}

TEST(LogbookTrends, DriftBeyondTheLimitFromTheBaselineIsFlagged) {
    const TrendDefinition& balance = TrendDefinitions()[0];
    ASSERT_STREQ(balance.id, "motors.balance");
    // From 2 % to 30 % in equal steps over ten flights.
    std::vector<double> drifting;
    for (int i = 0; i < 10; ++i) drifting.push_back(2 + 28.0 * i / 9);
    const auto j = JudgeTrend(drifting, balance, 10);
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->flagged);
    EXPECT_NEAR(j->baseline, 2 + 28.0 * 2 / 9, 1e-9);  // the median of the first five
    EXPECT_NEAR(j->latest, 2 + 28.0 * 8 / 9, 1e-9);    // the mean of the last three

    const std::vector<double> steady = {2, 3.5, 2.5, 3, 2, 4, 3, 2.5, 3.5, 2};
    EXPECT_FALSE(JudgeTrend(steady, balance, 10)->flagged);
    // Drawing less counts as much as drawing more.
    EXPECT_TRUE(JudgeTrend({0, 0, 0, 0, 0, -11, -11, -11}, balance, 10)->flagged);
    // Seven flights are too few.
    EXPECT_FALSE(JudgeTrend({2, 2, 2, 2, 2, 30, 30}, balance, 10));

    // Only the worse way, in % of the baseline, for a relative trend.
    const TrendDefinition& resistance = TrendDefinitions()[1];
    ASSERT_STREQ(resistance.id, "battery.resistance");
    EXPECT_TRUE(JudgeTrend({40, 40, 40, 40, 40, 53, 53, 53}, resistance, 30)->flagged);
    EXPECT_FALSE(JudgeTrend({40, 40, 40, 40, 40, 51, 51, 51}, resistance, 30)->flagged);
    EXPECT_FALSE(JudgeTrend({40, 40, 40, 40, 40, 10, 10, 10}, resistance, 30)->flagged);
}

TEST(LogbookTrends, FlaggedTrendsOfEachAirframeWithTheirFindings) {
    std::vector<LogbookFlight> flights;
    for (int n = 0; n < 8; ++n) {
        // M3 of VD-A from 3 % to 18 %, its cells sagging; VD-B steady.
        flights.push_back(TrendFlight("VD-A", n, n < 5 ? 3 : 18, n < 5 ? 3.6 : 3.4));
        flights.push_back(TrendFlight("VD-B", n, 3, 3.6));
    }
    flights.push_back(TrendFlight("", 9, 50, 3.0));  // no airframe: in no series
    SortByTime(flights);
    const CheckSettings settings;
    const std::vector<TrendFinding> found = FlaggedTrends(flights, settings);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].airframe, "VD-A");
    EXPECT_EQ(found[0].id, "motors.balance");
    EXPECT_EQ(found[0].subject, "M3");
    EXPECT_DOUBLE_EQ(found[0].baseline, 3);
    EXPECT_DOUBLE_EQ(found[0].latest, 18);
    EXPECT_EQ(found[0].finding,
              "M3 draws 18 % more than the others over the last 3 flights (baseline 3 %): check "
              "prop and motor 3");
    EXPECT_EQ(found[1].id, "battery.cell_voltage");
    EXPECT_EQ(found[1].finding,
              "Lowest cell voltage 3,40 V over the last 3 flights (baseline 3,60 V): check the "
              "packs");

    // A wider limit from checks.ini lets the motor pass.
    CheckSettings wide;
    std::string leftOut;
    wide.apply(IniFile::parse("[trend.motors.balance]\nlimit=15,5\n[trend.esc.temperature]\n"
                              "limit=hot\n"),
               &leftOut);
    EXPECT_EQ(leftOut, "[trend.esc.temperature] limit=hot");
    EXPECT_DOUBLE_EQ(wide.trendLimit(0), 15.5);
    ASSERT_EQ(FlaggedTrends(flights, wide).size(), 1u);
}

TEST(LogbookScan, ReportsProgressAndStopsWhenCancelled) {
    Folder dir;
    LogbookDb db = LogbookDb::open(dir / "logbook.sqlite");
    FlightSpec spec;
    for (int n = 1; n <= 6; ++n) {
        spec.day = n;
        dir.write("logs/" + std::to_string(n) + ".gpx", FlightLogText(spec));
    }
    // Cancelled before it starts: nothing is read, nothing is lost.
    std::atomic<bool> cancel{true};
    ScanOptions options;
    options.cancel = &cancel;
    ScanReport r = ScanLogbook({dir / "logs"}, db, options);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.readLogs.empty());
    EXPECT_TRUE(r.failed.empty());
    EXPECT_TRUE(db.flights().empty());
    cancel = false;
    std::vector<size_t> done;
    options.progress = [&](size_t n, size_t total) {
        EXPECT_EQ(total, 6u);
        done.push_back(n);
    };
    r = ScanLogbook({dir / "logs"}, db, options);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(done, (std::vector<size_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(db.flights().size(), 6u);
}

TEST(LogbookDb, SettingAsideNeverOverwritesAFile) {
    Folder dir;
    const std::string path = dir / "logbook.sqlite";
    // Files of the names this second and the next would give.
    std::vector<std::string> taken;
    for (int s = 0; s < 3; ++s) {
        const auto t = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) +
                       std::chrono::seconds(s);
        const auto day = std::chrono::floor<std::chrono::days>(t);
        const std::chrono::year_month_day date(day);
        const std::chrono::hh_mm_ss time(t - day);
        char name[64];
        std::snprintf(name, sizeof name, ".damaged-%04d-%02u-%02uT%02d-%02d-%02d", int(date.year()),
                      unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                      int(time.minutes().count()), int(time.seconds().count()));
        taken.push_back(path + name);
        std::ofstream(taken.back()) << "older " << s;
    }
    std::ofstream(path) << "damaged";
    LogbookDb::open(path);
    int asides = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string p = e.path().string();
        const auto it = std::find(taken.begin(), taken.end(), p);
        if (it != taken.end()) {
            EXPECT_EQ(Bytes(p), "older " + std::to_string(it - taken.begin()));
        } else if (p.find(".damaged-") != std::string::npos) {
            EXPECT_EQ(Bytes(p), "damaged");
            ++asides;
        }
    }
    EXPECT_EQ(asides, 1);
}
