#pragma once
// Reads back what SDL's disk audio driver wrote: signed 16-bit stereo frames at 44.1 kHz.
#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace krv::sound::testing {

class DiskAudio {
public:
    static constexpr int RATE = 44100;
    static constexpr std::size_t FRAME_BYTES = 4;

    // Must run before the mixer opens.
    DiskAudio()
        : _file(std::filesystem::temp_directory_path() / ("krv-disk-audio-" + std::to_string(::getpid()) + ".raw")) {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", _file.c_str(), 1);
    }
    ~DiskAudio() {
        std::error_code ec;
        std::filesystem::remove(_file, ec);
    }

    static bool output_is_s16_stereo() {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        return Mix_QuerySpec(&rate, &format, &channels) != 0 && format == AUDIO_S16LSB && channels == 2 && rate == RATE;
    }

    // Frames written so far.
    std::size_t frames() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(_file, ec);
        return ec ? 0 : static_cast<std::size_t>(size / FRAME_BYTES);
    }

    // Waits (at most 10 s) until `count` more frames than `from` have been written.
    void wait_frames(std::size_t from, std::size_t count) const {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (frames() < from + count && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void wait_seconds(double seconds) const { wait_frames(frames(), static_cast<std::size_t>(seconds * RATE)); }

    // Left-channel samples of frames [from, to).
    std::vector<std::int16_t> left(std::size_t from, std::size_t to) const {
        std::ifstream in(_file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from * FRAME_BYTES));
        std::vector<std::int16_t> raw((to - from) * 2);
        in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 2));
        raw.resize(static_cast<std::size_t>(in.gcount()) / 2);
        std::vector<std::int16_t> out;
        for (std::size_t i = 0; i < raw.size(); i += 2) out.push_back(raw[i]);
        return out;
    }

    static int peak(const std::vector<std::int16_t>& samples) {
        int p = 0;
        for (std::int16_t s : samples) p = std::max(p, std::abs(static_cast<int>(s)));
        return p;
    }

    // Index of the first / one past the last sample louder than the threshold (0, 0 if none).
    static std::pair<std::size_t, std::size_t> sounding(const std::vector<std::int16_t>& samples, int threshold = 64) {
        std::size_t first = samples.size(), last = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (std::abs(static_cast<int>(samples[i])) > threshold) {
                first = std::min(first, i);
                last = i + 1;
            }
        }
        return first < last ? std::make_pair(first, last) : std::make_pair(std::size_t{0}, std::size_t{0});
    }

    // The peak of each run of output louder than `threshold`, runs split by at least
    // `min_gap` quiet samples: one entry per sound played.
    static std::vector<int> burst_peaks(const std::vector<std::int16_t>& samples, int threshold, std::size_t min_gap) {
        std::vector<int> peaks;
        std::size_t quiet = min_gap;
        for (std::int16_t s : samples) {
            const int level = std::abs(static_cast<int>(s));
            if (level > threshold) {
                if (quiet >= min_gap) peaks.push_back(0);
                peaks.back() = std::max(peaks.back(), level);
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return peaks;
    }

private:
    std::filesystem::path _file;
};

}  // namespace krv::sound::testing
