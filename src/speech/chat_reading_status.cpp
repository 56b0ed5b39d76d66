/*
 * Turns the chat-reading state and settings into the texts and colours of the labels and into the
 * test log line. Both status functions are ladders of checks in which the first condition that
 * holds decides the text, so the order of the checks is their priority. The rate and pitch labels
 * read their settings through one shared helper, which limits them to -50 to 50.
 */
#include "speech/chat_reading_status.h"

#include <cmath>
#include <cstdio>

#include "core/text_fold.h"
#include "speech/speech_settings.h"
#include "state/setting_keys.h"

namespace krv::speech {

StatusText tts_status_text(const ChatReadingState& s) {
    if (!s.box_ticked) return {"Siri: Kapalı", STATUS_OFF_COLOUR};
    // A running warm-up hides the back-off countdown, and the countdown in turn hides a missing
    // engine or an earlier error.
    if (s.warmup_in_progress) return {"Siri: Hazırlanıyor...", STATUS_WAIT_COLOUR};
    if (s.backoff_remaining_s > 0) {
        return {"Siri: Yeniden bağlanıyor (" + std::to_string(s.backoff_remaining_s) + " sn)", STATUS_WAIT_COLOUR};
    }
    if (!s.engine_ready) return {"Siri: Ses servisi bekleniyor...", STATUS_WAIT_COLOUR};
    if (s.has_last_error) return {"Siri: Otomatik yeniden denenecek", STATUS_WAIT_COLOUR};
    return {"Siri: Açık ve hazır", STATUS_OK_COLOUR};
}

StatusText engine_status_text(const EngineState& s) {
    if (s.update_running) {
        return {"Edge Türkçe ses hazırlanıyor • otomatik güncelleniyor...", STATUS_WAIT_COLOUR};
    }
    // A load notice outranks the component and back-off states below, but a running update hides
    // it until the update ends.
    if (!s.load_notice.empty()) return {s.load_notice, STATUS_ERROR_COLOUR};
    if (!s.component_ready) {
        if (!s.last_update_error.empty()) {
            return {"Edge TTS güncellenemedi • " + utf8_prefix(s.last_update_error, 120), STATUS_ERROR_COLOUR};
        }
        return {"Edge Türkçe ses hazırlanıyor • mevcut: " + (s.version_text.empty() ? "kurulu değil" : s.version_text),
                STATUS_WAIT_COLOUR};
    }
    if (s.backoff_remaining_s > 0) {
        return {"Emel Neural sabit • Edge geçici olarak erişilemiyor • " + std::to_string(s.backoff_remaining_s) +
                    " sn sonra otomatik deneme",
                STATUS_WAIT_COLOUR};
    }
    if (s.warmup_in_progress) return {"Emel Neural sabit • ses servisi önceden hazırlanıyor...", STATUS_WAIT_COLOUR};
    return {"Aktif: Türkçe Edge • Emel Neural (Sabit) • voxora " + s.version_text, STATUS_OK_COLOUR};
}

namespace {

// A slider setting as a whole number within the slider's range, as the engine uses it;
// missing, empty or unreadable is 0.
int whole_setting(const StateStore& store, const std::string& key) {
    const Json v = store.setting(key);
    // Stays 0 for a value that is neither number nor string, such as null or a boolean.
    double value = 0.0;
    if (v.is_number()) {
        value = v.get<double>();
    } else if (v.is_string()) {
        // stod throws when the text does not begin with a number or the number is out of range,
        // and both count as 0. Trailing text is ignored, so "12abc" reads as 12.
        try {
            value = std::stod(v.get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return clamped_whole(value, -50, 50, 0);
}

std::string signed_text(int v) {
    // to_string writes the minus itself, so a sign is added from zero upwards: 0 gives "+0" and -5
    // gives "-5".
    return (v >= 0 ? "+" : "") + std::to_string(v);
}

}  // namespace

std::string tts_rate_label_text(const StateStore& store) {
    const int rate = whole_setting(store, setting_key::TTS_RATE_PERCENT);
    char factor[32];
    // The percentage is a change from normal speed: 25 gives "1.25" and -50 gives "0.50".
    std::snprintf(factor, sizeof factor, "%.2f", 1.0 + rate / 100.0);
    return "Hız: " + signed_text(rate) + "%  (" + factor + "x)";
}

std::string tts_pitch_label_text(const StateStore& store) {
    const int pitch = whole_setting(store, setting_key::TTS_PITCH_HZ);
    const char* tone = pitch == 0 ? "Normal" : pitch < 0 ? "Daha kalın" : "Daha ince";
    return "Pitch: " + signed_text(pitch) + "  •  " + tone;
}

std::string tts_test_log_line(const std::string& hms, bool allowed, const std::string& user_id,
                              const std::string& comment, const std::string& reason) {
    return "[" + hms + "] " + (allowed ? "OKUNUR" : "ENGELLENDİ") + " • " + user_id + ": " +
           (comment.empty() ? std::string("(boş)") : comment) + " • " + reason;
}

}  // namespace krv::speech
