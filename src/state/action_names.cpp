/*
 * Decides whether a name may be given to an action, testing emptiness and length before comparing
 * folded names with the list.
 */
#include "state/action_names.h"

#include "core/text_fold.h"
#include "state/record_types.h"

namespace krv {

std::string fold_action_name(std::string_view name) {
    return casefold(trim(name));
}

std::string action_name_refusal(const std::string& trimmed_name, const Json& actions, const std::string& skip_id) {
    if (trimmed_name.empty()) return ACTION_NAME_REQUIRED;
    if (utf8_length(trimmed_name) > ACTION_NAME_MAX) return ACTION_NAME_TOO_LONG;
    if (!actions.is_array()) return {};
    const std::string folded = fold_action_name(trimmed_name);
    for (const Json& a : actions) {
        if (!a.is_object()) continue;
        const Action action = Action::from_json(a);
        // An action being edited passes its own id, so keeping its name, or changing only its
        // case, is not refused.
        if (!skip_id.empty() && action.id == skip_id) continue;
        if (fold_action_name(action.name) == folded) return ACTION_NAME_TAKEN;
    }
    return {};
}

}  // namespace krv
