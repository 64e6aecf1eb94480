/*
 * Wraps the SQLite C calls so that failures in opening, preparing, binding, stepping and executing
 * become a SqliteError that starts with the file's path. The handle from OpenSqlite must outlive
 * the statements and transactions made on it, since sqlite3_close refuses to close while a
 * prepared statement is left. A statement goes through bind, step, the column readers and reset,
 * in that order.
 */
#include "sqlitedb.h"

#include <sqlite3.h>

namespace ts {

void SqliteCloser::operator()(sqlite3* db) const { sqlite3_close(db); }

SqliteHandle OpenSqlite(const std::string& path, SqliteMode mode) {
    sqlite3* db = nullptr;
    const int flags = mode == SqliteMode::ReadOnly ? SQLITE_OPEN_READONLY
                                                   : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails: it holds the message and
        // must still be closed, in this order. It is null when memory ran out.
        const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw SqliteError(path + ": cannot be opened (" + text + ")");
    }
    sqlite3_extended_result_codes(db, 1);
    return SqliteHandle(db);
}

Statement::Statement(sqlite3* db, const char* sql, const std::string& path) : db_(db), path_(path) {
    // If this throws, the destructor does not run; nothing leaks, because SQLite leaves the
    // statement null on an error.
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) fail();
}

Statement::~Statement() { sqlite3_finalize(s_); }

Statement& Statement::bind(int i, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller may pass a temporary. Parameters
    // count from 1, columns from 0.
    check(sqlite3_bind_text(s_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int i, int64_t v) {
    check(sqlite3_bind_int64(s_, i, v));
    return *this;
}

Statement& Statement::bind(int i, std::optional<double> v) {
    check(v ? sqlite3_bind_double(s_, i, *v) : sqlite3_bind_null(s_, i));
    return *this;
}

Statement& Statement::bindBlob(int i, std::string_view bytes) {
    check(sqlite3_bind_blob64(s_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
}

void Statement::reset() {
    sqlite3_reset(s_);
    // sqlite3_reset keeps the bound values; without this a parameter left unbound would reuse the
    // last one.
    sqlite3_clear_bindings(s_);
}

int64_t Statement::integer(int c) const { return sqlite3_column_int64(s_, c); }

std::string Statement::text(int c) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
    // The length is asked for after the text, so it counts the converted bytes. NULL reads as an
    // empty string; isNull tells them apart.
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s_, c))) : std::string();
}

std::string Statement::blob(int c) const {
    const auto* b = static_cast<const char*>(sqlite3_column_blob(s_, c));
    return b ? std::string(b, static_cast<size_t>(sqlite3_column_bytes(s_, c))) : std::string();
}

std::optional<double> Statement::number(int c) const {
    // SQLite would read NULL as 0.0.
    if (isNull(c)) return std::nullopt;
    return sqlite3_column_double(s_, c);
}

bool Statement::isNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }

void Statement::check(int rc) {
    if (rc != SQLITE_OK) fail();
}

void Statement::fail() { throw SqliteError(path_ + ": " + sqlite3_errmsg(db_)); }

void Exec(sqlite3* db, const char* sql, const std::string& path) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw SqliteError(path + ": " + text);
    }
}

WriteTransaction::WriteTransaction(sqlite3* db, const std::string& path) : db_(db), path_(path) {
    Exec(db, "BEGIN IMMEDIATE", path);
}

WriteTransaction::~WriteTransaction() {
    // The result is ignored because a destructor must not throw.
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::commit() {
    Exec(db_, "COMMIT", path_);
    // Set after COMMIT has succeeded: if it throws, the destructor still rolls back.
    done_ = true;
}

std::string SerializeDatabase(sqlite3* db, const std::string& path) {
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    if (!bytes) throw SqliteError(path + ": cannot be serialized (" + sqlite3_errmsg(db) + ")");
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    // The buffer belongs to the caller and is freed once copied.
    sqlite3_free(bytes);
    return out;
}

}  // namespace ts
