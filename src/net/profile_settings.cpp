// The received settings and the blocked-terms policy.
#include <algorithm>
#include <set>

#include "core/text_fold.h"
#include "core/voice_name.h"
#include "net/profile_payload.h"
#include "net/profile_values.h"
#include "state/blocked_terms.h"
#include "state/setting_keys.h"

namespace krv::net {

namespace {

// An integer clamped to [lo, hi]; `fallback` when missing or not a number (and, with
// zero_is_missing, when zero).
long long clamped_integer(const Json* v, long long lo, long long hi, long long fallback, bool zero_is_missing) {
    if (!v) return fallback;
    const auto n = read_profile_integer(*v);
    if (!n || (zero_is_missing && *n == 0)) return fallback;
    // With the range 80 to 400 and fallback 175, a received 1000 becomes 400 and 20 becomes 80,
    // while a missing value gives 175.
    return std::clamp(*n, lo, hi);
}

std::string clean_username(const Json* v) {
    std::string text = v ? json_as_text(*v) : std::string();
    // Leading "@" signs are removed before the cut, so they don't count towards the limit.
    // Characters dropped by the loop do count: "@@ab-c" is cut as "ab-c" and ends as "abc".
    const auto first = text.find_first_not_of('@');
    text = first == std::string::npos ? std::string() : text.substr(first);
    text = utf8_prefix(text, PROFILE_USERNAME_MAX);
    std::string out;
    for (char c : text) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (keep) out.push_back(c);
    }
    return out;
}

// The caller has checked that `list` is an array. Blank entries count towards the limit, and terms
// keep their outer blanks and duplicates until distinct_terms handles them.
Json clean_blocked_terms(const Json& list) {
    Json out = Json::array();
    std::size_t seen = 0;
    for (const auto& el : list) {
        if (seen++ >= PROFILE_BLOCKED_TERMS_MAX) break;
        std::string term = utf8_prefix(json_as_text(el), PROFILE_BLOCKED_TERM_MAX);
        if (trim(term).empty()) continue;
        out.push_back(std::move(term));
    }
    return out;
}

}  // namespace

// Walks the travelling keys, not the received ones, so an unknown key can't get through. Most keys
// always receive a value. Flags and the terms list are left out when absent, and the later merge
// then keeps the local value.
Json correct_profile_settings(const Json& settings) {
    static const char* const FLAGS[] = {setting_key::TTS_SPAM_FILTER, setting_key::TTS_READ_USERNAME,
                                        setting_key::TTS_NATIVE_TR_MIGRATED, setting_key::TTS_PROFANITY_FILTER_ENABLED};
    Json out = Json::object();
    for (const char* key : PROFILE_SETTINGS_KEYS) {
        const Json* v = settings.is_object() ? member_of(settings, key) : nullptr;
        const std::string k = key;
        if (k == setting_key::GIFT_SCOPE || k == setting_key::LIKE_SCOPE) {
            // The received value is ignored for both of these scopes.
            out[k] = "Herkes";
        } else if (k == setting_key::TTS_SCOPE) {
            out[k] =
                (v && v->is_string() && v->get_ref<const std::string&>() == "Moderatörler") ? "Moderatörler" : "Herkes";
        } else if (std::find_if(std::begin(FLAGS), std::end(FLAGS), [&](const char* f) { return k == f; }) !=
                   std::end(FLAGS)) {
            if (v) out[k] = json_truth(*v);
        } else if (k == setting_key::TTS_VOLUME) {
            const auto d = v ? read_profile_decimal(*v) : std::nullopt;
            // Zero is treated like a missing value and becomes 0.8, while 1.7 is clamped to 1.0.
            out[k] = (!d || *d == 0.0) ? 0.8 : std::clamp(*d, 0.0, 1.0);
        } else if (k == setting_key::TTS_RATE) {
            out[k] = clamped_integer(v, 80, 400, 175, true);
        } else if (k == setting_key::TTS_RATE_PERCENT) {
            // Zero is a real value for this setting and the next, so it isn't treated as missing.
            out[k] = clamped_integer(v, -50, 100, 0, false);
        } else if (k == setting_key::TTS_PITCH_HZ) {
            out[k] = clamped_integer(v, -100, 100, 0, false);
        } else if (const KnownSetting* known = find_setting(k); known && known->at_start == AtStart::forced) {
            // What every start forces, an import forces too.
            out[k] = setting_default(*known);
        } else if (k == setting_key::TTS_BLOCKED_TERMS) {
            if (v && v->is_array()) out[k] = clean_blocked_terms(*v);
        } else if (k == setting_key::LIKE_MIN) {
            out[k] = clamped_integer(v, 100, 1000000, 100, true);
        } else if (k == setting_key::TIKTOK_USERNAME) {
            out[k] = clean_username(v);
        }
    }
    out[setting_key::TTS_ENABLED] = false;
    return out;
}

const char* to_text(BlockedTermsPolicy policy) {
    switch (policy) {
        case BlockedTermsPolicy::imported:
            return "imported";
        case BlockedTermsPolicy::kept:
            return "kept";
        case BlockedTermsPolicy::none:
            break;
    }
    return "none";
}

namespace {

// The folded form serves only to detect duplicates. The output keeps the first spelling met,
// trimmed and cut, and a term that folds to nothing is dropped.
Json distinct_terms(const Json& list) {
    Json out = Json::array();
    std::set<std::string> folded_seen;
    for (const auto& el : list) {
        std::string term = utf8_prefix(trim(json_as_text(el)), PROFILE_BLOCKED_TERM_MAX);
        if (term.empty()) continue;
        std::string folded = normalize_text_for_filter(term);
        if (folded.empty() || !folded_seen.insert(std::move(folded)).second) continue;
        out.push_back(std::move(term));
    }
    return out;
}

}  // namespace

// The list with more distinct terms wins. Callers must merge `incoming` afterwards, because a
// local win shows only as the removed key and the return value.
BlockedTermsPolicy apply_profile_blocked_terms_policy(Json& incoming, const Json& local_settings) {
    if (!incoming.is_object()) return BlockedTermsPolicy::none;
    auto it = incoming.find(setting_key::TTS_BLOCKED_TERMS);
    if (it == incoming.end() || !it->is_array()) {
        incoming.erase(setting_key::TTS_BLOCKED_TERMS);
        return BlockedTermsPolicy::none;
    }
    Json current = Json::array();
    const Json* local =
        local_settings.is_object() ? member_of(local_settings, setting_key::TTS_BLOCKED_TERMS) : nullptr;
    // A missing or empty local list is measured as the built-in defaults. They serve only for the
    // comparison and aren't stored here.
    if (local && local->is_array() && !local->empty()) {
        current = *local;
    } else {
        for (auto t : DEFAULT_TTS_BLOCKED_TERMS) current.push_back(std::string(t));
    }
    Json incoming_terms = distinct_terms(*it);
    // Strictly more is required. Five incoming entries with three distinct terms lose to three
    // distinct local ones, and a tie keeps the local list.
    if (incoming_terms.size() > distinct_terms(current).size()) {
        *it = std::move(incoming_terms);
        return BlockedTermsPolicy::imported;
    }
    incoming.erase(setting_key::TTS_BLOCKED_TERMS);
    return BlockedTermsPolicy::kept;
}

}  // namespace krv::net
