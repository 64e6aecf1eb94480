#pragma once
// The logbook's database: one SQLite file, a row a log file (the flight's figures, its
// checks and its motors beside it). Every write is one transaction; several programs may use
// one database at once (WAL, a busy timeout). Statements are fixed texts with bound values.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "logbookflight.h"
#include "sqlitedb.h"

struct sqlite3;

namespace ts {

// What the database could not do, naming the file: it cannot be opened, made or written.
using LogbookError = SqliteError;

// The version of the database's layout (PRAGMA user_version).
inline constexpr int kLogbookSchemaVersion = 1;

// $XDG_DATA_HOME/TrackScope2/logbook.sqlite, ~/.local/share/... without it; empty when neither
// that nor HOME is set.
std::string DefaultLogbookPath();

class LogbookDb {
  public:
    // Opens the database at `path`, or makes it and its folder. One from a newer version of
    // the program, or a damaged one (not SQLite, failing its integrity check, tables missing),
    // is renamed aside (".newer-" or ".damaged-" and the UTC time, never over another file)
    // and a new one made; `notes` gets a line saying so with both paths. Throws LogbookError.
    static LogbookDb open(const std::string& path, std::string* notes = nullptr);
    LogbookDb(LogbookDb&&) noexcept;
    LogbookDb& operator=(LogbookDb&&) noexcept;
    ~LogbookDb();

    const std::string& path() const { return path_; }

    struct KnownFile {
        int64_t id = 0;
        std::string path;
        FileStamp stamp;
        uint64_t fingerprint = 0;
    };
    std::vector<KnownFile> files() const;

    // A row that moved: its log found at another path, with that file's stamp.
    struct Move {
        int64_t id = 0;
        std::string path;
        FileStamp stamp;
    };
    // In one transaction: each flight's row (the row of its path replaced whole), each move.
    void write(const std::vector<LogbookFlight>& flights, const std::vector<Move>& moves = {});

    // Every flight, in time order (SortByTime).
    std::vector<LogbookFlight> flights() const;

  private:
    LogbookDb(sqlite3* db, std::string path);
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db_;
    std::string path_;
};

}  // namespace ts
