#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "service/accounts.h"
#include "service/database.h"

namespace krv::service {

// Server-side sessions. The client holds a 256-bit random token; the database holds only
// its SHA-256. A session ends after `idle_s` without use or `max_s` after it began.
class SessionStore {
public:
    SessionStore(Database& db, const Clock& clock, double idle_s, double max_s);

    // A new session for the account; returns the token for the cookie.
    std::string create(AccountId account);
    // The account of a live session (its idle time restarts), or nothing.
    std::optional<AccountId> resolve(std::string_view token);
    void revoke(std::string_view token);
    // Drops every session that can no longer be used.
    void purge_expired();

    double max_s() const { return _max_s; }

private:
    Database& _db;
    const Clock& _clock;
    double _idle_s;
    double _max_s;
};

}  // namespace krv::service
