#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace krv::service {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One SQLite connection shared by the server's threads. Callers hold lock() around each
// unit of work; every value reaches SQL through bound parameters only.
class Database {
public:
    // Opens (creating when missing, with owner-only permissions) and brings the schema up.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(_mutex); }
    void exec(const char* sql);
    sqlite3* handle() const { return _db; }
    // Rows changed by the last statement.
    int changes() const;

private:
    sqlite3* _db = nullptr;
    std::mutex _mutex;
};

// A prepared statement; bind() indexes start at 1, column() indexes at 0.
class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    // True while a row is available; throws on errors (a broken constraint included).
    bool step();
    std::string column_text(int index) const;
    std::int64_t column_int(int index) const;
    double column_double(int index) const;
    bool column_is_null(int index) const;

private:
    Database& _db;
    sqlite3_stmt* _stmt = nullptr;
};

// True when an exception from step() was a UNIQUE constraint failure.
bool is_unique_violation(const DatabaseError& error);

}  // namespace krv::service
