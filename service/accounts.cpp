/*
 * Keeps accounts in the database under their normalised address and checks sign-in passwords
 * against the stored hashes. The methods that reach the database hold its lock while their
 * statement lives, and password hashing stays outside that lock. A failed sign-in gives the same
 * empty result whether the address or the password was wrong.
 */
#include "service/accounts.h"

#include <sodium.h>

#include "service/credentials.h"

namespace krv::service {

AccountStore::AccountStore(Database& db, const Clock& clock) : _db(db), _clock(clock) {
    // A negative result is the only failure; sodium_init() returns 1 when the library is already
    // running, so a second store is fine.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

AddResult AccountStore::add(std::string_view email, std::string_view password, HashStrength strength) {
    std::string address = normalize_email(email);
    if (!is_plausible_email(address)) return AddResult::bad_email;
    if (password.empty()) return AddResult::empty_password;
    std::string hash = hash_password(password, strength);
    auto guard = _db.lock();
    try {
        Statement insert(_db, "INSERT INTO accounts(email, password_hash, created_at) VALUES(?, ?, ?)");
        insert.bind(1, address).bind(2, hash).bind(3, _clock.now()).step();
    } catch (const DatabaseError& error) {
        // The UNIQUE constraint on email detects duplicates, so no lookup is needed before the
        // insert.
        if (is_unique_violation(error)) return AddResult::exists;
        throw;
    }
    return AddResult::added;
}

bool AccountStore::remove(std::string_view email) {
    auto guard = _db.lock();
    Statement erase(_db, "DELETE FROM accounts WHERE email = ?");
    erase.bind(1, normalize_email(email)).step();
    // The count belongs to the shared connection, so it is read while the lock is still held.
    return _db.changes() > 0;
}

std::vector<std::string> AccountStore::list() {
    auto guard = _db.lock();
    Statement query(_db, "SELECT email FROM accounts ORDER BY email");
    std::vector<std::string> out;
    while (query.step()) out.push_back(query.column_text(0));
    return out;
}

std::optional<AccountId> AccountStore::authenticate(std::string_view email, std::string_view password) {
    std::optional<AccountId> id;
    std::string hash;
    {
        auto guard = _db.lock();
        Statement query(_db, "SELECT id, password_hash FROM accounts WHERE email = ?");
        query.bind(1, normalize_email(email));
        if (query.step()) {
            id = query.column_int(0);
            hash = query.column_text(1);
        }
    }
    // Hashing runs outside the lock: it is slow on purpose and must not stall other requests.
    if (!id) {
        (void)verify_password(_decoy_hash(), password);
        return std::nullopt;
    }
    if (!verify_password(hash, password)) return std::nullopt;
    return id;
}

const std::string& AccountStore::_decoy_hash() {
    // call_once lets concurrent sign-ins share one decoy; if hashing throws, the next call tries
    // again.
    std::call_once(_decoy_once, [this] { _decoy = hash_password("krv-decoy"); });
    return _decoy;
}

}  // namespace krv::service
