#pragma once
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/voice_name.h"
#include "speech/speech_engine.h"
#include "speech/speech_mixer.h"
#include "speech/speech_runtime.h"
#include "speech/synthesizer.h"

namespace krv::speech {

using krv::EDGE_VOICE;
inline constexpr const char* EDGE_VOLUME = "+0%";
inline constexpr double EDGE_CONNECT_TIMEOUT_S = 8.0;
inline constexpr double EDGE_RECEIVE_TIMEOUT_S = 20.0;
inline constexpr double PLAYBACK_POLL_S = 0.02;

// The time-outs handed to the voice component with every call; the component's overall bound
// on one synthesis grows from them and the text's length. Tests pass short ones.
struct EdgeTimeouts {
    double connect_s = EDGE_CONNECT_TIMEOUT_S;
    double receive_s = EDGE_RECEIVE_TIMEOUT_S;
};

// True when the failure (kind name and message) is a temporary one of the voice service.
bool is_temporary_tts_error(const std::string& kind, const std::string& message);

// Rounds to the nearest whole number, halves to the even neighbour.
long long round_half_even(double value);

// The online neural voice: synthesizes each item into a temporary MP3 through the voice
// component, plays it on the shared mixer, and keeps the back-off for temporary failures.
// speak_edge_blocking runs on the speech worker only; the rest is safe from any thread.
// Whether `name` is the name of one of its temporary MP3 files ("krv_tts_", 16 hex digits, ".mp3").
bool is_speech_temporary(const std::filesystem::path& name);

class EdgeSpeechEngine final : public SpeechEngine {
public:
    // temp_dir: where the "krv_tts_*.mp3" files go (the system's temporary folder in the program).
    EdgeSpeechEngine(SpeechContext& ctx, Synthesizer& synthesizer, SpeechMixer& mixer,
                     std::filesystem::path temp_dir = std::filesystem::temp_directory_path(),
                     EdgeTimeouts timeouts = {});
    const std::filesystem::path& temp_dir() const { return _temp_dir; }

    // The component's measured version and whether it is supported (measured elsewhere: at
    // start, at every status refresh, at the voice test and after an update).
    void set_component_version(const std::string& version_text, bool version_ok);
    std::string edge_version_text() const;

    bool voxora_ready() const override;
    int edge_retry_wait_remaining() const override;
    void mark_edge_healthy();
    void mark_edge_temporary_error(const std::string& kind, const std::string& message);
    // The voice test clears the back-off and the last error; a successful component update
    // also restarts the back-off table (reset_failures).
    void clear_edge_backoff(bool reset_failures);
    std::string edge_last_error() const;
    int edge_failure_count() const;
    double edge_blocked_until() const;

    std::string _edge_rate_string() const;
    std::string _edge_pitch_string() const;

    SpeakOutcome speak_edge_blocking(const std::string& text, double volume, std::optional<long long> generation,
                                     bool play_audio) override;
    // True when the file played to its end.
    bool _play_tts_mp3_blocking(const std::filesystem::path& file, double volume, std::optional<long long> generation);
    void stop_speech_channel() override;
    void cancel_synthesis() override;

private:
    SynthesisResult _voxora_to_file(const std::string& text, const std::filesystem::path& path);
    std::filesystem::path _create_temp_file() const;
    bool _generation_current(std::optional<long long> generation) const;
    int _signed_setting(const char* key) const;

    SpeechContext& _ctx;
    Synthesizer& _synthesizer;
    SpeechMixer& _mixer;
    std::filesystem::path _temp_dir;
    EdgeTimeouts _timeouts;

    mutable std::mutex _mutex;  // the back-off fields and the component's version, as one unit
    double _edge_blocked_until = 0.0;
    int _edge_failure_count = 0;
    std::string _edge_last_error;
    double _edge_last_error_printed_at = 0.0;
    std::string _edge_version_text;
    bool _edge_version_ok = false;

    std::mutex _channel_mutex;  // setting, clearing and stopping the speech channel exclude each other
    std::optional<int> _tts_edge_channel;
};

}  // namespace krv::speech
