/*
 * Checks short and persistent notices on a fake line, with time moved by hand through advance,
 * then the window placement and log line helpers. Each notice moves a generation on, and a short
 * one is cleared later by a timer, which must not wipe a notice that came after it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/notices.h"
#include "support/notice_line.h"

namespace {

class NoticesTest : public ::testing::Test, protected krv::testing::NoticeHarness {};

}  // namespace

// "iki" arrives at 3.0 s. At 6.5 s it still stands and at 7.1 s it is gone, so a notice lasts
// between 3.5 and 4.1 s, counted from its own start.
TEST_F(NoticesTest, ASecondNoticeOutlivesTheFirstOnesClearing) {
    notices.attach(&line);
    notices.notify("bir");
    EXPECT_EQ(line.text, "bir");
    EXPECT_EQ(line.colour, "#9aa0a6");
    advance(3.0);
    notices.notify("iki");
    advance(1.5);  // 4.5 s after the first: its clearing must not act
    EXPECT_EQ(line.text, "iki");
    advance(2.0);  // 3.5 s after the second
    EXPECT_EQ(line.text, "iki");
    advance(0.6);
    EXPECT_EQ(line.text, "");
}

TEST_F(NoticesTest, PersistentNoticeStaysAndCancelsThePendingClear) {
    notices.attach(&line);
    notices.notify("kısa");
    advance(1.0);
    notices.set_persistent_notice("kalıcı");
    EXPECT_EQ(line.colour, "#ff6b6b");
    // An hour is far beyond the short notice's clearing, so a timer left from "kısa" would show
    // here.
    advance(3600.0);
    EXPECT_EQ(line.text, "kalıcı");
    notices.set_persistent_notice("yeşil", "#22c55e");
    EXPECT_EQ(line.colour, "#22c55e");
}

TEST_F(NoticesTest, WithoutANoticeLineOnlyTheGenerationMoves) {
    notices.notify("görünmez");
    notices.set_persistent_notice("görünmez");
    // One step for each of the two calls, though no line was attached.
    EXPECT_EQ(notices.generation(), 2);
    advance(5.0);
    EXPECT_EQ(scheduler.pending(), 0u);
}

// Half the free space on each axis: (1920 - 360) / 2 = 780. The axes clamp separately: 1280x780 on
// 1366x768 gives x = 43, while y would be -6 and becomes 0.
TEST(CenterWindow, PlacesAtTheMiddleClampedToTheCorner) {
    struct Case {
        int w, h, sw, sh, x, y;
    } cases[] = {
        {360, 180, 1920, 1080, 780, 450},
        {2000, 1200, 1920, 1080, 0, 0},
        {1280, 780, 1366, 768, 43, 0},
        {361, 181, 1921, 1081, 780, 450},
    };
    for (const auto& c : cases) {
        auto p = krv::center_position(c.w, c.h, c.sw, c.sh);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

#include "core/event_logs.h"

// An empty role is written as Herkes, and an empty name and text still keep their separators,
// hence the two spaces after the colon.
TEST(EventLogLines, CommentAndSystemLinesAndEllipsize) {
    EXPECT_EQ(krv::comment_log_line("ayse", "selam", "", false), "ayse: selam [Herkes] (OKUNMAZ)");
    EXPECT_EQ(krv::comment_log_line("mod1", "merhaba", "Mod", true), "mod1: merhaba [Mod] (OKUNUR)");
    EXPECT_EQ(krv::comment_log_line("", "", "", true), ":  [Herkes] (OKUNUR)");
    EXPECT_EQ(krv::comment_log_line("İzleyici ı", "ŞEKER 😀 çok güzel yayın, herkese selam!", "Abone", false),
              "İzleyici ı: ŞEKER 😀 çok güzel yayın, herkese selam! [Abone] (OKUNMAZ)");
    EXPECT_EQ(krv::comment_system_line("Siri açıldı"), "[SİSTEM] Siri açıldı");
    // The dots count towards max: 22 leaves 19 letters and "...". A max of 3 has no room for both
    // and cuts plainly. Length is in characters, not bytes: 8 keeps five two-byte letters.
    struct Case {
        std::string in;
        int max;
        std::string out;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxy", 22, "abcdefghijklmnopqrs..."},
        {"abcdefghijklmnopqrstuvwxy", 3, "abc"},
        {"abcdef", 6, "abcdef"},
        {"", 10, ""},
        {"çğışöüçğışöü", 8, "çğışö..."},
    };
    for (const auto& c : cases) EXPECT_EQ(krv::ellipsize(c.in, c.max), c.out) << c.in;
}
