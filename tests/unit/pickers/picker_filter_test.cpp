// The pickers' filter, batch and page arithmetic, without any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/picker_filter.h"
#include "platform/keyboard.h"

namespace {

// Sends the raw entry through the same trimming and lower-casing as the filter, and keeps the
// order and repeats of the matching indices so that tests can check both.
std::vector<std::string> matching_texts(const krv::PickerChoices& choices, const std::string& entry) {
    std::vector<std::string> out;
    for (std::size_t i : choices.matching(krv::picker_filter_text(entry))) out.push_back(choices.texts()[i]);
    return out;
}

}  // namespace

TEST(PickerFilter, TrimsAndLowerCasesWithTheDefaultMapping) {
    // The last case has a tab in front and a no-break space behind; both must go, while the space
    // between the words stays.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {"  ROSE ", "rose"},
        {"CTRL+A", "ctrl+a"},
        {"IŞIK", "işik"},  // "I" becomes "i", not the dotless ı
        {"ÇİÇEK", "çiçek"},
        {"\tÖzel Ses\u00a0", "özel ses"},
    };
    for (const auto& [entry, filter] : cases) EXPECT_EQ(krv::picker_filter_text(entry), filter) << entry;
}

TEST(PickerFilter, KeyCombinationsMatchAsSubstringsInListOrder) {
    const krv::PickerChoices keys(krv::build_key_combos());
    ASSERT_EQ(keys.size(), 315u);
    // An empty filter matches the whole list.
    EXPECT_EQ(matching_texts(keys, "").size(), 315u);
    EXPECT_EQ(matching_texts(keys, "CTRL+A"), (std::vector<std::string>{"ctrl+a"}));
    // The leading space is trimmed, leaving "f1", which is found in f1, f10, f11 and f12. Those
    // four appear plain and with ctrl, alt, shift and win, which makes 5 x 4 = 20 matches.
    EXPECT_EQ(
        matching_texts(keys, " f1"),
        (std::vector<std::string>{"f1",        "f10",       "f11",     "f12",     "ctrl+f1", "ctrl+f10", "ctrl+f11",
                                  "ctrl+f12",  "alt+f1",    "alt+f10", "alt+f11", "alt+f12", "shift+f1", "shift+f10",
                                  "shift+f11", "shift+f12", "win+f1",  "win+f10", "win+f11", "win+f12"}));
    // The list has no combination that joins ctrl with alt.
    EXPECT_TRUE(matching_texts(keys, "ctrl+alt").empty());
}

TEST(PickerFilter, GiftDisplayTextsMatchWithoutRegardToCase) {
    // Two entries may share a display text: both are kept, each once, in source order.
    const krv::PickerChoices gifts({"Rose (1)", "TikTok (1)", "Rosa (10)", "Rose (1)", "Işık Topu (99)"});
    EXPECT_EQ(matching_texts(gifts, "ROSE"), (std::vector<std::string>{"Rose (1)", "Rose (1)"}));
    // Indices tell the two equal texts apart: 0 and 3 are separate entries, and "Rosa (10)" at 2
    // does not match.
    EXPECT_EQ(gifts.matching("rose"), (std::vector<std::size_t>{0, 3}));
    // Not the Turkish mapping: "I" reads "i", so the dotless ı of "Işık" is matched only by ı.
    EXPECT_EQ(matching_texts(gifts, "IŞık"), (std::vector<std::string>{"Işık Topu (99)"}));
    // The entry becomes "işik" while the choice becomes "işık topu (99)", so the fourth letter
    // differs and nothing matches.
    EXPECT_TRUE(matching_texts(gifts, "IŞIK").empty());
    // An open bracket and a 1 fit both "(1)" and "(10)", but not "(99)".
    EXPECT_EQ(matching_texts(gifts, "(1"),
              (std::vector<std::string>{"Rose (1)", "TikTok (1)", "Rosa (10)", "Rose (1)"}));
}

TEST(PickerTokens, EveryTokenIsFreshAndOnlyTheLatestOfItsKindIsCurrent) {
    krv::PickerTokens tokens;
    EXPECT_FALSE(tokens.is_current(krv::PickerKind::gift, ""));
    const std::string g1 = tokens.fresh(krv::PickerKind::gift);
    const std::string k1 = tokens.fresh(krv::PickerKind::key);
    EXPECT_NE(g1, k1);
    EXPECT_TRUE(tokens.is_current(krv::PickerKind::gift, g1));
    // The kind is part of the question: a current gift token does not count as a key token.
    EXPECT_FALSE(tokens.is_current(krv::PickerKind::key, g1));
    const std::string g2 = tokens.fresh(krv::PickerKind::gift);
    EXPECT_NE(g1, g2);
    // Making g2 retired g1, which is how older work holding g1 can tell that it has been replaced.
    EXPECT_FALSE(tokens.is_current(krv::PickerKind::gift, g1));
    EXPECT_TRUE(tokens.is_current(krv::PickerKind::gift, g2));
    EXPECT_TRUE(tokens.is_current(krv::PickerKind::key, k1));  // other kinds keep theirs
}

