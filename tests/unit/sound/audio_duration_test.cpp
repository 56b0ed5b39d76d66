/*
 * Checks how WAV bytes are parsed and how long a sound file is reported to last. Most inputs start
 * from one valid stereo image that is then cut or patched at fixed byte offsets, so the offsets
 * here depend on the 44-byte header that wav_image writes. The last test goes through real files,
 * where the extension decides how the content is read.
 */
#include "sound/audio_duration.h"

#include <gtest/gtest.h>

#include "core/wav_chunks.h"
#include "unit/sound/sound_test_files.h"

namespace krv::sound {
namespace {

using testing::put_le;
using testing::wav_image;

// Inserts a chunk at byte 12, right after "RIFF", the size and "WAVE". An odd body gets a padding
// byte that its size field does not count: "abc" adds 4 + 4 + 3 + 1 = 12 bytes, which moves the
// samples from offset 44 to 56.
std::string with_chunk_before_format(const std::string& wav, const std::string& id, const std::string& body) {
    std::string chunk = id;
    put_le(chunk, static_cast<std::uint32_t>(body.size()), 4);
    chunk += body;
    if (body.size() % 2) chunk.push_back('\0');
    return wav.substr(0, 12) + chunk + wav.substr(12);
}

// Where the system WAV player finds the format and the samples it hands to the device.
TEST(WavChunks, FormatAndSamplesPastOtherChunks) {
    const std::string ok = wav_image(std::vector<std::int16_t>(2 * 8000, 0), 2, 8000, 32000);
    for (const auto& [wav, offset] :
         {std::pair{ok, std::size_t{44}}, std::pair{with_chunk_before_format(ok, "LIST", "abc"), std::size_t{56}}}) {
        const auto chunks = find_wav_chunks(wav);
        ASSERT_TRUE(chunks);
        EXPECT_EQ(chunks->format, ok.substr(20, 16));
        EXPECT_EQ(chunks->data_offset, offset);
        EXPECT_EQ(chunks->data_size, 32000u);
    }
    // Samples before any format cannot be played.
    EXPECT_FALSE(find_wav_chunks(ok.substr(0, 12) + ok.substr(36)));
}

TEST(WavDuration, ReadsFramesOverRateWithBoundsChecks) {
    const std::vector<std::int16_t> one_second_stereo(2 * 8000, 0);
    const std::string ok = wav_image(one_second_stereo, 2, 8000, 32000);
    std::string zero_rate = ok;
    zero_rate[24] = zero_rate[25] = zero_rate[26] = zero_rate[27] = 0;
    std::string adpcm = ok;
    // Byte 20 is the low byte of the format tag; wav_image writes 1 there for PCM.
    adpcm[20] = 2;
    std::string huge_chunk = with_chunk_before_format(ok, "LIST", "abc");
    // After the insertion, bytes 16-19 are the size field of the LIST chunk, not of the format
    // chunk.
    huge_chunk[16] = huge_chunk[17] = huge_chunk[18] = huge_chunk[19] = '\xff';

    struct Case {
        const char* what;
        std::string bytes;
        std::optional<double> seconds;
    };
    // In the oversized case 4000 mono samples are 8000 bytes at 2 bytes a frame, so 4000 frames /
    // 8000 per second = 0.5, whatever the header declares.
    const std::vector<Case> cases{
        {"one second, stereo", ok, 1.0},
        {"odd-sized chunk before the format", with_chunk_before_format(ok, "LIST", "abc"), 1.0},
        {"data size beyond the file counts what is there",
         wav_image(std::vector<std::int16_t>(4000, 0), 1, 8000, 0x7FFFFFF0), 0.5},
        {"frame rate 0", zero_rate, std::nullopt},
        {"compressed format", adpcm, std::nullopt},
        {"chunk size past the end", huge_chunk, std::nullopt},
        {"header cut short", ok.substr(0, 30), std::nullopt},
        {"not RIFF", "RIFX" + ok.substr(4), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wav_duration_from_bytes(c.bytes), c.seconds) << c.what;
    }
}

TEST(AudioDuration, ByExtensionOfTheFile) {
    testing::TempDir dir;
    testing::write_file(dir.path() / "a.WAV", testing::silent_wav(15.0));
    // The content is a valid WAV, so only the extension can cause the refusal.
    testing::write_file(dir.path() / "a.ogg", testing::silent_wav(1.0));
    testing::write_file(dir.path() / "broken.mp3", "not an mp3 at all");
    EXPECT_DOUBLE_EQ(get_audio_duration(dir.path() / "a.WAV").value_or(-1), 15.0);
    EXPECT_EQ(get_audio_duration(dir.path() / "a.ogg"), std::nullopt);
    EXPECT_EQ(get_audio_duration(dir.path() / "broken.mp3"), std::nullopt);
    EXPECT_EQ(get_audio_duration(dir.path() / "missing.wav"), std::nullopt);
    const auto mp3 = get_audio_duration(testing::shipped_mp3());
    ASSERT_TRUE(mp3.has_value());
    EXPECT_GT(*mp3, 0.3);
    EXPECT_LT(*mp3, 6.5);
}

}  // namespace
}  // namespace krv::sound
