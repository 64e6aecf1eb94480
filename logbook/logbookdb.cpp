#include "logbookdb.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "platform.h"
#include "sqlitedb.h"

namespace ts {
namespace {

// Long enough for another program's scan to write a batch of rows.
constexpr int kBusyMilliseconds = 30000;

constexpr const char* kSchema = R"(
CREATE TABLE logs (
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  fingerprint INTEGER NOT NULL,
  pilot TEXT NOT NULL,
  copter_type TEXT NOT NULL,
  serial_number TEXT NOT NULL,
  flight_number TEXT NOT NULL,
  firmware TEXT NOT NULL,
  start TEXT NOT NULL,
  points INTEGER NOT NULL,
  flight_time REAL,
  track_length REAL,
  max_height REAL,
  min_voltage REAL,
  capacity_used REAL,
  faults INTEGER NOT NULL,
  verdict TEXT NOT NULL
);
CREATE INDEX logs_fingerprint ON logs (fingerprint);
CREATE TABLE checks (
  log INTEGER NOT NULL REFERENCES logs (id),
  check_id TEXT NOT NULL,
  verdict TEXT NOT NULL,
  value REAL,
  PRIMARY KEY (log, check_id)
) WITHOUT ROWID;
CREATE TABLE motors (
  log INTEGER NOT NULL REFERENCES logs (id),
  motor INTEGER NOT NULL,
  amps REAL NOT NULL,
  balance REAL NOT NULL,
  PRIMARY KEY (log, motor)
) WITHOUT ROWID;
)";
constexpr const char* kTables[] = {"logs", "checks", "motors"};

CheckVerdict VerdictNamed(std::string_view name) {
    for (const CheckVerdict v :
         {CheckVerdict::Pass, CheckVerdict::Info, CheckVerdict::Warn, CheckVerdict::Fail})
        if (name == CheckVerdictName(v)) return v;
    return CheckVerdict::None;
}

// What an opened file turned out to be.
enum class Found { Ours, Empty, Newer, Damaged };

Found Examine(sqlite3* db, const std::string& path) {
    try {
        Statement version(db, "PRAGMA user_version", path);
        version.step();
        const int64_t v = version.integer(0);
        if (v > kLogbookSchemaVersion) return Found::Newer;
        Statement check(db, "PRAGMA quick_check", path);
        if (!check.step() || check.text(0) != "ok") return Found::Damaged;
        Statement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", path);
        int ours = 0, others = 0;
        while (tables.step()) {
            const std::string name = tables.text(0);
            bool known = false;
            for (const char* t : kTables) known = known || name == t;
            (known ? ours : others) += 1;
        }
        if (v == 0 && ours + others == 0) return Found::Empty;
        // Not the layout this version writes: another program's file, or tables lost.
        if (v == 0 || ours != static_cast<int>(std::size(kTables))) return Found::Damaged;
        return Found::Ours;
    } catch (const LogbookError&) {
        return Found::Damaged;  // not a database, or one that cannot be read
    }
}

std::string UtcStamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d-%02d-%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

bool Exists(const std::string& path) {
    return os::Inspect(path, false).kind != os::Node::Kind::Missing;
}

// Renames the database and its WAL files aside; the new name.
std::string SetAside(const std::string& path, const char* why) {
    const std::string base = path + "." + why + "-" + UtcStamp();
    std::string aside = base;
    for (int n = 2; Exists(aside) || Exists(aside + "-wal") || Exists(aside + "-shm"); ++n)
        aside = base + "-" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(os::PathOf(path), os::PathOf(aside), ec);
    if (ec)
        throw LogbookError(path + ": cannot be renamed to " + aside + " (" + ec.message() + ")");
    for (const char* suffix : {"-wal", "-shm"})
        if (Exists(path + suffix))
            std::filesystem::rename(os::PathOf(path + suffix), os::PathOf(aside + suffix), ec);
    return aside;
}

sqlite3* OpenFile(const std::string& path) {
    SqliteHandle db = OpenSqlite(path, SqliteMode::ReadWriteCreate);
    sqlite3_busy_timeout(db.get(), kBusyMilliseconds);
    return db.release();
}

}  // namespace

