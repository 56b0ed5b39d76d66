#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace krv::sound {

// Length in seconds of a ".wav" (from its header) or ".mp3" (from the MP3 stream) file;
// nothing for any other extension or a file that cannot be measured.
std::optional<double> get_audio_duration(const std::filesystem::path& path);

// Sample frames / frame rate from the start of a RIFF/WAVE file of file_size bytes, every
// read bounds-checked; a data size larger than the bytes present counts only those bytes.
// Nothing when the header is malformed, the rate is 0 or the format is not PCM or float.
std::optional<double> wav_duration_from_header(std::string_view header, std::uintmax_t file_size);
// The same for a whole file image in memory.
std::optional<double> wav_duration_from_bytes(std::string_view bytes);

}  // namespace krv::sound
