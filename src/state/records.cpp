/*
 * Holds the rules for reading loosely typed JSON state and for building its records. Values are
 * reduced to text by json_as_text(), on which the trigger and mapping rules rest.
 * normalize_mappings() rebuilds a list so that each trigger and action pair, and each gift key,
 * occurs once. The default settings and new action records are built member by member, since
 * insertion order becomes the order in the file.
 */
#include "state/records.h"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text_fold.h"
#include "core/voice_name.h"
#include "state/blocked_terms.h"

namespace krv {

std::string json_as_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    // Texts are returned above because dump() would add quotes and escapes. The replace handler
    // substitutes invalid UTF-8 inside nested values, where the default one would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string normalize_trigger_type(const Json& value) {
    const std::string text = trim(json_as_text(value));
    // Only the beginning is compared, so a label with another threshold, such as "Beğeni (>=50)",
    // still becomes TRIGGER_LIKE. The comparison is case-sensitive.
    if (text.rfind("Beğeni", 0) == 0) return TRIGGER_LIKE;
    for (const char* t : {TRIGGER_GIFT, TRIGGER_FOLLOW, TRIGGER_SUBSCRIBE, TRIGGER_SHARE}) {
        if (text == t) return t;
    }
    return {};
}

namespace {

// The pointer refers into obj and holds only while obj is alive and unchanged.
const Json* member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::string member_text(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    return v ? json_as_text(*v) : std::string();
}

}  // namespace

Json normalize_mappings(const Json& value, const Clock& clock) {
    Json result = Json::array();
    if (!value.is_array()) return result;

    // Ids already in the list, so that fresh ids never collide with them.
    std::set<std::string> used_ids;
    // Collected from every object before any is dropped, so a fresh id also avoids the ids of
    // records that will not be kept.
    for (const auto& el : value) {
        if (el.is_object()) {
            auto id = member_text(el, "id");
            if (!id.empty()) used_ids.insert(id);
        }
    }
    long long next_ms = static_cast<long long>(clock.now() * 1000.0);

    std::set<std::pair<std::string, std::string>> taken_pairs;
    std::set<std::string> taken_gift_keys;
    std::vector<Json> kept;
    // Walking backwards lets the later record claim its pair and gift key first. From A to 1, B to
    // 2, A to 3 (gift to action), the walk keeps A to 3 and B to 2 and drops A to 1.
    for (auto it = value.rbegin(); it != value.rend(); ++it) {
        const Json& el = *it;
        if (!el.is_object()) continue;
        const Json* tt = member(el, "trigger_type");
        // A missing trigger means a gift, but one that is present and unknown gives "" and drops
        // the record.
        const std::string trigger = tt ? normalize_trigger_type(*tt) : std::string(TRIGGER_GIFT);
        const std::string action_id = trim(member_text(el, "action_id"));
        if (trigger.empty() || action_id.empty()) continue;
        if (taken_pairs.count({trigger, action_id})) continue;
        std::string gift_key = trim(member_text(el, "gift_key"));
        if (trigger == TRIGGER_GIFT) {
            if (gift_key.empty() || taken_gift_keys.count(gift_key)) continue;
            // Claimed only after every check has passed: a dropped record must not block an
            // earlier valid one with the same gift.
            taken_gift_keys.insert(gift_key);
        } else {
            gift_key.clear();
        }
        std::string id = member_text(el, "id");
        if (id.empty()) {
            while (used_ids.count(std::to_string(next_ms))) ++next_ms;
            id = std::to_string(next_ms);
            // Without this the next record lacking an id would get the same number.
            used_ids.insert(id);
        }
        // Built anew with these five members, so anything else in the stored record is left
        // behind.
        Json rec = Json::object();
        rec["id"] = id;
        rec["trigger_type"] = trigger;
        rec["gift_key"] = gift_key;
        rec["gift_name"] = utf8_prefix(member_text(el, "gift_name"), MAPPING_GIFT_NAME_MAX);
        rec["action_id"] = action_id;
        taken_pairs.insert({trigger, action_id});
        kept.push_back(std::move(rec));
    }
    // The records were gathered last to first; a second reversal restores the list's order.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) result.push_back(std::move(*it));
    return result;
}

// A missing flag means enabled, but an explicit null means disabled. Numbers count as on unless
// zero, and lists or objects unless empty.
bool is_action_enabled(const Json& action) {
    if (!action.is_object()) return false;
    const Json* v = member(action, "enabled");
    if (!v) return true;
    if (v->is_string()) {
        static const std::set<std::string> OFF = {"hayır", "hayir", "pasif", "off", "false", "disabled", "0", ""};
        // Trimmed and case-folded first, so " OFF " disables. A text outside the set, such as
        // "no", leaves the action enabled.
        return OFF.count(casefold(trim(v->get<std::string>()))) == 0;
    }
    if (v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_integer() || v->is_number_unsigned()) return v->get<long long>() != 0;
    if (v->is_number_float()) return v->get<double>() != 0.0;
    if (v->is_array() || v->is_object()) return !v->empty();
    return true;
}

// These values are written out here and also stand in the SETTINGS table, so a changed default has
// to be changed in both. GIFT_FROM_CHAT_ONLY has no default and is left out.
Json default_settings() {
    Json s = Json::object();
    s["tiktok_username"] = "";
    s["gift_scope"] = "Herkes";
    s["like_scope"] = "Herkes";
    s["like_min"] = 100;
    s["tts_scope"] = "Herkes";
    s["tts_enabled"] = false;
    s["tts_volume"] = 0.8;
    s["tts_rate"] = 175;
    s["tts_voice_id"] = "";
    s["tts_spam_filter"] = false;
    s["tts_engine"] = "edge";
    s["tts_edge_voice"] = EDGE_VOICE;
    s["tts_rate_percent"] = 0;
    s["tts_pitch_hz"] = 0;
    s["tts_read_username"] = false;
    s["tts_native_tr_migrated"] = false;
    s["tts_profanity_filter_enabled"] = true;
    Json terms = Json::array();
    for (auto t : DEFAULT_TTS_BLOCKED_TERMS) terms.push_back(std::string(t));
    s["tts_blocked_terms"] = terms;
    return s;
}

// Has the same members in the same order as Action::to_json(); the two must be kept in step.
Json make_action_record(const std::string& id, const std::string& name, bool enabled, const std::string& keys,
                        const std::string& sound, int sound_volume) {
    Json a = Json::object();
    a["id"] = id;
    a["name"] = name;
    a["enabled"] = enabled;
    a["type"] = "";
    a["keys"] = keys;
    a["sound"] = sound;
    a["sound_volume"] = sound_volume;
    a["tts_template"] = "";
    a["tts_volume"] = 0;
    return a;
}

}  // namespace krv
