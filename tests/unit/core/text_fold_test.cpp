/*
 * Checks the folding of text for the filter and the UTF-8 helpers beneath it, first with fixed
 * tables, then against utf8proc. fold_whole_text is the slow reference that the real fold must
 * match for whole ranges of characters. It uses krv's own utf8_decode, utf8_append and
 * is_letter_or_number, so when the helper tests fail as well, start with those: the reference may
 * be wrong too.
 */
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/text_fold.h"

// Runs of anything but letters and numbers become one space, with none at either end. Accents go
// but the script stays, so Greek letters remain Greek.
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
    for (const auto& c : cases) {
        EXPECT_EQ(krv::normalize_text_for_filter(c.in), c.out) << c.in;
        // Appended after a key: a leading gap of the text is still dropped, not kept after the key.
        std::string keyed = "anahtar|";
        krv::append_normalized_for_filter(keyed, c.in);
        // For "   " nothing is added and the key stands alone.
        EXPECT_EQ(keyed, std::string("anahtar|") + c.out) << c.in;
    }
}

TEST(TextFold, SurvivesInvalidUtf8) {
    // The two bad bytes and the space form a single gap, so one space is left.
    EXPECT_EQ(krv::normalize_text_for_filter("ok\xff\xfe ok"), "ok ok");
    // Both helpers count characters: the prefix of 2 is four bytes long.
    EXPECT_EQ(krv::utf8_prefix("ğüş", 2), "ğü");
    EXPECT_EQ(krv::utf8_length("ğüş"), 3u);
}

TEST(TextFold, CasefoldAndTrim) {
    EXPECT_EQ(krv::casefold("HAYIR"), "hayir");
    EXPECT_EQ(krv::casefold("Straße"), "strasse");
    EXPECT_EQ(krv::casefold("MODERATÖR"), "moderatör") << "ASCII beside other letters";
    // Plain ASCII, control characters and NUL included, keeps every byte but A-Z.
    std::string ascii, lowered;
    // Starting at 0 puts a NUL first, so a helper that stops at a terminator would return an empty
    // string.
    for (int c = 0; c < 0x80; ++c) {
        ascii.push_back(static_cast<char>(c));
        lowered.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    EXPECT_EQ(krv::casefold(ascii), lowered);
    // The no-break space and U+3000 take several bytes, so trimming has to work on whole
    // characters. The control character 0x1F counts as space too.
    EXPECT_EQ(krv::trim("\u00a0 pasif \t"), "pasif");
    EXPECT_EQ(krv::trim("\x1f"
                        "kod\u3000"),
              "kod");
    EXPECT_EQ(krv::trim("iki kelime"), "iki kelime");
}

// The ASCII shortcuts of the UTF-8 helpers against the Unicode library they stand in for.
TEST(TextFold, AsciiShortcutsAgreeWithTheUnicodeLibrary) {
    for (char32_t cp = 0; cp < 0x80; ++cp) {
        const auto lib_cp = static_cast<utf8proc_int32_t>(cp);
        SCOPED_TRACE(lib_cp);
        const std::string byte(1, static_cast<char>(cp));
        utf8proc_int32_t decoded = -1;
        // utf8proc_iterate returns the number of bytes it read, which is 1 for ASCII.
        ASSERT_EQ(utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(byte.data()), 1, &decoded), 1);
        EXPECT_EQ(krv::utf8_decode(byte), std::vector<char32_t>{static_cast<char32_t>(decoded)});

        utf8proc_uint8_t buf[4];
        // Four bytes are the longest UTF-8 sequence. No terminator is written, so n gives the
        // length.
        const auto n = utf8proc_encode_char(lib_cp, buf);
        std::string appended;
        krv::utf8_append(appended, cp);
        EXPECT_EQ(appended, std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n)));

        const auto cat = utf8proc_category(lib_cp);
        // Unicode files the tab, the line breaks and 0x1C to 0x1F under control characters, so the
        // category alone would miss them.
        const bool space = (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F) || cat == UTF8PROC_CATEGORY_ZS ||
                           cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
        EXPECT_EQ(krv::is_unicode_space(cp), space);
        // The underscore is punctuation by category, which is why "ab_cd" folds to two words.
        const bool alnum = cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT ||
                           cat == UTF8PROC_CATEGORY_LM || cat == UTF8PROC_CATEGORY_LO || cat == UTF8PROC_CATEGORY_ND ||
                           cat == UTF8PROC_CATEGORY_NL || cat == UTF8PROC_CATEGORY_NO;
        EXPECT_EQ(krv::is_letter_or_number(cp), alnum);
    }
}

