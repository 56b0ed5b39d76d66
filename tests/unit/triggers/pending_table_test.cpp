#include "triggers/pending_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace krv {
namespace {

class PendingTableTest : public ::testing::Test {
protected:
    void run_due(double seconds) {
        scheduler.advance(seconds);
        ui.drain_pass();
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    std::atomic<bool> closing{false};
    std::vector<std::string> finalized;
    PendingTable<int> table{scheduler, ui, closing, [this](const std::string& key) { finalized.push_back(key); }};
};

// A value and a timer record each come and go on their own: a timer may be started for a key
// with no value, and taking a key drops both.
TEST_F(PendingTableTest, ValuesAndTimerRecordsAreCountedApart) {
    table.schedule("a", 0.5);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.timer_count(), 1u);

    std::vector<bool> fresh;
    for (int i = 1; i <= 2; ++i) {
        table.merge("a", 0.5, [&](int& v, bool f) {
            fresh.push_back(f);
            v += i;
        });
    }
    table.merge("b", 0.5, [&](int& v, bool f) {
        fresh.push_back(f);
        v = 7;
    });
    EXPECT_EQ(fresh, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.timer_count(), 2u);
    EXPECT_EQ(scheduler.pending(), 2u) << "the merge moved the key's timer, it did not add one";

    EXPECT_EQ(table.take("a"), 3);
    EXPECT_EQ(table.take("a"), std::nullopt);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.timer_count(), 1u);

    table.schedule("c", 0.5);
    EXPECT_EQ(table.take("c"), std::nullopt) << "a timer record alone holds no value";
    EXPECT_EQ(table.timer_count(), 1u);

    table.discard_all();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.timer_count(), 0u);
    run_due(1.0);
    // Taking a key does not cancel its timer: those of "a" and "c" still post, "b"'s does not.
    EXPECT_EQ(finalized, (std::vector<std::string>{"a", "c"}));
}

TEST_F(PendingTableTest, EachMergePushesTheCountingBack) {
    table.merge("k", 0.05, [](int& v, bool) { ++v; });  // below the minimum: 0.1 s
    run_due(0.09);
    EXPECT_TRUE(finalized.empty());
    table.merge("k", 0.3, [](int& v, bool) { ++v; });
    run_due(0.25);
    EXPECT_TRUE(finalized.empty());
    run_due(0.05);
    EXPECT_EQ(finalized, (std::vector<std::string>{"k"}));
    EXPECT_EQ(table.take("k"), 2);
}

}  // namespace
}  // namespace krv
