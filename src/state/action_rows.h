#pragma once
#include <string>

#include "state/records.h"

namespace krv {

inline constexpr int ACTION_TITLE_MAX = 22;
inline constexpr int ACTION_ROW_SOUND_MAX = 20;

// The name shown for an action: its `name`, or "Aksiyon" when it has none.
std::string action_display_name(const Json& action);
// The row's title: the name cut to 22 characters, with " • DEVRE DIŞI" when disabled.
std::string action_row_title(const Json& action);
// The row's subtitle: "Tuş: {keys}" (whole) and "Ses: {sound cut to 20}" joined by " | ",
// or "-" when the action has neither.
std::string action_row_subtitle(const Json& action);

}  // namespace krv
