#include "sound/audio_duration.h"

#include <taglib/fileref.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "sound/sound_names.h"

namespace krv::sound {

namespace fs = std::filesystem;

namespace {

// A WAV header never needs more than this to reach the start of the data.
constexpr std::size_t WAV_HEADER_READ_LIMIT = 1 << 20;

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::optional<double> wav_file_duration(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code ec;
    const auto file_size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    // Only the header is read; the data chunk is measured by its declared size, cut to the
    // bytes the file really has.
    std::string head(std::min<std::uintmax_t>(file_size, WAV_HEADER_READ_LIMIT), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return wav_duration_from_header(head, file_size);
}

std::optional<double> mp3_duration(const fs::path& path) {
    TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (!file.isValid() || !file.audioProperties()) return std::nullopt;
    const int ms = file.audioProperties()->lengthInMilliseconds();
    if (ms <= 0) return std::nullopt;
    return ms / 1000.0;
}

}  // namespace

std::optional<double> wav_duration_from_header(std::string_view b, std::uintmax_t total_size) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
    std::size_t at = 12;
    std::uint32_t rate = 0;
    std::uint16_t block_align = 0;
    bool have_format = false;
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const std::uint32_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) return std::nullopt;
            const std::uint16_t format = le16(b, body);
            if (format != FORMAT_PCM && format != FORMAT_FLOAT && format != FORMAT_EXTENSIBLE) return std::nullopt;
            rate = le32(b, body + 4);
            block_align = le16(b, body + 12);
            have_format = true;
        } else if (id == "data") {
            if (!have_format || rate == 0 || block_align == 0) return std::nullopt;
            const std::uintmax_t present = total_size > body ? total_size - body : 0;
            const std::uintmax_t data = std::min<std::uintmax_t>(size, present);
            return static_cast<double>(data / block_align) / rate;
        }
        // Chunks are padded to an even size.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1u);
        if (next > b.size()) return std::nullopt;
        at = static_cast<std::size_t>(next);
    }
    return std::nullopt;
}

std::optional<double> wav_duration_from_bytes(std::string_view bytes) {
    return wav_duration_from_header(bytes, bytes.size());
}

std::optional<double> get_audio_duration(const fs::path& path) {
    try {
        const std::string ext = lower_extension(path);
        if (ext == ".wav") return wav_file_duration(path);
        if (ext == ".mp3") return mp3_duration(path);
    } catch (...) {
        // Unreadable: not measurable.
    }
    return std::nullopt;
}

}  // namespace krv::sound
