#pragma once
// The few pieces of the SQLite C library that the logbook and the tile files share: an owned
// connection, prepared statements with bound values, plain statements and a write
// transaction. Each error names the file it came from.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace ts {

struct SqliteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

enum class SqliteMode { ReadOnly, ReadWriteCreate };

// Opens (or, with ReadWriteCreate, makes) the database at path; extended result codes on.
// Throws SqliteError "PATH: cannot be opened (WHY)".
SqliteHandle OpenSqlite(const std::string& path, SqliteMode mode);

class Statement {
  public:
    // `path` names the file in errors and must outlive the statement.
    Statement(sqlite3* db, const char* sql, const std::string& path);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, const std::string& text);
    Statement& bind(int i, int64_t v);
    Statement& bind(int i, std::optional<double> v);
    Statement& bindBlob(int i, std::string_view bytes);
    // True while there is a row.
    bool step();
    // Ready for the next values.
    void reset();
    void run() {
        step();
        reset();
    }
    int64_t integer(int c) const;
    std::string text(int c) const;
    std::string blob(int c) const;
    std::optional<double> number(int c) const;
    bool isNull(int c) const;

  private:
    void check(int rc);
    [[noreturn]] void fail();
    sqlite3* db_;
    const std::string& path_;
    sqlite3_stmt* s_ = nullptr;
};

void Exec(sqlite3* db, const char* sql, const std::string& path);

// A transaction that takes the write lock at once, so a busy database is waited for at the
// start and never fails halfway; rolled back unless committed.
class WriteTransaction {
  public:
    WriteTransaction(sqlite3* db, const std::string& path);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

  private:
    sqlite3* db_;
    const std::string& path_;
    bool done_ = false;
};

// The whole database as the bytes of its file (an in-memory one included).
std::string SerializeDatabase(sqlite3* db, const std::string& path);

}  // namespace ts
