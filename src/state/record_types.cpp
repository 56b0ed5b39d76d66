/*
 * Converts action and mapping records between stored JSON and typed views. Reading goes through
 * text_member(), so odd value types become text and missing members become "", while writing
 * builds a new object whose insertion order is the file's order.
 */
#include "state/record_types.h"

namespace krv {

namespace {

std::string text_member(const Json& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? std::string() : json_as_text(*it);
}

}  // namespace

Action Action::from_json(const Json& record) {
    Action a;
    // Read before the object test, so that a value that is not an object comes out disabled
    // although the field starts as true.
    a.enabled = is_action_enabled(record);
    if (!record.is_object()) return a;
    a.id = id_of(record);
    a.name = text_member(record, action_field::NAME);
    a.keys = text_member(record, action_field::KEYS);
    // A null must not reach json_as_text(), which would turn it into "" and lose the NO_SOUND
    // default.
    if (auto it = record.find(action_field::SOUND); it != record.end() && !it->is_null()) a.sound = json_as_text(*it);
    if (auto it = record.find(action_field::SOUND_VOLUME); it != record.end()) a.sound_volume = *it;
    return a;
}

std::string Action::id_of(const Json& record) {
    return record.is_object() ? text_member(record, action_field::ID) : std::string();
}

// The type and the two tts members have no field in Action, so they are written as constants. A
// record taken through from_json() and back loses what it held there, along with unknown members.
Json Action::to_json() const {
    Json a = Json::object();
    a[action_field::ID] = id;
    a[action_field::NAME] = name;
    a[action_field::ENABLED] = enabled;
    a[action_field::TYPE] = "";
    a[action_field::KEYS] = keys;
    a[action_field::SOUND] = sound;
    a[action_field::SOUND_VOLUME] = sound_volume;
    a[action_field::TTS_TEMPLATE] = "";
    a[action_field::TTS_VOLUME] = 0;
    return a;
}

// A missing trigger becomes "" here, and to_json() then writes it as a present, empty member.
// normalize_mappings() drops such a record, whereas it takes one without the member as a gift.
Mapping Mapping::from_json(const Json& record) {
    Mapping m;
    if (!record.is_object()) return m;
    m.id = text_member(record, mapping_field::ID);
    m.trigger_type = text_member(record, mapping_field::TRIGGER_TYPE);
    m.gift_key = text_member(record, mapping_field::GIFT_KEY);
    m.gift_name = text_member(record, mapping_field::GIFT_NAME);
    m.action_id = text_member(record, mapping_field::ACTION_ID);
    return m;
}

Json Mapping::to_json() const {
    Json m = Json::object();
    m[mapping_field::ID] = id;
    m[mapping_field::TRIGGER_TYPE] = trigger_type;
    m[mapping_field::GIFT_KEY] = gift_key;
    m[mapping_field::GIFT_NAME] = gift_name;
    m[mapping_field::ACTION_ID] = action_id;
    return m;
}

}  // namespace krv
