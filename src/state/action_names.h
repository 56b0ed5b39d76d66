#pragma once
#include <string>
#include <string_view>

#include "state/records.h"

namespace krv {

inline constexpr std::size_t ACTION_NAME_MAX = 80;
inline constexpr const char* ACTION_NAME_REQUIRED = "Aksiyon adı zorunlu.";
inline constexpr const char* ACTION_NAME_TOO_LONG = "Aksiyon adı en fazla 80 karakter olabilir.";
inline constexpr const char* ACTION_NAME_TAKEN = "Bu aksiyon adı zaten kullanılıyor.";

// An action name as names are compared: blanks trimmed, then full Unicode default case
// folding (capital I folds to i; dotless ı stays distinct from i).
std::string fold_action_name(std::string_view name);

// Checks a trimmed name against the rules shared by the new-action form and the edit window:
// not empty, at most 80 characters, no other action with the same folded name (the action
// whose id is skip_id is not "other"). Returns the refusal text, or "" when the name is fine.
std::string action_name_refusal(const std::string& trimmed_name, const Json& actions, const std::string& skip_id = "");

}  // namespace krv
