/*
 * Switches chat reading in a fixed order: the setting is stored and current speech stopped, then
 * switching on records the moment and starts worker and warm-up; both ways end with log line,
 * label refresh and save.
 */
#include "speech/chat_reading_switch.h"

namespace krv::speech {

void ChatReadingSwitch::set_enabled(bool on) {
    _store.set_setting("tts_enabled", on);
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

}  // namespace krv::speech
