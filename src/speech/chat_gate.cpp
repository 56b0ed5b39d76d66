/*
 * Judges one comment in a fixed order of checks and builds the sentence to speak. The first check
 * that fails returns its reason without text; a comment that passes them all gets its prepared
 * text, with the user name in front if that setting is on. Repetition counts are held by the gate
 * and carry over from comment to comment until they are cleared.
 */
#include "speech/chat_gate.h"

#include "core/text_fold.h"
#include "speech/speech_settings.h"
#include "speech/tts_text.h"
#include "state/setting_keys.h"

namespace krv::speech {

namespace {

TtsEvaluation refuse(const char* reason) {
    return {false, reason, {}};
}

}  // namespace

bool ChatGate::is_tts_spam(std::string_view user_key, std::string_view text, double /*moment*/) {
    if (!setting_flag(_store, setting_key::TTS_SPAM_FILTER, false)) return false;
    if (user_key.empty()) return false;
    std::string folded = normalize_text_for_filter(text);
    if (folded.empty()) return false;
    // Repetitions are counted per user and folded text, so two users sending the same words do not
    // add up.
    std::string key;
    key.reserve(user_key.size() + 1 + folded.size());
    key.append(user_key).append("|").append(folded);
    // The comparison is strict: the repetition that reaches READS_ALLOWED still passes and the
    // next one is refused.
    return _spam.count(key) > SpamTracker::READS_ALLOWED;
}

TtsEvaluation ChatGate::evaluate_tts_message(std::string_view user_id_in, std::string_view comment_in,
                                             const live::Value& user_obj,
                                             const std::optional<live::RoleFlags>& role_flags,
                                             std::optional<double> now_ts, bool require_enabled, bool track_spam,
                                             std::string_view spam_user_key) {
    std::string user_id = trim(user_id_in);
    if (user_id.empty()) user_id = FALLBACK_USER_ID;
    const std::string comment = trim(comment_in);
    const double moment = now_ts.value_or(_clock.now());

    if (comment.empty()) return refuse(REASON_EMPTY);
    if (require_enabled && !setting_flag(_store, setting_key::TTS_ENABLED, false)) return refuse(REASON_DISABLED);
    if (!_scopes.user_matches_tts_scope(user_obj, role_flags)) return refuse(REASON_SCOPE);
    if (!tts_text_has_speakable_content(comment)) return refuse(REASON_UNREADABLE);
    const std::string prepared = prepare_tts_text(comment);
    if (!tts_text_has_speakable_content(prepared)) return refuse(REASON_UNREADABLE);
    const std::string_view spam_key = spam_user_key.empty() ? std::string_view(user_id) : spam_user_key;
    // Counting happens at this point, so comments refused above leave the count alone, while one
    // refused below for a blocked term has already been counted.
    if (track_spam && is_tts_spam(spam_key, comment, moment)) return refuse(REASON_SPAM);
    if (tts_text_blocked(comment)) return refuse(REASON_PROFANITY);

    std::string text =
        setting_flag(_store, setting_key::TTS_READ_USERNAME, false) ? user_id + ". " + prepared : prepared;
    // The user name has not been through the preparation yet, so the joined text is prepared again
    // as a whole.
    text = prepare_tts_text(text);
    if (!tts_text_has_speakable_content(text)) return refuse(REASON_UNREADABLE);
    return {true, REASON_OK, std::move(text)};
}

}  // namespace krv::speech