std::string DefaultLogbookPath() {
    std::string folder = os::Environment("XDG_DATA_HOME").value_or("");
    if (folder.empty()) {
        const std::string home = os::Environment("HOME").value_or("");
        if (home.empty()) return {};
        folder = home + "/.local/share";
    }
    return folder + "/TrackScope2/logbook.sqlite";
}

void LogbookDb::Closer::operator()(sqlite3* db) const { sqlite3_close(db); }

LogbookDb::LogbookDb(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
LogbookDb::LogbookDb(LogbookDb&&) noexcept = default;
LogbookDb& LogbookDb::operator=(LogbookDb&&) noexcept = default;
LogbookDb::~LogbookDb() = default;

LogbookDb LogbookDb::open(const std::string& path, std::string* notes) {
    const std::filesystem::path folder = os::PathOf(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    for (int attempt = 0;; ++attempt) {
        LogbookDb db(OpenFile(path), path);
        sqlite3* h = db.db_.get();
        const Found found = Examine(h, path);
        if (found == Found::Ours) {
            Exec(h, "PRAGMA journal_mode = WAL", path);
            return db;
        }
        if (found == Found::Empty) {
            Exec(h, "PRAGMA journal_mode = WAL", path);
            WriteTransaction t(h, path);
            // Another program may have made it in the meantime.
            Statement version(h, "PRAGMA user_version", path);
            version.step();
            if (version.integer(0) == 0) {
                Exec(h, kSchema, path);
                Exec(h, ("PRAGMA user_version = " + std::to_string(kLogbookSchemaVersion)).c_str(),
                     path);
            }
            t.commit();
            return db;
        }
        if (attempt > 0) throw LogbookError(path + ": cannot be made anew");
        db.db_.reset();
        const bool newer = found == Found::Newer;
        const std::string aside = SetAside(path, newer ? "newer" : "damaged");
        if (notes)
            *notes +=
                path + ": " +
                (newer ? "made by a newer version of TrackScope2" : "damaged, not a logbook") +
                "; kept as " + aside + ", a new logbook made\n";
    }
}

std::vector<LogbookDb::KnownFile> LogbookDb::files() const {
    std::vector<KnownFile> out;
    Statement s(db_.get(), "SELECT id, path, size, modified, fingerprint FROM logs", path_);
    while (s.step())
        out.push_back({s.integer(0),
                       s.text(1),
                       {static_cast<uint64_t>(s.integer(2)), s.integer(3)},
                       static_cast<uint64_t>(s.integer(4))});
    return out;
}

void LogbookDb::write(const std::vector<LogbookFlight>& flights, const std::vector<Move>& moves) {
    sqlite3* h = db_.get();
    WriteTransaction t(h, path_);
    Statement old(h, "SELECT id FROM logs WHERE path = ?", path_);
    Statement dropChecks(h, "DELETE FROM checks WHERE log = ?", path_);
    Statement dropMotors(h, "DELETE FROM motors WHERE log = ?", path_);
    Statement dropLog(h, "DELETE FROM logs WHERE id = ?", path_);
    Statement log(h,
                  "INSERT INTO logs (path, size, modified, fingerprint, pilot, copter_type, "
                  "serial_number, flight_number, firmware, start, points, flight_time, "
                  "track_length, max_height, min_voltage, capacity_used, faults, verdict) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  path_);
    Statement check(h, "INSERT INTO checks (log, check_id, verdict, value) VALUES (?, ?, ?, ?)",
                    path_);
    Statement motor(h, "INSERT INTO motors (log, motor, amps, balance) VALUES (?, ?, ?, ?)", path_);
    Statement move(h, "UPDATE logs SET path = ?, size = ?, modified = ? WHERE id = ?", path_);
    const auto drop = [&](int64_t id) {
        for (Statement* s : {&dropChecks, &dropMotors, &dropLog}) s->bind(1, id).run();
    };
    for (const Move& m : moves) {
        old.bind(1, m.path);
        const auto there = old.step() ? std::optional(old.integer(0)) : std::nullopt;
        old.reset();
        if (there && *there != m.id) drop(*there);
        move.bind(1, m.path)
            .bind(2, static_cast<int64_t>(m.stamp.size))
            .bind(3, m.stamp.modified)
            .bind(4, m.id)
            .run();
    }
    for (const LogbookFlight& f : flights) {
        old.bind(1, f.path);
        const auto there = old.step() ? std::optional(old.integer(0)) : std::nullopt;
        old.reset();
        if (there) drop(*there);
        log.bind(1, f.path)
            .bind(2, static_cast<int64_t>(f.stamp.size))
            .bind(3, f.stamp.modified)
            .bind(4, static_cast<int64_t>(f.fingerprint))
            .bind(5, f.pilot)
            .bind(6, f.copterType)
            .bind(7, f.serialNumber)
            .bind(8, f.flightNumber)
            .bind(9, f.firmware)
            .bind(10, f.start)
            .bind(11, int64_t{f.points})
            .bind(12, f.flightTime)
            .bind(13, f.trackLength)
            .bind(14, f.maxHeight)
            .bind(15, f.minVoltage)
            .bind(16, f.capacityUsed)
            .bind(17, int64_t{f.faults})
            .bind(18, std::string(CheckVerdictName(f.verdict)))
            .run();
        const int64_t id = sqlite3_last_insert_rowid(h);
        for (const LoggedCheck& c : f.checks)
            check.bind(1, id)
                .bind(2, c.id)
                .bind(3, std::string(CheckVerdictName(c.verdict)))
                .bind(4, c.value)
                .run();
        for (const MotorDraw& m : f.motors)
            motor.bind(1, id)
                .bind(2, int64_t{m.motor})
                .bind(3, std::optional(m.amps))
                .bind(4, std::optional(m.balance))
                .run();
    }
    t.commit();
}

std::vector<LogbookFlight> LogbookDb::flights() const {
    sqlite3* h = db_.get();
    // One read transaction: the three tables as one writer left them.
    Exec(h, "BEGIN", path_);
    struct End {
        sqlite3* h;
        ~End() { sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr); }
    } end{h};
    std::vector<LogbookFlight> out;
    std::map<int64_t, size_t> at;
    Statement logs(h,
                   "SELECT id, path, size, modified, fingerprint, pilot, copter_type, "
                   "serial_number, flight_number, firmware, start, points, flight_time, "
                   "track_length, max_height, min_voltage, capacity_used, faults, verdict "
                   "FROM logs",
                   path_);
    while (logs.step()) {
        LogbookFlight f;
        f.path = logs.text(1);
        f.stamp = {static_cast<uint64_t>(logs.integer(2)), logs.integer(3)};
        f.fingerprint = static_cast<uint64_t>(logs.integer(4));
        f.pilot = logs.text(5);
        f.copterType = logs.text(6);
        f.serialNumber = logs.text(7);
        f.flightNumber = logs.text(8);
        f.firmware = logs.text(9);
        f.start = logs.text(10);
        f.points = static_cast<int>(logs.integer(11));
        f.flightTime = logs.number(12);
        f.trackLength = logs.number(13);
        f.maxHeight = logs.number(14);
        f.minVoltage = logs.number(15);
        f.capacityUsed = logs.number(16);
        f.faults = static_cast<int>(logs.integer(17));
        f.verdict = VerdictNamed(logs.text(18));
        at[logs.integer(0)] = out.size();
        out.push_back(std::move(f));
    }
    // The checks come by their ids; a flight's are put back in CheckDefinitions()'s order.
    Statement checks(h, "SELECT log, check_id, verdict, value FROM checks", path_);
    std::map<std::string, size_t> order;
    for (size_t i = 0; i < CheckDefinitions().size(); ++i) order[CheckDefinitions()[i].id] = i;
    while (checks.step())
        if (const auto it = at.find(checks.integer(0)); it != at.end())
            out[it->second].checks.push_back(
                {checks.text(1), VerdictNamed(checks.text(2)), checks.number(3)});
    for (LogbookFlight& f : out)
        std::stable_sort(f.checks.begin(), f.checks.end(),
                         [&](const LoggedCheck& a, const LoggedCheck& b) {
                             const auto rank = [&](const std::string& id) {
                                 const auto it = order.find(id);
                                 return it == order.end() ? order.size() : it->second;
                             };
                             return rank(a.id) < rank(b.id);
                         });
    Statement motors(h, "SELECT log, motor, amps, balance FROM motors", path_);
    while (motors.step())
        if (const auto it = at.find(motors.integer(0)); it != at.end())
            out[it->second].motors.push_back(
                {static_cast<int>(motors.integer(1)), *motors.number(2), *motors.number(3)});
    SortByTime(out);
    return out;
}

}  // namespace ts
