/*
 * Carries the chat-reading controls into the settings and, where needed, on to the speech worker.
 * Settings are written to the store first, because the gate and the speaking helper read them from
 * there and not from the controls. The chat test follows the same path as a live comment: it fills
 * the store, asks the gate for a decision and speaks the text the gate returns.
 */
#include "speech/chat_reading_settings.h"

#include <cmath>

#include "core/text_fold.h"
#include "speech/blocked_terms_filter.h"
#include "speech/speech_settings.h"
#include "state/setting_keys.h"

namespace krv::speech {

int slider_whole(double value) {
    // NaN and the infinities become 0, the middle of the range, not one of its ends.
    if (!std::isfinite(value)) return 0;
    return clamped_whole(value, -50, 50, 0);
}

void ChatReadingSettings::on_tts_change(bool on) {
    _store.set_setting(setting_key::TTS_ENABLED, on);
    // Speech is stopped in both directions: when switching on, what was queued earlier has to go
    // before the worker and the warm-up start again.
    _worker.stop_tts();
    if (!on) {
        _logs.append(EventLog::comment, comment_system_line(TTS_SWITCHED_OFF_LINE));
        _status.update_tts_status_label();
        _store.save_state();
        return;
    }
    _tts_enabled_at = _clock.now();
    _worker.ensure_tts_worker();
    _worker.start_tts_warmup();
    _logs.append(EventLog::comment, comment_system_line(TTS_SWITCHED_ON_LINE));
    _status.update_tts_status_label();
    _status.update_tts_engine_status();
    _store.save_state();
}

void ChatReadingSettings::store_choice(const std::string& key, Json value) {
    _store.set_setting(key, std::move(value));
    _store.save_state();
}

void ChatReadingSettings::on_tts_volume(double slider_value) {
    // The slider counts in percent and the setting in fractions: 80 is stored as 0.8, which is
    // also the value used for a non-finite position.
    _store.set_setting(setting_key::TTS_VOLUME, std::isfinite(slider_value) ? slider_value / 100.0 : 0.8);
    _store.save_state();
    _worker.ensure_tts_worker();
}

void ChatReadingSettings::on_tts_rate_percent(double slider_value) {
    _store.set_setting(setting_key::TTS_RATE_PERCENT, slider_whole(slider_value));
    _store.save_state();
}

void ChatReadingSettings::on_tts_pitch_change(double slider_value) {
    _store.set_setting(setting_key::TTS_PITCH_HZ, slider_whole(slider_value));
    _store.save_state();
}

void ChatReadingSettings::_speak_with_settings(const std::string& text) {
    // The rate only travels with the item; it is kept within what an int holds.
    const int rate = clamped_whole(setting_number(_store, setting_key::TTS_RATE, 175), -1'000'000, 1'000'000, 175);
    _worker.speak(text, setting_number(_store, setting_key::TTS_VOLUME, 0.8), rate);
}

VoiceTestOutcome ChatReadingSettings::test_tts_voice(bool box_ticked, bool component_ready,
                                                     const std::function<void()>& clear_backoff) {
    // The three refusals return before anything is changed, so a test that cannot run leaves the
    // setting, the switch-on moment and the queue as they were.
    if (!_internet_online.load()) return VoiceTestOutcome::offline;
    if (!box_ticked) return VoiceTestOutcome::switched_off;
    if (!component_ready) return VoiceTestOutcome::component_not_ready;
    if (clear_backoff) clear_backoff();
    _store.set_setting(setting_key::TTS_ENABLED, true);
    _tts_enabled_at = _clock.now();
    _worker.ensure_tts_worker();
    _worker.start_tts_warmup();
    _speak_with_settings(TTS_VOICE_TEST_SENTENCE);
    return VoiceTestOutcome::speaking;
}

std::optional<ChatTestResult> ChatReadingSettings::run_tts_chat_test(const ChatTestControls& c) {
    if (!c.comment) return std::nullopt;
    ChatTestResult r;
    // Trimming comes before the cut, so blanks at the start do not use up the 300 characters.
    r.comment = utf8_prefix(trim(*c.comment), TTS_TEST_MAX_CHARS);
    // The controls reach the settings without a save; the next save writes them.
    if (c.blocked_terms_text) {
        Json terms = Json::array();
        for (auto& t : parse_tts_blocked_terms(*c.blocked_terms_text)) terms.push_back(t);
        _store.set_setting(setting_key::TTS_BLOCKED_TERMS, terms);
    }
    // The gate reads these switches from the store, so they must be in place before
    // evaluate_tts_message runs below.
    if (c.enabled) _store.set_setting(setting_key::TTS_ENABLED, *c.enabled);
    if (c.scope) _store.set_setting(setting_key::TTS_SCOPE, *c.scope);
    if (c.spam_filter) _store.set_setting(setting_key::TTS_SPAM_FILTER, *c.spam_filter);
    if (c.profanity_filter) _store.set_setting(setting_key::TTS_PROFANITY_FILTER_ENABLED, *c.profanity_filter);
    if (c.read_username) _store.set_setting(setting_key::TTS_READ_USERNAME, *c.read_username);

    r.user_id = c.moderator ? "TestMod" : "Testuser";
    // The test user's id is also the spam key, so repeating the same test comment counts as
    // repetition and can be refused while the spam filter is on.
    const TtsEvaluation e = _gate.evaluate_tts_message(
        r.user_id, r.comment, live::Value{}, live::RoleFlags{c.moderator, false}, _clock.now(), true, true, r.user_id);
    r.allowed = e.allowed;
    r.reason = e.reason;
    // The connection is checked after the gate, so a comment the rules refuse keeps that reason
    // even when offline.
    if (r.allowed && !_internet_online.load()) {
        r.allowed = false;
        r.reason = REASON_OFFLINE;
    }
    if (r.allowed) {
        _worker.ensure_tts_worker();
        _worker.start_tts_warmup();
        _speak_with_settings(e.tts_text);
    }
    return r;
}

}  // namespace krv::speech
