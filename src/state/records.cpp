#include "state/records.h"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text_fold.h"
#include "state/record_types.h"
#include "state/setting_keys.h"

namespace krv {

std::string json_as_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string normalize_trigger_type(const Json& value) {
    const std::string text = trim(json_as_text(value));
    if (text.rfind("Beğeni", 0) == 0) return TRIGGER_LIKE;
    for (const char* t : {TRIGGER_GIFT, TRIGGER_FOLLOW, TRIGGER_SUBSCRIBE, TRIGGER_SHARE}) {
        if (text == t) return t;
    }
    return {};
}

namespace {

const Json* member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

}  // namespace

Json normalize_mappings(const Json& value, const Clock& clock) {
    Json result = Json::array();
    if (!value.is_array()) return result;

    // Ids already in the list, so that fresh ids never collide with them.
    std::set<std::string> used_ids;
    for (const auto& el : value) {
        if (el.is_object()) {
            auto id = Mapping::from_json(el).id;
            if (!id.empty()) used_ids.insert(id);
        }
    }
    long long next_ms = static_cast<long long>(clock.now() * 1000.0);

    std::set<std::pair<std::string, std::string>> taken_pairs;
    std::set<std::string> taken_gift_keys;
    std::vector<Json> kept;
    for (auto it = value.rbegin(); it != value.rend(); ++it) {
        const Json& el = *it;
        if (!el.is_object()) continue;
        const Mapping read = Mapping::from_json(el);
        // A record without a trigger type is a gift's (older files).
        const Json* tt = member(el, mapping_field::TRIGGER_TYPE);
        const std::string trigger = tt ? normalize_trigger_type(*tt) : std::string(TRIGGER_GIFT);
        const std::string action_id = trim(read.action_id);
        if (trigger.empty() || action_id.empty()) continue;
        if (taken_pairs.count({trigger, action_id})) continue;
        std::string gift_key = trim(read.gift_key);
        if (trigger == TRIGGER_GIFT) {
            if (gift_key.empty() || taken_gift_keys.count(gift_key)) continue;
            taken_gift_keys.insert(gift_key);
        } else {
            gift_key.clear();
        }
        std::string id = read.id;
        if (id.empty()) {
            while (used_ids.count(std::to_string(next_ms))) ++next_ms;
            id = std::to_string(next_ms);
            used_ids.insert(id);
        }
        taken_pairs.insert({trigger, action_id});
        kept.push_back(
            Mapping{id, trigger, gift_key, utf8_prefix(read.gift_name, MAPPING_GIFT_NAME_MAX), action_id}.to_json());
    }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) result.push_back(std::move(*it));
    return result;
}

bool is_action_enabled(const Json& action) {
    if (!action.is_object()) return false;
    const Json* v = member(action, action_field::ENABLED);
    if (!v) return true;
    if (v->is_string()) {
        static const std::set<std::string> OFF = {"hayır", "hayir", "pasif", "off", "false", "disabled", "0", ""};
        return OFF.count(casefold(trim(v->get<std::string>()))) == 0;
    }
    if (v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_integer() || v->is_number_unsigned()) return v->get<long long>() != 0;
    if (v->is_number_float()) return v->get<double>() != 0.0;
    if (v->is_array() || v->is_object()) return !v->empty();
    return true;
}

Json default_settings() {
    Json s = Json::object();
    for (const auto& known : SETTINGS) {
        if (known.initial.kind != SettingDefault::Kind::absent) s[known.name] = setting_default(known);
    }
    return s;
}

Json make_action_record(const std::string& id, const std::string& name, bool enabled, const std::string& keys,
                        const std::string& sound, int sound_volume) {
    return Action{id, name, enabled, keys, sound, sound_volume}.to_json();
}

}  // namespace krv
