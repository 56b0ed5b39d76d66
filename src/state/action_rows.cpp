/*
 * Builds the title and subtitle of an action's row from its JSON record, with fallback text where
 * there is nothing to show.
 */
#include "state/action_rows.h"

#include "core/event_logs.h"
#include "core/text_fold.h"
#include "state/record_types.h"

namespace krv {

std::string action_display_name(const Json& action) {
    std::string name = Action::from_json(action).name;
    return name.empty() ? "Aksiyon" : name;
}

std::string action_row_title(const Json& action) {
    std::string title = ellipsize(action_display_name(action), ACTION_TITLE_MAX);
    // Added after shortening, so a long name cannot cut the mark off; the whole title may
    // therefore exceed ACTION_TITLE_MAX.
    if (!is_action_enabled(action)) title += " • DEVRE DIŞI";
    return title;
}

std::string action_row_subtitle(const Json& action) {
    if (!action.is_object()) return "-";
    const Action a = Action::from_json(action);
    std::string out;
    const std::string keys = trim(a.keys);
    if (!keys.empty()) out = "Tuş: " + keys;
    const std::string sound = trim(a.sound);
    if (!sound.empty() && sound != NO_SOUND) {
        // A sound without keys gets no leading bar.
        if (!out.empty()) out += " | ";
        out += "Ses: " + ellipsize(sound, ACTION_ROW_SOUND_MAX);
    }
    return out.empty() ? "-" : out;
}

}  // namespace krv
