/*
 * Reads the speech settings afresh on each call and hands label refreshes to the UI poster, so
 * other threads never touch the view directly.
 */
#include "speech/speech_runtime.h"

#include "speech/speech_settings.h"
#include "state/setting_keys.h"

namespace krv::speech {

bool SpeechContext::tts_enabled() const {
    return setting_flag(store, setting_key::TTS_ENABLED, false);
}

double SpeechContext::tts_volume() const {
    return setting_number(store, setting_key::TTS_VOLUME, 0.8);
}

void SpeechContext::post_engine_status() {
    // Captured alone, so the queued task needs the view to live on, not this context.
    SpeechStatusView* view = &status;
    ui.post_ui([view] { view->update_tts_engine_status(); });
}

void SpeechContext::post_status_label() {
    SpeechStatusView* view = &status;
    ui.post_ui([view] { view->update_tts_status_label(); });
}

}  // namespace krv::speech
