// A long text goes out as several requests, each cut at a safe place, and the answers are
// joined into one playable MP3.
#include <taglib/mpegfile.h>

#include "voxora_fixture.h"

namespace krv::testing {
namespace {

constexpr std::size_t LIMIT = 4096;

bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t len = b < 0x80             ? 1
                                : (b & 0xE0) == 0xC0 ? 2
                                : (b & 0xF0) == 0xE0 ? 3
                                : (b & 0xF8) == 0xF0 ? 4
                                                     : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

// Every '&' must open one of the five whole escapes.
bool escapes_whole(const std::string& s) {
    for (auto pos = s.find('&'); pos != std::string::npos; pos = s.find('&', pos + 1)) {
        bool whole = false;
        for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) whole |= s.compare(pos, strlen(e), e) == 0;
        if (!whole) return false;
    }
    return true;
}

// Walks MPEG-2 Layer III frames (24 kHz) from the first byte; returns the frame count, or -1
// when a frame header is broken or the last frame does not end exactly at the end.
int count_mp3_frames(const std::string& data) {
    static const int BITRATES_KBPS[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    int frames = 0;
    std::size_t pos = 0;
    while (pos < data.size()) {
        if (pos + 4 > data.size()) return -1;
        const auto* h = reinterpret_cast<const unsigned char*>(data.data() + pos);
        // sync, MPEG-2, Layer III, 24 kHz
        if (h[0] != 0xFF || (h[1] & 0xFE) != 0xF2 || ((h[2] >> 2) & 0x03) != 1) return -1;
        const int kbps = BITRATES_KBPS[h[2] >> 4];
        if (kbps == 0) return -1;
        pos += 72 * kbps * 1000 / 24000 + ((h[2] >> 1) & 0x01);
        ++frames;
    }
    return pos == data.size() ? frames : -1;
}

using VoxoraLongTextTest = VoxoraTest;

TEST_F(VoxoraLongTextTest, WordsAreSplitAtSpacesAndTheAudioIsJoined) {
    std::string text;
    for (int i = 0; i < 900; ++i) text += (i ? " " : "") + std::string("söz&<ğ\"") + std::to_string(i);
    ASSERT_TRUE(synth(text).ok);

    const auto requests = service.requests();
    ASSERT_GE(requests.size(), 3u);
    std::string joined;
    for (const auto& r : requests) {
        EXPECT_LE(r.escaped_text.size(), LIMIT);
        EXPECT_TRUE(escapes_whole(r.escaped_text));
        EXPECT_NE(r.text.front(), ' ');
        EXPECT_NE(r.text.back(), ' ');
        joined += (joined.empty() ? "" : " ") + r.text;
    }
    EXPECT_EQ(joined, text);

    const std::string audio = read_all(mp3);
    const int one = count_mp3_frames(fakes::FakeVoiceService::answer_mp3());
    ASSERT_GT(one, 0);
    EXPECT_EQ(count_mp3_frames(audio), one * static_cast<int>(requests.size()));

    TagLib::MPEG::File file(mp3.c_str());
    ASSERT_TRUE(file.isValid());
    ASSERT_NE(file.audioProperties(), nullptr);
    EXPECT_EQ(file.audioProperties()->sampleRate(), 24000);
    EXPECT_EQ(file.audioProperties()->channels(), 1);
    const int expected_ms = one * 576 * 1000 / 24000 * static_cast<int>(requests.size());
    EXPECT_NEAR(file.audioProperties()->lengthInMilliseconds(), expected_ms, expected_ms / 10);
}

TEST_F(VoxoraLongTextTest, ARunWithoutSpacesIsCutOutsideEscapesAndCharacters) {
    // 3-byte and 2-byte characters and escapes in a pattern that puts them across any fixed cut.
    std::string text;
    while (text.size() < 3 * LIMIT) text += "ş€&a<";
    ASSERT_TRUE(synth(text).ok);

    const auto requests = service.requests();
    ASSERT_GE(requests.size(), 4u);
    std::string joined;
    for (const auto& r : requests) {
        EXPECT_LE(r.escaped_text.size(), LIMIT);
        EXPECT_TRUE(valid_utf8(r.escaped_text));
        EXPECT_TRUE(escapes_whole(r.escaped_text)) << r.escaped_text.substr(r.escaped_text.size() - 8);
        joined += r.text;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(VoxoraLongTextTest, ATextJustAtTheLimitGoesInOneRequest) {
    const std::string text(LIMIT, 'a');
    ASSERT_TRUE(synth(text).ok);
    ASSERT_TRUE(synth(text + "a").ok);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, text);
}

}  // namespace
}  // namespace krv::testing
