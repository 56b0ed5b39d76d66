#pragma once
#include <filesystem>
#include <string>

namespace krv::speech {

// Outcome of one synthesis. On failure `kind` names the kind of failure (an exception-like
// name such as "WSServerHandshakeError" or "TimeoutError") and `message` says what happened;
// the engine classifies retry-later versus final from the words in both.
struct SynthesisResult {
    bool ok = false;
    std::string kind;
    std::string message;
};

// What the speech engine needs from the neural voice client component: turn a text into an
// MP3 file. Implemented by the run-time loaded component; tests script it.
class Synthesizer {
public:
    virtual ~Synthesizer() = default;

    // True when a component is loaded and callable (missing or unloadable means false).
    virtual bool present() const = 0;

    // Synthesizes `text` with the voice ("tr-TR-EmelNeural"), rate ("+0%"), pitch ("+0Hz")
    // and volume ("+0%") strings and writes the MP3 to mp3_path (the file already exists,
    // empty). Blocks until the file is written or the call failed; each call runs on its
    // own, with no connection kept between calls. Never throws.
    virtual SynthesisResult synthesize(const std::string& text, const std::string& voice, const std::string& rate,
                                       const std::string& pitch, const std::string& volume,
                                       const std::filesystem::path& mp3_path, double connect_timeout_s,
                                       double receive_timeout_s) = 0;

    // Ends the synthesis under way at once (it fails); harmless when there is none. Any thread.
    virtual void cancel() = 0;
};

}  // namespace krv::speech
