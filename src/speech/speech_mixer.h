#pragma once
#include <filesystem>
#include <optional>

namespace krv::speech {

// The shared audio mixer as speech playback needs it. Thread-safe.
class SpeechMixer {
public:
    virtual ~SpeechMixer() = default;
    // False when no audio mixer can be had at all.
    virtual bool available() = 0;
    // Opens the mixer when needed, loads the file as a whole sound at `volume` (0..1) and plays
    // it once on a free channel: the channel, or nothing when no channel was free. Throws
    // std::exception when the file cannot be loaded or played.
    virtual std::optional<int> play_once(const std::filesystem::path& file, double volume) = 0;
    virtual bool busy(int channel) = 0;
    virtual void halt(int channel) = 0;
    // Frees the sound that play_once loaded for `channel`, once it no longer plays.
    virtual void release(int channel) = 0;
};

}  // namespace krv::speech
