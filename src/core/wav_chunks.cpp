/*
 * Finds the format and sample data of a WAV file by stepping from chunk to chunk, reading sizes as
 * little-endian numbers. The result refers to the caller's bytes and copies nothing, so they must
 * outlive it.
 */
#include "core/wav_chunks.h"

namespace krv {

// Going through unsigned char stops bytes from 0x80 up from being sign-extended: 0x44 0xAC reads
// as 44100.
std::uint16_t read_le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t read_le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::optional<WavChunks> find_wav_chunks(std::string_view b) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
    std::size_t at = 12;
    std::optional<std::string_view> format;
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const std::uint32_t size = read_le32(b, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            // The body may run past the bytes at hand; substr then cuts it short.
            format = b.substr(body, size);
        } else if (id == "data") {
            if (!format) return std::nullopt;
            // The size is passed on as declared and may exceed the bytes present.
            return WavChunks{*format, body, size};
        }
        // Chunks are padded to an even size.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1u);
        // A chunk at 12 with size 5 has its body at 20 and its successor at 26, the pad byte
        // included. The 64-bit sum cannot wrap for a huge declared size.
        if (next > b.size()) return std::nullopt;
        at = static_cast<std::size_t>(next);
    }
    return std::nullopt;
}

}  // namespace krv
