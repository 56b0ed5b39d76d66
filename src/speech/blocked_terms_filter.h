#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/notices.h"
#include "state/state_store.h"

namespace krv::speech {

// The terms of a text box: one per line (";" and "," also separate), trimmed, duplicates by
// folded form dropped (the first form typed wins).
std::vector<std::string> parse_tts_blocked_terms(std::string_view raw);

// The blocked-terms list in the settings map and the test against it. Safe from any thread.
class BlockedTermsFilter {
public:
    explicit BlockedTermsFilter(StateStore& store) : _store(store) {}

    // The list in use; a missing, non-list or empty list is first replaced in the settings
    // map by a fresh copy of the default list.
    std::vector<std::string> get_tts_filter_terms();

    // True when the filter is on and the text holds a blocked word (whole word) or phrase
    // (anywhere in the folded text).
    bool tts_text_blocked(std::string_view text);

private:
    // Folded forms of `terms`, recomputed only when the list changes.
    std::vector<std::string> _folded_terms(const std::vector<std::string>& terms);

    StateStore& _store;
    std::mutex _cache_mutex;
    std::vector<std::string> _cached_terms;
    std::vector<std::string> _cached_folded;
};

// The handler of the "save the blocked-terms list" button. `text_box` is the text box's whole
// content, or null when the box does not exist (then nothing happens).
void save_tts_blocked_terms_from_ui(const std::string* text_box, StateStore& store, Notices& notices);

}  // namespace krv::speech
