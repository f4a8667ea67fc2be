/*
 * Wraps SQLite handles so that failures come back as values and destructors do the clean-up. A
 * connection prepares statements or lends them from its cache; the caller binds, steps and reads
 * columns, and a bind failure is held in the statement until the next step reports it.
 * Transactions and savepoints keep only a pointer to their connection, which must therefore
 * outlive them and stay at the same address. Their destructors undo whatever was not committed or
 * released.
 */
#include "db/sqlite.hpp"

#include "base/file_paths.hpp"

namespace orlenta::db {

// The old statement is finalized first, and the source is left null so that only one object
// finalizes the handle. The self-check keeps an object from finalizing the statement it is about
// to keep.
Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = o.db_;
        stmt_ = std::exchange(o.stmt_, nullptr);
        bind_rc_ = o.bind_rc_;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// Binds return the statement for chaining, so a failure is stored rather than returned. A later
// successful bind does not clear it; reset does.
Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) bind_rc_ = rc;
    return *this;
}

Statement& Statement::bind(int index, double value) {
    int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK) bind_rc_ = rc;
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLite copies the bytes, so the caller's buffer may go away before the step. The explicit
    // length means the view needs no terminator; a view with a null data pointer binds SQL NULL.
    int rc = sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) bind_rc_ = rc;
    return *this;
}

Statement& Statement::bind_blob(int index, const void* data, std::size_t size) {
    int rc = sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) bind_rc_ = rc;
    return *this;
}

Statement& Statement::bind_null(int index) {
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) bind_rc_ = rc;
    return *this;
}

SqliteError Statement::error() const { return {sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)}; }

DbResult<bool> Statement::step() {
    // After a failed bind the statement is not run at all, so it never executes with a missing
    // value.
    if (bind_rc_ != SQLITE_OK) return std::unexpected(SqliteError{bind_rc_, sqlite3_errstr(bind_rc_)});
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is copied before the reset, while the connection still describes this failure.
    auto err = error();
    sqlite3_reset(stmt_);
    return std::unexpected(err);
}

DbResult<void> Statement::run() {
    for (;;) {
        auto more = step();
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
    }
}

// Cached statements are reused, so the bindings and the stored bind error are cleared too;
// otherwise one caller's values would reach the next. Parameters left unbound read as NULL.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bind_rc_ = SQLITE_OK;
}

std::string Statement::text(int column) const {
    // The text is fetched before its size, because fetching may convert the value and the byte
    // count must describe the converted form. NULL gives an empty string; opt_text tells the two
    // apart.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p) return {};
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::opt_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> Statement::opt_int64(int column) const {
    if (is_null(column)) return std::nullopt;
    return int64(column);
}

std::vector<unsigned char> Statement::blob(int column) const {
    auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
    auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give an
    // empty vector.
    if (!p) return {};
    return {p, p + n};
}

DbResult<Connection> Connection::open(const std::filesystem::path& path, int flags) {
    // Opening a pipe or a device would wait for a writer that may never come.
    if (files::is_special_file(path)) return std::unexpected(SqliteError{SQLITE_CANTOPEN, std::string(files::kNotRegularText)});
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually returns a handle even when opening fails, and it must still be closed.
    // Wrapping it before the check does that on both paths, after the message has been copied.
    Connection conn(raw);
    if (rc != SQLITE_OK) {
        SqliteError err{rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
        return std::unexpected(err);
    }
    sqlite3_extended_result_codes(raw, 1);
    return conn;
}

DbResult<Connection> Connection::open_untrusted(const std::filesystem::path& path) {
    auto conn = open(path, SQLITE_OPEN_READONLY);
    if (!conn) return conn;
    sqlite3* h = conn->handle();
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A view can stand for an endless query; only stored rows are read.
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Waits up to five seconds for another program's lock before a read fails as busy.
    sqlite3_busy_timeout(h, 5000);
    return conn;
}

DbResult<Connection> Connection::open_memory() {
    return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

SqliteError Connection::last_error() const {
    return {sqlite3_extended_errcode(db_.get()), sqlite3_errmsg(db_.get())};
}

DbResult<void> Connection::exec(std::string_view sql) {
    // sqlite3_exec needs terminated text, which a view does not promise. Several statements may be
    // given; the first failure stops the run, and earlier ones are not undone by this call.
    std::string owned(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db_.get(), owned.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SqliteError err{rc, message ? message : sqlite3_errstr(rc)};
        sqlite3_free(message);
        return std::unexpected(err);
    }
    return {};
}

DbResult<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) return std::unexpected(last_error());
    return Statement(db_.get(), stmt);
}

// The lease points into the map, whose nodes do not move when others are added. There is one
// statement per SQL text, so a second lease of the same text must wait until the first has ended.
DbResult<StatementLease> Connection::cached(std::string_view sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        auto stmt = prepare(sql);
        if (!stmt) return std::unexpected(stmt.error());
        it = cache_.emplace(std::string(sql), std::move(*stmt)).first;
    }
    return StatementLease(&it->second);
}

DbResult<Transaction> Transaction::begin(Connection& conn) {
    // Deferred means that no lock is taken yet: the snapshot starts at the first read, not here.
    // It fails if a transaction is already open.
    if (auto r = conn.exec("BEGIN DEFERRED"); !r) return std::unexpected(r.error());
    return Transaction(&conn);
}

Transaction::~Transaction() {
    // Autocommit is off only while a transaction is open, so nothing is rolled back after a
    // successful commit or when SQLite has already rolled back by itself.
    if (conn_ && !sqlite3_get_autocommit(conn_->handle())) (void)conn_->exec("ROLLBACK");
}

DbResult<void> Transaction::commit() { return conn_->exec("COMMIT"); }

DbResult<Savepoint> Savepoint::open(Connection& conn) {
    // All savepoints share one name, and SQLite resolves it to the innermost, so nested ones must
    // end in reverse order of opening.
    if (auto r = conn.exec("SAVEPOINT step"); !r) return std::unexpected(r.error());
    return Savepoint(&conn);
}

Savepoint::~Savepoint() { (void)roll_back(); }

DbResult<void> Savepoint::release() {
    // Clearing the pointer makes the destructor do nothing afterwards. Call this at most once, and
    // not after roll_back, since the pointer is used without a check.
    auto conn = std::exchange(conn_, nullptr);
    return conn->exec("RELEASE step");
}

DbResult<void> Savepoint::roll_back() {
    auto conn = std::exchange(conn_, nullptr);
    if (!conn) return {};
    // ROLLBACK TO undoes the work but leaves the savepoint on the stack; the RELEASE removes it.
    // Repeated calls do nothing.
    return conn->exec("ROLLBACK TO step; RELEASE step");
}

}  // namespace orlenta::db
