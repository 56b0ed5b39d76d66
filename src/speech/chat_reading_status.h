#pragma once
#include <string>

#include "state/state_store.h"

namespace krv::speech {

struct StatusText {
    std::string text;
    std::string colour;
    bool operator==(const StatusText&) const = default;
};

inline constexpr const char* STATUS_WAIT_COLOUR = "#e0a84c";
inline constexpr const char* STATUS_OK_COLOUR = "#2ecc71";
inline constexpr const char* STATUS_OFF_COLOUR = "#ff6b6b";
inline constexpr const char* STATUS_ERROR_COLOUR = "#e74c3c";

// What the chat-reading status label reads, from the "Aktif Et" box (not the setting) and
// the engine's state.
struct ChatReadingState {
    bool box_ticked = false;
    bool warmup_in_progress = false;
    int backoff_remaining_s = 0;
    bool engine_ready = false;
    bool has_last_error = false;
};
StatusText tts_status_text(const ChatReadingState& s);

// What the engine status label reads.
struct EngineState {
    bool update_running = false;
    bool component_ready = false;  // present and supported
    std::string last_update_error;
    std::string version_text;
    int backoff_remaining_s = 0;
    bool warmup_in_progress = false;
    std::string load_notice;  // what loading the component had to refuse or undo
};
StatusText engine_status_text(const EngineState& s);

// "Hız: +0%  (1.00x)" and "Pitch: +0  •  Normal", from the settings (missing or empty is 0).
std::string tts_rate_label_text(const StateStore& store);
std::string tts_pitch_label_text(const StateStore& store);

// "[12:34:56] OKUNUR • Testuser: merhaba • Kurallara uygun"
std::string tts_test_log_line(const std::string& hms, bool allowed, const std::string& user_id,
                              const std::string& comment, const std::string& reason);

}  // namespace krv::speech
