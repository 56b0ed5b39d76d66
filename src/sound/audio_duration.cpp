/*
 * Measures how long a sound file plays, choosing the method by file extension. A WAV is computed
 * from its header: the data size, cut to the bytes present, over the frame size and rate. An MP3
 * is measured by TagLib. The file and in-memory WAV paths share one header calculation, and
 * whatever cannot be measured gives an empty optional.
 */
#include "sound/audio_duration.h"

#include <taglib/fileref.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "core/wav_chunks.h"
#include "sound/sound_names.h"

namespace krv::sound {

namespace fs = std::filesystem;

namespace {

// A WAV header never needs more than this to reach the start of the data.
constexpr std::size_t WAV_HEADER_READ_LIMIT = 1 << 20;

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// The real file size is passed on separately, since the head may hold only the first 1 MiB of a
// longer file.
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
    // A read can deliver less than asked for; without the cut, the leftover zero bytes would be
    // parsed as header.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return wav_duration_from_header(head, file_size);
}

// The Accurate style makes TagLib scan the stream instead of estimating from the first frames,
// which is slower but holds for variable bit rates.
std::optional<double> mp3_duration(const fs::path& path) {
    TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (!file.isValid() || !file.audioProperties()) return std::nullopt;
    const int ms = file.audioProperties()->lengthInMilliseconds();
    if (ms <= 0) return std::nullopt;
    return ms / 1000.0;
}

}  // namespace

std::optional<double> wav_duration_from_header(std::string_view b, std::uintmax_t total_size) {
    const auto chunks = find_wav_chunks(b);
    if (!chunks || chunks->format.size() < 16) return std::nullopt;
    // Offsets within the format chunk: tag at 0, frame rate at 4, bytes per frame at 12. The
    // 16-byte minimum above covers them.
    const std::uint16_t format = read_le16(chunks->format, 0);
    if (format != FORMAT_PCM && format != FORMAT_FLOAT && format != FORMAT_EXTENSIBLE) return std::nullopt;
    const std::uint32_t rate = read_le32(chunks->format, 4);
    const std::uint16_t block_align = read_le16(chunks->format, 12);
    if (rate == 0 || block_align == 0) return std::nullopt;
    // The comparison keeps the unsigned subtraction from wrapping when the data would start beyond
    // the end of the file.
    const std::uintmax_t present = total_size > chunks->data_offset ? total_size - chunks->data_offset : 0;
    const std::uintmax_t data = std::min<std::uintmax_t>(chunks->data_size, present);
    // The integer division drops an incomplete last frame: 176402 bytes at 4 bytes per frame are
    // 44100 frames, which at 44100 Hz is 1.0 second.
    return static_cast<double>(data / block_align) / rate;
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
