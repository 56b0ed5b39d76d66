#pragma once
#include <optional>
#include <string>

namespace krv::speech {

// What speaking one item came to: spoken, failed for good, or retry after the back-off.
enum class SpeakOutcome { success, failed, retry_later };

// The speech engine as the speech worker uses it.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    virtual bool voxora_ready() const = 0;
    // Whole seconds left in the back-off; 0 when none.
    virtual int edge_retry_wait_remaining() const = 0;
    // Synthesizes and, when play_audio, plays the text; blocks until done.
    virtual SpeakOutcome speak_edge_blocking(const std::string& text, double volume,
                                             std::optional<long long> generation, bool play_audio) = 0;
    // Silences the speech that is playing, if any. Any thread.
    virtual void stop_speech_channel() = 0;
    // Ends the synthesis under way, if any, so that a stop need not wait for the service. Any thread.
    virtual void cancel_synthesis() = 0;
};

}  // namespace krv::speech
