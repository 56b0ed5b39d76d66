#include "speech/tts_text.h"

#include <gtest/gtest.h>

namespace krv::speech {
namespace {

TEST(TtsText, PreparationTable) {
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"@ali selam", "et ali selam"},
        {"%50 indirim", "yüzde 50 indirim"},
        {"a+b", "a artı b"},
        {"sen & ben", "sen ve ben"},
        {"bana dm at", "bana direkt mesaj at"},
        {"bana DM at", "bana DM at"},
        {"dc linki", "discord linki"},
        {"tiktok canlı", "TikTok canlı"},
        {"TIKTOK canlı", "TIKTOK canlı"},
        {"gg", "ge ge"},
        {"gg!", "gg!"},  // a word followed by punctuation does not match
        {"lol", "lol"},
        {"ali_veli/ayşe", "ali veli ayşe"},
        {"  çok   boşluk \t var ", "çok boşluk var"},
        // Adjacent equal words: one pass replaces only the first.
        {"gg gg", "ge ge gg"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(prepare_tts_text(c.in), c.out) << c.in;
    // The next application replaces the second; otherwise a second application changes nothing.
    EXPECT_EQ(prepare_tts_text(prepare_tts_text("gg gg")), "ge ge ge ge");
    EXPECT_EQ(prepare_tts_text(prepare_tts_text("@ali %50 dm tiktok")), prepare_tts_text("@ali %50 dm tiktok"));
}

TEST(TtsText, EmojiAreDeletedWithoutLeavingSpaces) {
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"hi\U0001F600there", "hithere"},
        {"selam \U0001F44B \U0001F1F9\U0001F1F7 millet", "selam millet"},
        {"\u2764\uFE0F", "\uFE0F"},        // the selector stays
        {"\u2600\u26FF\u2700\u27BF", ""},  // edges of the symbol ranges
        {"a\U0001F650b", "a\U0001F650b"},  // ornamental dingbats are not emoji here
        {"\U0001FAFF\U0001F1E0x", "x"},
        {"\u261D\u200D", "\u200D"},
        // The enclosed ideographic supplement is outside the ranges and stays, edges included.
        {"a\U0001F200\U0001F201\U0001F2FFb", "a\U0001F200\U0001F201\U0001F2FFb"},
        {"\U0001F1FF\U0001F200\U0001F300", "\U0001F200"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_emojis(c.in), c.out) << c.in;
}

TEST(TtsText, SpeakableMeansALetterOrDigitOfAnyScript) {
    EXPECT_TRUE(tts_text_has_speakable_content("ş"));
    EXPECT_TRUE(tts_text_has_speakable_content("!!7"));
    EXPECT_TRUE(tts_text_has_speakable_content("日本"));
    EXPECT_FALSE(tts_text_has_speakable_content("?! \u2764\uFE0F \u200D"));
    EXPECT_FALSE(tts_text_has_speakable_content(""));
}

}  // namespace
}  // namespace krv::speech
