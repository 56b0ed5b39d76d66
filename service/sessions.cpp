/*
 * Keeps sessions as database rows found by the digest of their token, with the times of creation
 * and last use. create() returns the plain token, which is not stored; resolve() and revoke() hash
 * what the client sends to find the row. Each successful resolve() restarts the idle time, but the
 * limit counted from creation cannot be extended.
 */
#include "service/sessions.h"

#include <sodium.h>

#include "service/tokens.h"

namespace krv::service {

SessionStore::SessionStore(Database& db, const Clock& clock, double idle_s, double max_s)
    : _db(db), _clock(clock), _idle_s(idle_s), _max_s(max_s) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

std::string SessionStore::create(AccountId account) {
    std::string token = make_session_token();
    double now = _clock.now();
    auto guard = _db.lock();
    Statement insert(_db, "INSERT INTO sessions(token_hash, account_id, created_at, last_seen) VALUES(?, ?, ?, ?)");
    insert.bind(1, token_digest(token)).bind(2, account).bind(3, now).bind(4, now).step();
    return token;
}

std::optional<AccountId> SessionStore::resolve(std::string_view token) {
    if (token.empty()) return std::nullopt;
    std::string digest = token_digest(token);
    double now = _clock.now();
    // Held to the end, so that the read and the delete or update that follows are not interleaved
    // with other holders of the lock.
    auto guard = _db.lock();
    Statement query(_db, "SELECT account_id, created_at, last_seen FROM sessions WHERE token_hash = ?");
    query.bind(1, digest);
    if (!query.step()) return std::nullopt;
    AccountId account = query.column_int(0);
    double created = query.column_double(1);
    double last_seen = query.column_double(2);
    // Reaching a limit exactly already ends the session. With idle_s 600 and max_s 3600, a session
    // created at 0 and last seen at 3500 ends at 3600, though it was idle for just 100 seconds.
    if (now - last_seen >= _idle_s || now - created >= _max_s) {
        Statement erase(_db, "DELETE FROM sessions WHERE token_hash = ?");
        erase.bind(1, digest).step();
        return std::nullopt;
    }
    Statement touch(_db, "UPDATE sessions SET last_seen = ? WHERE token_hash = ?");
    touch.bind(1, now).bind(2, digest).step();
    return account;
}

void SessionStore::revoke(std::string_view token) {
    if (token.empty()) return;
    auto guard = _db.lock();
    Statement erase(_db, "DELETE FROM sessions WHERE token_hash = ?");
    erase.bind(1, token_digest(token)).step();
}

void SessionStore::purge_expired() {
    double now = _clock.now();
    auto guard = _db.lock();
    // The same limits as in resolve(), rearranged so that the database can compare stored times
    // with fixed cut-offs.
    Statement erase(_db, "DELETE FROM sessions WHERE last_seen <= ? OR created_at <= ?");
    erase.bind(1, now - _idle_s).bind(2, now - _max_s).step();
}

}  // namespace krv::service
