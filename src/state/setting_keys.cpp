/*
 * Looks settings up in the SETTINGS table, turns their defaults into JSON and applies each row's
 * start-up rule to a loaded map.
 */
#include "state/setting_keys.h"

#include <string>

#include "state/blocked_terms.h"

namespace krv {

// The result points into the constant table, so it stays valid and nobody frees it.
const KnownSetting* find_setting(std::string_view name) {
    for (const auto& s : SETTINGS) {
        if (name == s.name) return &s;
    }
    return nullptr;
}

Json setting_default(const KnownSetting& known) {
    const SettingDefault& d = known.initial;
    switch (d.kind) {
        case SettingDefault::Kind::text:
            return std::string(d.text);
        case SettingDefault::Kind::integer:
            // The table keeps integers as doubles; without the cast 100 would be written as 100.0.
            return static_cast<int>(d.number);
        case SettingDefault::Kind::number:
            return d.number;
        case SettingDefault::Kind::flag:
            return d.flag;
        case SettingDefault::Kind::blocked_terms: {
            Json terms = Json::array();
            for (auto t : DEFAULT_TTS_BLOCKED_TERMS) terms.push_back(std::string(t));
            return terms;
        }
        case SettingDefault::Kind::absent:
            break;
    }
    return Json();
}

Json setting_default(std::string_view name) {
    const KnownSetting* known = find_setting(name);
    return known ? setting_default(*known) : Json();
}

void apply_start_settings(Json& settings) {
    for (const auto& s : SETTINGS) {
        // Whatever was stored is overwritten: tts_enabled saved as true starts as false.
        if (s.at_start == AtStart::forced) {
            settings[s.name] = setting_default(s);
        } else if (s.at_start == AtStart::default_when_missing) {
            auto it = settings.find(s.name);
            // An emptied list therefore does not survive a restart, and neither does a value of
            // another type.
            if (it == settings.end() || !it->is_array() || it->empty()) settings[s.name] = setting_default(s);
        }
    }
}

}  // namespace krv
