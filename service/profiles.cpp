/*
 * Stores one exported profile per account and finds it again by transfer code. Saving is a single
 * transaction: it fetches the account's code, making one if the account has none, then inserts or
 * replaces the body. Loading joins accounts to profiles through that code. Both hold the database
 * lock while their statements run.
 */
#include "service/profiles.h"

#include <sodium.h>

#include "service/tokens.h"

namespace krv::service {

ProfileStore::ProfileStore(Database& db, const Clock& clock) : _db(db), _clock(clock) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

std::string ProfileStore::save(AccountId account, std::string_view profile_json) {
    auto guard = _db.lock();
    // Takes the write lock at the start, so no other connection can write between reading the
    // account's code and storing it with the profile.
    _db.exec("BEGIN IMMEDIATE");
    try {
        std::string code = _code_for(account);
        Statement upsert(
            _db,
            "INSERT INTO profiles(account_id, body, updated_at) VALUES(?, ?, ?) "
            "ON CONFLICT(account_id) DO UPDATE SET body = excluded.body, updated_at = excluded.updated_at");
        upsert.bind(1, account).bind(2, profile_json).bind(3, _clock.now()).step();
        _db.exec("COMMIT");
        return code;
    } catch (...) {
        // Also undoes a code that _code_for has just written, so a failed save leaves no new code
        // behind.
        _db.exec("ROLLBACK");
        throw;
    }
}

std::optional<std::string> ProfileStore::load_by_code(std::string_view code) {
    auto guard = _db.lock();
    Statement query(_db,
                    "SELECT p.body FROM accounts a JOIN profiles p ON p.account_id = a.id WHERE a.transfer_code = ?");
    query.bind(1, code);
    if (!query.step()) return std::nullopt;
    return query.column_text(0);
}

std::string ProfileStore::_code_for(AccountId account) {
    Statement query(_db, "SELECT transfer_code FROM accounts WHERE id = ?");
    query.bind(1, account);
    if (!query.step()) throw DatabaseError("no such account");
    if (!query.column_is_null(0)) return query.column_text(0);
    // 60 random bits: a clash is unlikely, but a clash must never hand out someone else's code.
    for (;;) {
        std::string code = make_transfer_code();
        try {
            Statement set(_db, "UPDATE accounts SET transfer_code = ? WHERE id = ?");
            set.bind(1, code).bind(2, account).step();
            return code;
        } catch (const DatabaseError& error) {
            // A clash means another row already has this code, so the loop draws again; other
            // errors go up to save, which rolls back.
            if (!is_unique_violation(error)) throw;
        }
    }
}

}  // namespace krv::service