TEST(PickerPages, BatchAndPageArithmetic) {
    struct Batch {
        std::size_t start, total, size, begin, end;
        bool more;
    };
    // A batch ends at start + size or at the total, whichever is smaller, and more is true while
    // rows remain after it. From 240 of 315 it ends at 280 with more to come; from 280 the sum is
    // 320, so it stops at 315.
    for (const Batch& c :
         {Batch{0, 155, 30, 0, 30, true}, Batch{150, 155, 30, 150, 155, false}, Batch{0, 0, 40, 0, 0, false},
          Batch{280, 315, 40, 280, 315, false}, Batch{240, 315, 40, 240, 280, true}}) {
        const krv::BatchStep s = krv::batch_step(c.start, c.total, c.size);
        EXPECT_EQ(s.begin, c.begin) << c.start;
        EXPECT_EQ(s.end, c.end) << c.start;
        EXPECT_EQ(s.more, c.more) << c.start;
    }
    struct Page {
        std::size_t total;
        // Signed, so that an index of -1 can be passed in and clamped to 0.
        long long index, clamped;
        std::size_t pages, begin, end;
        const char* counter;
    };
    // Pages hold 40 rows, so 85 rows make pages of 40, 40 and 5. Index 3 is clamped to 2, which
    // covers rows 80 to 85. Exactly 40 rows fit one page, 41 need two, and an empty list still
    // counts as one page.
    for (const Page& c :
         {Page{85, 0, 0, 3, 0, 40, "Toplam: 85  |  Sayfa: 1/3"}, Page{85, 2, 2, 3, 80, 85, "Toplam: 85  |  Sayfa: 3/3"},
          Page{85, 3, 2, 3, 80, 85, "Toplam: 85  |  Sayfa: 3/3"},
          Page{85, -1, 0, 3, 0, 40, "Toplam: 85  |  Sayfa: 1/3"}, Page{0, 0, 0, 1, 0, 0, "Toplam: 0  |  Sayfa: 1/1"},
          Page{40, 1, 0, 1, 0, 40, "Toplam: 40  |  Sayfa: 1/1"},
          Page{41, 1, 1, 2, 40, 41, "Toplam: 41  |  Sayfa: 2/2"}}) {
        const krv::PageView v = krv::page_view(c.total, c.index);
        EXPECT_EQ(v.page_index, c.clamped) << c.total << "/" << c.index;
        EXPECT_EQ(v.page_count, c.pages) << c.total << "/" << c.index;
        EXPECT_EQ(v.begin, c.begin) << c.total << "/" << c.index;
        EXPECT_EQ(v.end, c.end) << c.total << "/" << c.index;
        // The counter shows the page from 1, so page_index 2 of three reads 3/3.
        EXPECT_EQ(krv::sound_counter_text(c.total, v), c.counter);
    }
}

TEST(SoundPages, PagesThroughTheFilteredListAndClampsAtBothEnds) {
    std::vector<std::string> names;
    // Even numbers get .MP3 and odd ones .wav: of 0 to 84 that is 43 and 42 names.
    for (int i = 0; i < 85; ++i) names.push_back("ses_" + std::to_string(100 + i) + (i % 2 ? ".wav" : ".MP3"));
    krv::SoundPages pages(names);
    EXPECT_EQ(krv::sound_counter_text(pages.current().size(), pages.render()), "Toplam: 85  |  Sayfa: 1/3");

    pages.previous();  // on the first page: the same page again
    EXPECT_EQ(pages.render().page_index, 0);
    pages.next();
    pages.next();
    krv::PageView third = pages.render();
    EXPECT_EQ(third.end - third.begin, 5u);
    // begin is an index into the filtered list, not into the page: 80 gives ses_180, and 80 is
    // even, hence .MP3.
    EXPECT_EQ(pages.current()[third.begin], "ses_180.MP3");
    pages.next();  // on the last page: the same page again, and one step back is the second page
    // The index itself must stay at 2. If it ran on to 3 and were clamped only for display, the
    // step back below would show the third page again.
    EXPECT_EQ(pages.render().page_index, 2);
    pages.previous();
    EXPECT_EQ(pages.render().page_index, 1);

    pages.search(" .mp3 ");  // a search starts again on the first page
    const krv::PageView found = pages.render();
    // The search text is trimmed and lower-cased and still finds the 43 names ending in .MP3,
    // which fill two pages.
    EXPECT_EQ(krv::sound_counter_text(pages.current().size(), found), "Toplam: 43  |  Sayfa: 1/2");
    pages.search("yok-böyle-bir-ses");
    const krv::PageView none = pages.render();
    EXPECT_EQ(krv::sound_counter_text(pages.current().size(), none), "Toplam: 0  |  Sayfa: 1/1");
    EXPECT_EQ(none.end - none.begin, 0u);
    pages.search("");
    // Clearing the search brings back the full list in its original order.
    EXPECT_EQ(pages.current(), names);
}