// Mixed texts decode to the code points the library reads, bad bytes to U+FFFD, and encode back.
TEST(TextFold, Utf8RoundTripsMixedText) {
    const std::string cases[] = {"",
                                 " ",
                                 "\t\n",
                                 "İ ı Ş ş Ğ ğ",
                                 "selam 😀",
                                 "👍👍",
                                 "çok güzel yayın",
                                 std::string("a\0b", 3),
                                 "Rose x5",
                                 "ok\xff\xfe ok",
                                 "\xc3"};
    for (const auto& text : cases) {
        std::vector<char32_t> expected;
        for (std::size_t i = 0; i < text.size();) {
            utf8proc_int32_t cp = 0;
            const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                            static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
            // A bad sequence gives n below 1: it counts as one U+FFFD and moves on a single byte,
            // so "ok\xff\xfe ok" reads as seven code points. The step of at least 1 also keeps the
            // loop from standing still.
            expected.push_back(n > 0 ? static_cast<char32_t>(cp) : 0xFFFD);
            i += n > 0 ? static_cast<std::size_t>(n) : 1;
        }
        const auto cps = krv::utf8_decode(text);
        EXPECT_EQ(cps, expected) << text;
        // A replaced byte cannot come back: 0xFF would be encoded as the three bytes of U+FFFD.
        if (std::find(cps.begin(), cps.end(), 0xFFFD) == cps.end()) {
            EXPECT_EQ(krv::utf8_encode(cps), text);
        }
    }
    EXPECT_EQ(krv::utf8_encode(krv::utf8_decode("ok\xff ok")), "ok\uFFFD ok");
    EXPECT_EQ(krv::utf8_length("İ😀 a"), 4u);
}

namespace {

// The fold as its description reads, over the whole text at once: the library's compatibility
// decomposition, combining marks dropped, lower case with dotless i as i, the rest made spaces.
std::string fold_whole_text(const std::string& text) {
    utf8proc_uint8_t* nfkd = nullptr;
    // The text must be valid UTF-8, because utf8proc_map answers a bad byte with a negative code
    // and n is used as a length. The buffer it allocates belongs to the caller, hence the free
    // below.
    const auto n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &nfkd, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE));
    const std::string decomposed(reinterpret_cast<const char*>(nfkd), static_cast<std::size_t>(n));
    std::free(nfkd);
    std::string out;
    bool gap = false;
    for (char32_t cp : krv::utf8_decode(decomposed)) {
        // Decomposition has split é into e and U+0301, whose combining class is not 0, so only the
        // e goes on. A dropped mark opens no gap.
        if (utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->combining_class != 0) continue;
        cp = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
        if (cp == 0x0131) cp = U'i';
        if (!krv::is_letter_or_number(cp)) {
            gap = true;
            continue;
        }
        // The space is written only once a further letter arrives, so a gap at the start or the
        // end leaves nothing.
        if (gap && !out.empty()) out.push_back(' ');
        gap = false;
        krv::utf8_append(out, cp);
    }
    return out;
}

}  // namespace

TEST(TextFold, EveryTwoByteCharacterFoldsAsTheWholeTextWould) {
    std::vector<std::string> chars;
    // These are the 1,920 code points that take two bytes.
    for (char32_t cp = 0x80; cp < 0x800; ++cp) {
        std::string c;
        krv::utf8_append(c, cp);
        chars.push_back(c);
    }
    // Longer characters beside them, folded character by character.
    for (const char* c : {"😀", "👍", "\u3000", "ﬁ", "①", "Ｆ", "\u1E9E", "\u0130", "\uFDFA", "\uAC00", "\u0301"}) {
        chars.emplace_back(c);
    }
    for (const std::string& c : chars) {
        // Each character stands alone, between letters, doubled before punctuation and a digit,
        // and before a combining mark, since a fold that works piece by piece could go wrong at
        // the joins.
        for (const std::string& text : {c, "İ" + c + "ş", "a " + c + c + "_9", c + "\u0301 x", c + "ı"}) {
            ASSERT_EQ(krv::normalize_text_for_filter(text), fold_whole_text(text)) << text;
        }
    }
    for (const char* text : {"", " ", "\t \n", "Çok GÜZEL!! 😀", "ŞEREFSİZ ılık ıĞdır", "selam 👍👍 İ ı Ş"}) {
        EXPECT_EQ(krv::normalize_text_for_filter(text), fold_whole_text(text)) << text;
    }
}

// The symbol blocks that have a shortcut (most of them fold to a gap, some to letters or numbers).
TEST(TextFold, EverySymbolOfTheShortcutBlocksFoldsAsTheWholeTextWould) {
    // The ends are exclusive: 3,104 and 2,848 code points. Neither range holds surrogates, so each
    // one encodes to the valid UTF-8 that fold_whole_text needs.
    for (const auto& [first, end] : {std::pair<char32_t, char32_t>{0x1FF0, 0x2C10}, {0x1EFF0, 0x1FB10}}) {
        for (char32_t cp = first; cp < end; ++cp) {
            std::string c;
            krv::utf8_append(c, cp);
            // Between a and 1 the two outcomes differ: an arrow gives "a 1", while ™ decomposes to
            // letters and gives "atm1".
            for (const std::string& text : {c, "a" + c + "1", c + c + "\u0301x"}) {
                ASSERT_EQ(krv::normalize_text_for_filter(text), fold_whole_text(text))
                    << std::hex << static_cast<unsigned>(cp);
            }
        }
    }
}
