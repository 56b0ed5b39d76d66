#pragma once
#include <string>

#include "state/records.h"

namespace krv {

// The members of an action record.
namespace action_field {
inline constexpr const char* ID = "id";
inline constexpr const char* NAME = "name";
inline constexpr const char* ENABLED = "enabled";
inline constexpr const char* TYPE = "type";
inline constexpr const char* KEYS = "keys";
inline constexpr const char* SOUND = "sound";
inline constexpr const char* SOUND_VOLUME = "sound_volume";
inline constexpr const char* TTS_TEMPLATE = "tts_template";
inline constexpr const char* TTS_VOLUME = "tts_volume";
}  // namespace action_field

// The members of a mapping record.
namespace mapping_field {
inline constexpr const char* ID = "id";
inline constexpr const char* TRIGGER_TYPE = "trigger_type";
inline constexpr const char* GIFT_KEY = "gift_key";
inline constexpr const char* GIFT_NAME = "gift_name";
inline constexpr const char* ACTION_ID = "action_id";
}  // namespace mapping_field

// An action as the program reads it. The stored record stays as it was read (members the
// program does not know and odd values included), so a file comes back as it was written;
// every reader takes this view of it instead of looking members up by name.
struct Action {
    std::string id;    // as text; "" when absent
    std::string name;  // as stored; "" when absent
    bool enabled = true;
    std::string keys;
    std::string sound = NO_SOUND;  // a file name; "Ses Yok" also when absent or null
    Json sound_volume;             // as stored (null when absent): each reader converts it its own way

    // Any value; one that is not an object reads as an empty, disabled action.
    static Action from_json(const Json& record);
    // Just the id, for the lookups that run on every trigger.
    static std::string id_of(const Json& record);
    // A fresh record with every member, in the state file's order.
    Json to_json() const;
};

// A mapping as the program reads it: each member as text ("" when absent). The trigger type
// is read as stored; normalize_mappings() decides what it means.
struct Mapping {
    std::string id;
    std::string trigger_type;
    std::string gift_key;
    std::string gift_name;
    std::string action_id;

    static Mapping from_json(const Json& record);
    // A record with every member, in the state file's order.
    Json to_json() const;
};

}  // namespace krv
