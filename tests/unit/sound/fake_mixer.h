#pragma once
// A mixer that records what it was asked to do; `broken` makes every open fail.
#include <mutex>
#include <string>
#include <vector>

#include "platform/wavplayer.h"
#include "sound/audio_mixer.h"

namespace krv::sound::testing {

class FakeMixer : public AudioMixer {
public:
    // The mixer's static_casts rely on every chunk passed in having come from load_chunk, which
    // creates this type.
    struct Chunk : MixerChunk {
        std::string file;
        double level = 1.0;
    };
    struct Music : MixerMusic {
        std::string file;
    };

    bool broken = false;
    bool open = false;
    int channels = 8;
    int reserved = 0;
    std::vector<std::string> calls;

    void ensure_open() override {
        // Throws before `open` is set, so a failed open leaves is_open() as it was.
        if (broken) throw MixerError("no audio device");
        open = true;
    }
    bool is_open() const override { return open; }
    int channel_count() const override { return channels; }
    void set_channel_count(int n) override { channels = n; }
    void reserve_channels(int n) override { reserved = n; }
    std::shared_ptr<MixerChunk> load_chunk(const std::filesystem::path& path) override {
        auto chunk = std::make_shared<Chunk>();
        chunk->file = path.filename().string();
        return chunk;
    }
    // Not logged by itself: the level stays on the chunk and shows up in the entry of its next
    // play.
    void set_chunk_volume(MixerChunk& chunk, double level) override { static_cast<Chunk&>(chunk).level = level; }
    int play_chunk(MixerChunk& chunk, int channel) override {
        // Channel 3 plays the part of the mixer's own pick, so "on 3" in a log means the caller
        // asked for no particular channel.
        const int used = channel == NO_CHANNEL ? 3 : channel;
        // std::to_string gives six decimals, so 0.8 becomes "0.800000" and its first four
        // characters are "0.80".
        calls.push_back("play " + static_cast<Chunk&>(chunk).file + " on " + std::to_string(used) + " at " +
                        std::to_string(static_cast<Chunk&>(chunk).level).substr(0, 4));
        return used;
    }
    void set_channel_volume(int channel, double level) override {
        calls.push_back("volume " + std::to_string(channel) + " " + std::to_string(level).substr(0, 4));
    }
    // Reports a sound as already over, so code that polls for its end does not wait.
    bool channel_playing(int) const override { return false; }
    void halt_channel(int channel) override { calls.push_back("halt " + std::to_string(channel)); }
    void halt_all_channels() override { calls.push_back("halt all"); }
    std::shared_ptr<MixerMusic> load_music(const std::filesystem::path& path) override {
        auto music = std::make_shared<Music>();
        music->file = path.filename().string();
        return music;
    }
    void set_music_volume(double level) override {
        calls.push_back("music volume " + std::to_string(level).substr(0, 4));
    }
    void play_music_once(MixerMusic& music) override { calls.push_back("music " + static_cast<Music&>(music).file); }
    bool music_playing() const override { return false; }
    void halt_music() override { calls.push_back("halt music"); }
};

// Reports success for every play, so callers take the sound as played. Bytes are logged by their
// count and files by name without the folder.
class FakeWavPlayer : public WavPlayer {
public:
    std::vector<std::string> calls;
    bool play_bytes_blocking(const std::string& bytes) override {
        calls.push_back("bytes " + std::to_string(bytes.size()));
        return true;
    }
    bool play_file_blocking(const std::filesystem::path& path) override {
        calls.push_back("file " + path.filename().string());
        return true;
    }
    bool play_file_async(const std::filesystem::path& path) override {
        calls.push_back("async " + path.filename().string());
        return true;
    }
    void stop() override { calls.push_back("stop"); }
};

}  // namespace krv::sound::testing
