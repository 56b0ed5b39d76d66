#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "service/accounts.h"
#include "service/database.h"

namespace krv::service {

// Exported profiles, one per account, kept as the JSON text received, and each account's
// transfer code, made once and then fixed.
class ProfileStore {
public:
    ProfileStore(Database& db, const Clock& clock);

    // Stores the profile and returns the account's transfer code.
    std::string save(AccountId account, std::string_view profile_json);
    // The profile stored under a code, if any.
    std::optional<std::string> load_by_code(std::string_view code);

private:
    std::string _code_for(AccountId account);

    Database& _db;
    const Clock& _clock;
};

}  // namespace krv::service
