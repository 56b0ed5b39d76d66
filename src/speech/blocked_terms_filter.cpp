/*
 * Keeps the blocked terms in the settings map and tests comment text against them. Text typed in
 * the box is split and deduplicated by parse_tts_blocked_terms and stored as a JSON array. A test
 * reads that array back, takes the folded forms from a cache and searches the equally folded
 * comment. Terms are stored as typed; folding serves only the comparison.
 */
#include "speech/blocked_terms_filter.h"

#include <unordered_set>

#include "core/text_fold.h"
#include "speech/speech_settings.h"
#include "state/blocked_terms.h"
#include "state/setting_keys.h"

namespace krv::speech {

namespace {

Json default_terms_json() {
    Json list = Json::array();
    for (std::string_view term : DEFAULT_TTS_BLOCKED_TERMS) list.push_back(std::string(term));
    return list;
}

}  // namespace

std::vector<std::string> parse_tts_blocked_terms(std::string_view raw) {
    std::string text(raw);
    for (char& c : text) {
        if (c == ';' || c == ',') c = '\n';
    }
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    std::size_t start = 0;
    // Each pass takes one line and moves start past its break. The last line has end at size(), so
    // start becomes size() + 1 and the loop ends: for "a;b" start goes 0, 2, 4.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        std::string folded = normalize_text_for_filter(line);
        if (folded.empty() || !seen.insert(folded).second) continue;
        kept.push_back(std::move(line));
    }
    return kept;
}

std::vector<std::string> BlockedTermsFilter::get_tts_filter_terms() {
    return _store.update([](StateStore::Collections& data) {
        // A missing key turns into a null entry here, which fails the array check below and so
        // receives the defaults.
        Json& list = data.settings[setting_key::TTS_BLOCKED_TERMS];
        if (!list.is_array() || list.empty()) list = default_terms_json();
        std::vector<std::string> terms;
        terms.reserve(list.size());
        for (const Json& entry : list) {
            std::string term = json_as_text(entry);
            if (!trim(term).empty()) terms.push_back(std::move(term));
        }
        return terms;
    });
}

std::vector<std::string> BlockedTermsFilter::_folded_terms(const std::vector<std::string>& terms) {
    std::lock_guard lock(_cache_mutex);
    if (terms != _cached_terms) {
        _cached_folded.clear();
        _cached_folded.reserve(terms.size());
        for (const auto& term : terms) _cached_folded.push_back(normalize_text_for_filter(term));
        _cached_terms = terms;
    }
    // Returns a copy made under the lock, since another thread may refill the cache for a
    // different list.
    return _cached_folded;
}

bool BlockedTermsFilter::tts_text_blocked(std::string_view text) {
    if (!setting_flag(_store, setting_key::TTS_PROFANITY_FILTER_ENABLED, true)) return false;
    std::vector<std::string> terms = get_tts_filter_terms();
    if (terms.empty()) return false;
    std::string folded = normalize_text_for_filter(text);
    if (folded.empty()) return false;
    // The added spaces let a single word match at either end of the text: "cat" is found in " a
    // cat " but not in " category ".
    const std::string padded = " " + folded + " ";
    for (const std::string& term : _folded_terms(terms)) {
        if (term.empty()) continue;
        // A phrase is a plain substring search, so "red car" also matches "red cars".
        if (term.find(' ') != std::string::npos) {
            if (folded.find(term) != std::string::npos) return true;
        } else if (padded.find(" " + term + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

void save_tts_blocked_terms_from_ui(const std::string* text_box, StateStore& store, Notices& notices) {
    if (text_box == nullptr) return;
    std::vector<std::string> terms = parse_tts_blocked_terms(trim(*text_box));
    Json list = Json::array();
    for (const auto& term : terms) list.push_back(term);
    // An empty box stores an empty array, which get_tts_filter_terms replaces with the default
    // list on its next call.
    store.set_setting(setting_key::TTS_BLOCKED_TERMS, std::move(list));
    store.save_state();
    notices.notify("Küfür listesi kaydedildi: " + std::to_string(terms.size()) + " ifade");
}

}  // namespace krv::speech
