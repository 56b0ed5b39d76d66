#pragma once
// Small files for the sound tests: temporary folders and WAV images written on the spot.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace krv::sound::testing {

// The shared test folder under the name the sound tests use.
class TempDir {
public:
    const std::filesystem::path& path() const { return _folder.path; }

private:
    krv::testing::TempFolder _folder{"sound"};
};

inline void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit PCM WAV image: the header (declaring data_bytes) followed by the samples.
inline std::string wav_image(const std::vector<std::int16_t>& samples, int channels, std::uint32_t rate,
                             std::uint32_t declared_data_bytes) {
    std::string out = "RIFF";
    put_le(out, 36 + declared_data_bytes, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, channels, 2);
    put_le(out, rate, 4);
    put_le(out, rate * channels * 2, 4);
    put_le(out, channels * 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, declared_data_bytes, 4);
    for (std::int16_t s : samples) put_le(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

// Mono sine tone of the given length and amplitude (fraction of full scale).
inline std::string tone_wav(double seconds, double amplitude = 0.5, double freq = 440.0, std::uint32_t rate = 44100) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] =
            static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * freq * i / rate)));
    }
    return wav_image(samples, 1, rate, static_cast<std::uint32_t>(frames * 2));
}

// Silence of the given length, written cheaply (only the length matters).
inline std::string silent_wav(double seconds, std::uint32_t rate = 8000) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    return wav_image(std::vector<std::int16_t>(frames, 0), 1, rate, static_cast<std::uint32_t>(frames * 2));
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A shipped MP3 of the sound pack (the build passes the resource folder in).
inline std::filesystem::path shipped_mp3(const char* name = "coin-pickup.mp3") {
    return std::filesystem::path(KRV_TEST_RESOURCE_DIR) / "KRV vantro sesler" / name;
}

}  // namespace krv::sound::testing
