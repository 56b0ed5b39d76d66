/*
 * Wraps one SQLite connection and its prepared statements, and reports SQLite errors as
 * DatabaseError. Opening creates the file, sets the connection up and adds missing tables; a
 * Statement is then prepared, bound, stepped and read, and its destructor finalises it. Statements
 * take no lock themselves: the caller holds it, because the change count and error text belong to
 * the shared connection.
 */
#include "service/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krv::service {

namespace {

// This runs at each start and leaves existing tables as they are, so a column changed here does
// not reach an older database. Many accounts may have no transfer_code, since SQLite does not
// count NULLs as duplicates.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    transfer_code TEXT UNIQUE,
    created_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at REAL NOT NULL,
    last_seen REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions(account_id);
CREATE TABLE IF NOT EXISTS profiles (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    body TEXT NOT NULL,
    updated_at REAL NOT NULL
);
)sql";

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw DatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// The database holds password hashes and session digests: only its owner may read it.
void create_private_file(const std::string& path) {
    // An existing file makes this fail, which is ignored: its permissions stay as they are, and
    // SQLite opens it next.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace

Database::Database(const std::string& path) {
    create_private_file(path);
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle; it holds the message, so it is read before
        // closing.
        std::string message = "cannot open database " + path + ": " + (_db ? sqlite3_errmsg(_db) : "out of memory");
        sqlite3_close(_db);
        _db = nullptr;
        throw DatabaseError(message);
    }
    // Waits up to five seconds when another process, such as `user add` beside a running server,
    // holds the database.
    sqlite3_busy_timeout(_db, 5000);
    // SQLite sets this per connection; without enforcement, ON DELETE CASCADE would leave sessions
    // and profiles behind.
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA journal_mode = WAL");
    exec(SCHEMA);
}

Database::~Database() {
    sqlite3_close(_db);
}

void Database::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError(message);
    }
}

// Cascaded deletes are not counted: removing an account with two sessions gives 1.
int Database::changes() const {
    return sqlite3_changes(_db);
}

Statement::Statement(Database& db, const char* sql) : _db(db) {
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &_stmt, nullptr) != SQLITE_OK) fail(db.handle(), "prepare");
}

Statement::~Statement() {
    sqlite3_finalize(_stmt);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so callers may pass a temporary
    // string.
    if (sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(_db.handle(), "bind");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) fail(_db.handle(), "bind");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (sqlite3_bind_double(_stmt, index, value) != SQLITE_OK) fail(_db.handle(), "bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string message = sqlite3_errmsg(_db.handle());
    // Other broken constraints, such as NOT NULL, get no prefix. is_unique_violation() looks for
    // exactly this prefix, so the two must change together.
    if (sqlite3_extended_errcode(_db.handle()) == SQLITE_CONSTRAINT_UNIQUE ||
        sqlite3_extended_errcode(_db.handle()) == SQLITE_CONSTRAINT_PRIMARYKEY)
        message = "UNIQUE: " + message;
    throw DatabaseError(message);
}

std::string Statement::column_text(int index) const {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, index));
    // SQL NULL reads as an empty string; column_is_null() tells them apart.
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(_stmt, index)));
}

std::int64_t Statement::column_int(int index) const {
    return sqlite3_column_int64(_stmt, index);
}
double Statement::column_double(int index) const {
    return sqlite3_column_double(_stmt, index);
}
bool Statement::column_is_null(int index) const {
    return sqlite3_column_type(_stmt, index) == SQLITE_NULL;
}

bool is_unique_violation(const DatabaseError& error) {
    return std::string_view(error.what()).starts_with("UNIQUE: ");
}

}  // namespace krv::service
