#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "service/credentials.h"
#include "service/database.h"

namespace krv::service {

using AccountId = std::int64_t;

enum class AddResult { added, exists, bad_email, empty_password };

// Accounts of the service: e-mail address (normalised) and an Argon2id password hash.
class AccountStore {
public:
    AccountStore(Database& db, const Clock& clock);

    AddResult add(std::string_view email, std::string_view password, HashStrength strength = HashStrength::interactive);
    // False when no such account existed. Its sessions and profile go with it.
    bool remove(std::string_view email);
    std::vector<std::string> list();
    // The account whose password matches; unknown addresses cost as much time as known ones.
    std::optional<AccountId> authenticate(std::string_view email, std::string_view password);

private:
    const std::string& _decoy_hash();

    Database& _db;
    const Clock& _clock;
    std::once_flag _decoy_once;
    std::string _decoy;
};

}  // namespace krv::service
