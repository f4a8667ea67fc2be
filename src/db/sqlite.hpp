#pragma once
// A thin RAII layer over the SQLite C API: connection, statement, transaction.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "base/app_error.hpp"

namespace orlenta::db {

struct SqliteError {
    int code = SQLITE_ERROR;
    std::string message;  // the library's own text
};

inline AppError to_app_error(const SqliteError& e) { return AppError::sqlite(e.message); }

template <class T>
using DbResult = std::expected<T, SqliteError>;

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(Statement&& o) noexcept : db_(o.db_), stmt_(std::exchange(o.stmt_, nullptr)) {}
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are 1-based, as in SQL (?1, ?2 …).
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind_blob(int index, const void* data, std::size_t size);
    Statement& bind_null(int index);
    template <class T>
    Statement& bind(int index, const std::optional<T>& value) {
        if (value) return bind(index, *value);
        return bind_null(index);
    }

    // True while a row is ready; false when done.
    DbResult<bool> step();
    // Runs to completion, discarding rows.
    DbResult<void> run();
    void reset();

    std::int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }
    std::string text(int column) const;
    std::optional<std::string> opt_text(int column) const;
    std::optional<std::int64_t> opt_int64(int column) const;
    std::vector<unsigned char> blob(int column) const;
    bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int column_count() const { return sqlite3_column_count(stmt_); }

    sqlite3_stmt* handle() const { return stmt_; }

private:
    SqliteError error() const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    int bind_rc_ = SQLITE_OK;
};

struct ResetStatement {
    void operator()(Statement* stmt) const { stmt->reset(); }
};
using StatementLease = std::unique_ptr<Statement, ResetStatement>;

class Connection {
public:
    Connection() = default;
    explicit Connection(sqlite3* db) : db_(db) {}
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;

    // flags: SQLITE_OPEN_* ; SQLITE_OPEN_NOMUTEX is always added.
    static DbResult<Connection> open(const std::filesystem::path& path, int flags);
    static DbResult<Connection> open_memory();
    // Another program's file, or one from outside: read-only, and nothing in it runs (no
    // schema functions, triggers, views or extensions).
    static DbResult<Connection> open_untrusted(const std::filesystem::path& path);

    DbResult<void> exec(std::string_view sql);
    DbResult<Statement> prepare(std::string_view sql);
    // A statement prepared once and kept for the connection's life, lent to the caller and reset
    // when the lease ends, so that no finished read keeps a snapshot of the database open.
    DbResult<StatementLease> cached(std::string_view sql);

    std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }
    int changes() const { return sqlite3_changes(db_.get()); }
    sqlite3* handle() const { return db_.get(); }
    explicit operator bool() const { return db_ != nullptr; }
    SqliteError last_error() const;

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Closer> db_;
    // Keyed by the SQL text itself. Declared after db_ so that it is finalised first.
    std::map<std::string, Statement, std::less<>> cache_;
};

// The one transaction of the code: BEGIN DEFERRED … COMMIT. Ending without a commit, or after a
// failed one (which leaves the transaction open), rolls back. Reads use it as their snapshot.
class Transaction {
public:
    static DbResult<Transaction> begin(Connection& conn);
    Transaction(Transaction&& o) noexcept : conn_(std::exchange(o.conn_, nullptr)) {}
    Transaction(const Transaction&) = delete;
    ~Transaction();
    DbResult<void> commit();

private:
    explicit Transaction(Connection* conn) : conn_(conn) {}
    Connection* conn_;
};

// A savepoint inside an open transaction, so that one failed step costs only its own work.
// Ending without a release rolls back to it (and drops it); the transaction stays open.
class Savepoint {
public:
    static DbResult<Savepoint> open(Connection& conn);
    Savepoint(Savepoint&& o) noexcept : conn_(std::exchange(o.conn_, nullptr)) {}
    Savepoint(const Savepoint&) = delete;
    ~Savepoint();
    DbResult<void> release();
    DbResult<void> roll_back();

private:
    explicit Savepoint(Connection* conn) : conn_(conn) {}
    Connection* conn_;
};

}  // namespace orlenta::db
