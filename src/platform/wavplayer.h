#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace krv {

// The operating system's own WAV player: no volume control, one sound at a time.
class WavPlayer {
public:
    virtual ~WavPlayer() = default;
    // Play WAV bytes from memory / a WAV file and return when it has ended; false when the
    // player refused it.
    virtual bool play_bytes_blocking(const std::string& wav_bytes) = 0;
    virtual bool play_file_blocking(const std::filesystem::path& path) = 0;
    // Start playing a WAV file and return at once.
    virtual bool play_file_async(const std::filesystem::path& path) = 0;
    // Stop whatever this player is playing.
    virtual void stop() = 0;
};

// The platform's WAV player, or null where the platform has none (everywhere but Windows).
std::unique_ptr<WavPlayer> make_os_wav_player();

}  // namespace krv
