#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace krv::sound {

// Raised by every mixer operation that fails (device will not open, file will not load).
class MixerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file decoded whole into memory; freed when the last holder lets go (a chunk that is
// freed while it plays is halted first by the mixer).
class MixerChunk {
public:
    virtual ~MixerChunk() = default;
};

// A file opened for streaming on the single music stream.
class MixerMusic {
public:
    virtual ~MixerMusic() = default;
};

// The one audio mixer of the process, shared by action sounds, previews and speech.
// Levels are fractions of full volume, 0.0 to 1.0 (larger values are played as 1.0).
// Every call may come from any thread.
class AudioMixer {
public:
    static constexpr int NO_CHANNEL = -1;
    static constexpr int PREVIEW_CHANNEL = 0;
    static constexpr int PREVIEW_MIN_CHANNELS = 8;

    virtual ~AudioMixer() = default;

    // Opens the output device with default parameters unless it is open; two threads never
    // open it together. An open mixer has at least PREVIEW_MIN_CHANNELS channels and keeps
    // PREVIEW_CHANNEL out of "a free channel", so that no effect or speech ever sits where a
    // preview is about to start. Throws MixerError when the device cannot be opened.
    virtual void ensure_open() = 0;
    virtual bool is_open() const = 0;

    virtual int channel_count() const = 0;
    virtual void set_channel_count(int channels) = 0;
    // Channels 0..count-1 are left out when playing on "a free channel".
    virtual void reserve_channels(int count) = 0;

    // Loads a WAV or MP3 (or any format the mixer decodes) whole. Throws MixerError.
    virtual std::shared_ptr<MixerChunk> load_chunk(const std::filesystem::path& path) = 0;
    virtual void set_chunk_volume(MixerChunk& chunk, double level) = 0;
    // Plays once on `channel`, or on the first free unreserved channel when it is
    // NO_CHANNEL; returns the channel, or NO_CHANNEL when none was free.
    virtual int play_chunk(MixerChunk& chunk, int channel = NO_CHANNEL) = 0;
    virtual void set_channel_volume(int channel, double level) = 0;
    virtual bool channel_playing(int channel) const = 0;
    virtual void halt_channel(int channel) = 0;
    virtual void halt_all_channels() = 0;

    // Throws MixerError.
    virtual std::shared_ptr<MixerMusic> load_music(const std::filesystem::path& path) = 0;
    virtual void set_music_volume(double level) = 0;
    // Plays once; throws MixerError when it cannot start.
    virtual void play_music_once(MixerMusic& music) = 0;
    virtual bool music_playing() const = 0;
    virtual void halt_music() = 0;

    // A thread that used the mixer calls this before it ends, so the mixer can free what it
    // kept for that thread (SDL keeps per-thread error state).
    virtual void release_thread_state() {}
};

// Mixer level 0..128 for a fraction of full volume (clamped to 0.0..1.0).
int mixer_volume_from_level(double level);

// SDL2_mixer. The device opens on first use and stays open until the object goes away
// (in the program: until the process ends).
class SdlAudioMixer final : public AudioMixer {
public:
    // Frames per device buffer: short, so that a halt is heard within about 25 ms.
    static constexpr int BUFFER_FRAMES = 1024;

    SdlAudioMixer() = default;
    ~SdlAudioMixer() override;
    SdlAudioMixer(const SdlAudioMixer&) = delete;
    SdlAudioMixer& operator=(const SdlAudioMixer&) = delete;

    void ensure_open() override;
    bool is_open() const override;
    int channel_count() const override;
    void set_channel_count(int channels) override;
    void reserve_channels(int count) override;
    std::shared_ptr<MixerChunk> load_chunk(const std::filesystem::path& path) override;
    void set_chunk_volume(MixerChunk& chunk, double level) override;
    int play_chunk(MixerChunk& chunk, int channel = NO_CHANNEL) override;
    void set_channel_volume(int channel, double level) override;
    bool channel_playing(int channel) const override;
    void halt_channel(int channel) override;
    void halt_all_channels() override;
    std::shared_ptr<MixerMusic> load_music(const std::filesystem::path& path) override;
    void set_music_volume(double level) override;
    void play_music_once(MixerMusic& music) override;
    bool music_playing() const override;
    void halt_music() override;
    void release_thread_state() override;

private:
    mutable std::mutex _open_mutex;
    bool _opened = false;    // guarded by _open_mutex
    bool _sdl_init = false;  // we initialised SDL's audio subsystem
};

}  // namespace krv::sound
