#include "state/save_notices.h"

#include <gtest/gtest.h>

#include "support/notice_line.h"

namespace {

class SaveNoticesTest : public ::testing::Test, protected krv::testing::NoticeHarness {
protected:
    krv::SaveNotices saves{queue, notices};
};

}  // namespace

// A handler that saves and then shows its own notice: the failure wins over that notice; the
// next good save takes the failure notice away, but never a notice newer than it.
TEST_F(SaveNoticesTest, AFailureOutlastsTheHandlersNoticeUntilASaveWorks) {
    notices.attach(&line);
    saves.state_saved(false);
    notices.notify("Küfür listesi kaydedildi: 3 ifade");
    queue.drain_pass();
    EXPECT_EQ(line.text, krv::STATE_SAVE_FAILED_NOTICE);
    EXPECT_EQ(line.colour, krv::PERSISTENT_NOTICE_COLOUR);
    advance(10.0);
    EXPECT_EQ(line.text, krv::STATE_SAVE_FAILED_NOTICE);

    saves.state_saved(true);
    queue.drain_pass();
    EXPECT_EQ(line.text, "");

    saves.state_saved(false);
    queue.drain_pass();
    notices.set_persistent_notice("Bağlantı hatası");
    saves.state_saved(true);
    queue.drain_pass();
    EXPECT_EQ(line.text, "Bağlantı hatası");
}

// A notice line built later (the start-up save fails before the dashboard exists) says again
// what holds; a session that saves nothing says that instead.
TEST_F(SaveNoticesTest, ANewNoticeLineRepeatsWhatHolds) {
    saves.state_saved(false);
    queue.drain_pass();
    notices.attach(&line);
    saves.show_on_new_notice_line(false);
    EXPECT_EQ(line.text, krv::STATE_SAVE_FAILED_NOTICE);
    saves.show_on_new_notice_line(true);
    EXPECT_EQ(line.text, krv::STATE_NOT_SAVING_NOTICE);

    saves.state_saved(true);
    queue.drain_pass();
    line.text.clear();
    saves.show_on_new_notice_line(false);
    EXPECT_EQ(line.text, "");
}
