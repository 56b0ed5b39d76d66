#include <gtest/gtest.h>

#include "core/text_fold.h"

TEST(TextFold, FoldsCaseAccentsAndPunctuation) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"Çok GÜZEL!!", "cok guzel"},
        {"ŞEREFSİZ", "serefsiz"},
        {"ılık ıĞdır", "ilik igdir"},
        {"İstanbul", "istanbul"},
        {"s.i.k.t.i.r", "s i k t i r"},
        {"a-m-k", "a m k"},
        {"  merhaba\t\n dünya  ", "merhaba dunya"},
        {"ﬁne ① Ｆｕｌｌ", "fine 1 full"},  // compatibility forms
        {"😀 selam 🌹", "selam"},
        {"Crème brûlée", "creme brulee"},
        {"x²", "x2"},
        {"Ελληνικά", "ελληνικα"},
        {"ab_cd", "ab cd"},
        {"Ke\u0301mal C\u0327ag\u0306ri", "kemal cagri"},  // already decomposed
    };
    for (const auto& c : cases) EXPECT_EQ(krv::normalize_text_for_filter(c.in), c.out) << c.in;
}

TEST(TextFold, SurvivesInvalidUtf8) {
    EXPECT_EQ(krv::normalize_text_for_filter("ok\xff\xfe ok"), "ok ok");
    EXPECT_EQ(krv::utf8_prefix("ğüş", 2), "ğü");
    EXPECT_EQ(krv::utf8_length("ğüş"), 3u);
}

TEST(TextFold, CasefoldAndTrim) {
    EXPECT_EQ(krv::casefold("HAYIR"), "hayir");
    EXPECT_EQ(krv::casefold("Straße"), "strasse");
    EXPECT_EQ(krv::casefold("MODERATÖR"), "moderatör") << "ASCII beside other letters";
    // Plain ASCII, control characters and NUL included, keeps every byte but A-Z.
    std::string ascii, lowered;
    for (int c = 0; c < 0x80; ++c) {
        ascii.push_back(static_cast<char>(c));
        lowered.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    EXPECT_EQ(krv::casefold(ascii), lowered);
    EXPECT_EQ(krv::trim("\u00a0 pasif \t"), "pasif");
    EXPECT_EQ(krv::trim("\x1f"
                        "kod\u3000"),
              "kod");
    EXPECT_EQ(krv::trim("iki kelime"), "iki kelime");
}
