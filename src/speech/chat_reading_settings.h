#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/event_logs.h"
#include "speech/chat_gate.h"
#include "speech/speech_runtime.h"
#include "speech/speech_worker.h"
#include "state/state_store.h"

namespace krv::speech {

inline constexpr const char* TTS_SWITCHED_OFF_LINE = "Siri Kapalı - ses anında durduruldu";
inline constexpr const char* TTS_SWITCHED_ON_LINE = "Siri hazırlanıyor - yeni yorumlar kuyrukta korunacak";
inline constexpr const char* TTS_VOICE_TEST_SENTENCE =
    "Merhaba. Türkçe ses testi yapıyorum. Bugün canlı yayında yorumları doğal bir Türkçe sesle okuyacağım.";
inline constexpr const char* TTS_TEST_OFFLINE_NOTICE = "TTS TESTİ ÇALIŞMAZ — Aktif internet bağlantısı gereklidir.";
inline constexpr const char* TTS_TEST_SWITCH_FIRST_NOTICE = "Önce Siri 'Aktif Et' tikini açın.";
inline constexpr const char* TTS_TEST_COMPONENT_NOTICE =
    "Edge Türkçe ses hazırlanıyor. Güncelleme otomatik yapılıyor...";
inline constexpr const char* REASON_OFFLINE = "İnternet bağlantısı yok";
inline constexpr std::size_t TTS_TEST_MAX_CHARS = 300;

// The chat-reading controls as the chat test copies them into the settings; a control that
// does not exist is nullopt and leaves its setting alone.
struct ChatTestControls {
    std::optional<std::string> comment;
    std::optional<std::string> blocked_terms_text;
    std::optional<bool> enabled;
    std::optional<std::string> scope;
    std::optional<bool> spam_filter;
    std::optional<bool> profanity_filter;
    std::optional<bool> read_username;
    bool moderator = false;
};

struct ChatTestResult {
    std::string user_id;
    std::string comment;  // as judged: trimmed, at most 300 characters
    bool allowed = false;
    std::string reason;
};

enum class VoiceTestOutcome { offline, switched_off, component_not_ready, speaking };

// The handlers of the chat-reading controls: each changes its setting at once and saves the
// state file; the switch, the volume and the two tests also drive the speech queue. UI thread.
class ChatReadingSettings {
public:
    ChatReadingSettings(StateStore& store, const Clock& clock, SpeechWorker& worker, ChatGate& gate,
                        SpeechStatusView& status, EventLogs& logs, std::atomic<double>& tts_enabled_at,
                        const std::atomic<bool>& internet_online)
        : _store(store),
          _clock(clock),
          _worker(worker),
          _gate(gate),
          _status(status),
          _logs(logs),
          _tts_enabled_at(tts_enabled_at),
          _internet_online(internet_online) {}

    // Off: speech stops at once. On: nothing queued before survives, comments from now on are
    // read, and a warm-up prepares the voice service.
    void on_tts_change(bool on);
    // The scope, read-user-name, spam-filter and blocked-terms switches.
    void store_choice(const std::string& key, Json value);
    void on_tts_volume(double slider_value);
    void on_tts_rate_percent(double slider_value);
    void on_tts_pitch_change(double slider_value);
    // `component_ready`: the component is present and supported; `clear_backoff` clears the
    // engine's back-off and refreshes the engine status.
    VoiceTestOutcome test_tts_voice(bool box_ticked, bool component_ready, const std::function<void()>& clear_backoff);
    std::optional<ChatTestResult> run_tts_chat_test(const ChatTestControls& controls);

private:
    void _speak_with_settings(const std::string& text);

    StateStore& _store;
    const Clock& _clock;
    SpeechWorker& _worker;
    ChatGate& _gate;
    SpeechStatusView& _status;
    EventLogs& _logs;
    std::atomic<double>& _tts_enabled_at;
    const std::atomic<bool>& _internet_online;
};

// A slider position as a whole number, halves to the even neighbour.
int slider_whole(double value);

}  // namespace krv::speech
