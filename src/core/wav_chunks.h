#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace krv {

// Where a RIFF/WAVE file keeps its format and its samples.
struct WavChunks {
    std::string_view format;      // the "fmt " chunk's body, cut to the bytes at hand
    std::size_t data_offset = 0;  // where the samples start
    std::uint32_t data_size = 0;  // the samples' size as the file declares it
};

// Walks the chunks of a WAV file given whole or as its first bytes. Nothing when the bytes are
// no WAV, or when the data chunk is not preceded by a format chunk.
std::optional<WavChunks> find_wav_chunks(std::string_view bytes);

// Little-endian numbers as WAV headers store them; `at` must leave room for the value.
std::uint16_t read_le16(std::string_view bytes, std::size_t at);
std::uint32_t read_le32(std::string_view bytes, std::size_t at);

}  // namespace krv
