#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "live/event_value.h"
#include "live/viewer_info.h"
#include "speech/blocked_terms_filter.h"
#include "speech/spam_tracker.h"
#include "state/state_store.h"

namespace krv::speech {

// The gate's decision on one comment. `tts_text` is empty whenever `allowed` is false.
struct TtsEvaluation {
    bool allowed = false;
    std::string reason;
    std::string tts_text;
};

inline constexpr const char* REASON_EMPTY = "Boş mesaj";
inline constexpr const char* REASON_DISABLED = "Siri kapalı";
inline constexpr const char* REASON_SCOPE = "Okuma kapsamı yalnız moderatörler";
inline constexpr const char* REASON_UNREADABLE = "Okunabilir metin bulunamadı";
inline constexpr const char* REASON_SPAM = "Spam filtresi";
inline constexpr const char* REASON_PROFANITY = "Küfür filtresi";
inline constexpr const char* REASON_OK = "Kurallara uygun";
inline constexpr const char* FALLBACK_USER_ID = "Kullanıcı";

// Decides whether a comment may be read aloud and what exactly is spoken. Called from the
// connection runner thread (live comments) and the UI thread (test console).
class ChatGate {
public:
    ChatGate(StateStore& store, const live::AudienceScopes& scopes, const Clock& clock)
        : _store(store), _scopes(scopes), _clock(clock), _filter(store) {}

    TtsEvaluation evaluate_tts_message(std::string_view user_id, std::string_view comment,
                                       const live::Value& user_obj = {},
                                       const std::optional<live::RoleFlags>& role_flags = std::nullopt,
                                       std::optional<double> now_ts = std::nullopt, bool require_enabled = true,
                                       bool track_spam = true, std::string_view spam_user_key = {});

    // Counts this repetition; true when it is over the limit (filter on only).
    bool is_tts_spam(std::string_view user_key, std::string_view text, double moment);
    bool tts_text_blocked(std::string_view text) { return _filter.tts_text_blocked(text); }
    std::vector<std::string> get_tts_filter_terms() { return _filter.get_tts_filter_terms(); }

    // Every new connection to a live room starts counting afresh.
    void clear_spam_tracker() { _spam.clear(); }
    std::size_t spam_tracker_size() const { return _spam.size(); }

private:
    StateStore& _store;
    const live::AudienceScopes& _scopes;
    const Clock& _clock;
    BlockedTermsFilter _filter;
    SpamTracker _spam;
};

}  // namespace krv::speech
