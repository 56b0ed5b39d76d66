#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "core/clock.h"

namespace krv {

// Member order is part of the state file's format, so every record is an ordered object.
using Json = nlohmann::ordered_json;

inline constexpr const char* TRIGGER_GIFT = "Hediye";
inline constexpr const char* TRIGGER_LIKE = "Beğeni (>=100)";
inline constexpr const char* TRIGGER_FOLLOW = "Takip";
inline constexpr const char* TRIGGER_SUBSCRIBE = "Abone";
inline constexpr const char* TRIGGER_SHARE = "Paylaş";
inline constexpr const char* NO_SOUND = "Ses Yok";
inline constexpr std::size_t MAPPING_GIFT_NAME_MAX = 160;

// A JSON value read as text: texts as themselves, integers as their digits, null or a
// missing value as "", anything else in its JSON form.
std::string json_as_text(const Json& value);

// "Beğeni..." -> the like type; the five fixed texts as themselves; anything else "".
std::string normalize_trigger_type(const Json& value);

// Restores the mapping list's invariants; among conflicting mappings the later one wins.
Json normalize_mappings(const Json& value, const Clock& clock);

// Reads an action's enabled flag the way older and hand-edited files write it.
bool is_action_enabled(const Json& action);

// The settings map's defaults, in the file's order.
Json default_settings();

// A fresh action record with every member in the file's order.
Json make_action_record(const std::string& id, const std::string& name, bool enabled, const std::string& keys,
                        const std::string& sound, int sound_volume);

}  // namespace krv
