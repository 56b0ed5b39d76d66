// A flooded room through the real intake: every gift the viewers sent is counted once and
// presses its mapped keys once per gift, however often frames come again or combos update.
#include <gtest/gtest.h>

#include "fakes/flood/flood_rig.h"

namespace krv::flood {
namespace {

TEST(Flood, CountsEveryGiftOnceAndPressesItsKeysOnceUnderReDeliveriesAndComboUpdates) {
    FloodRig rig(KRV_GIFT_IMAGES);
    ASSERT_EQ(rig.gifts().size(), 24u);
    FloodOptions options;
    options.events = 20'000;
    options.viewers = 10'000;
    options.rate = 250.0;
    FloodStream stream(options, rig.gifts());
    const FloodFigures f = rig.run(stream);
    const FloodTruth& truth = stream.truth();

    // The stream is what it claims to be: 30 % extras of both kinds, many gifts and combos.
    EXPECT_EQ(f.frames, options.events);
    EXPECT_NEAR(static_cast<double>(truth.redeliveries + truth.combo_updates) / f.frames, 0.30, 0.02);
    EXPECT_GT(truth.redeliveries, 2000u);
    EXPECT_GT(truth.combo_updates, 2000u);
    EXPECT_GT(truth.gifts, 10'000);

    EXPECT_EQ(f.skipped_frames, 0u);
    EXPECT_EQ(f.counted_gifts, truth.gifts);
    EXPECT_EQ(f.gift_log_gifts, truth.gifts);
    EXPECT_EQ(f.viewer_gift_mismatches, 0u);
    EXPECT_EQ(f.pending_gifts_left, 0u);
    EXPECT_EQ(f.unmatched_lines, 0u);
    ASSERT_TRUE(f.worker_finished);
    EXPECT_EQ(f.key_downs, truth.key_presses);
    EXPECT_EQ(f.key_ups, truth.key_presses);
}

}  // namespace
}  // namespace krv::flood
