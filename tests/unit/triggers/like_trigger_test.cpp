/*
 * Checks how likes are gathered per viewer, added to a room counter and turned into an action at a
 * threshold, and how follow, subscribe and share run their mapped actions. A batch waits in the
 * accumulator until its viewer has been quiet, is then counted and logged, and at the threshold
 * goes through the simple triggers to the runner. Time is moved by hand, so nothing here really
 * waits.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "trigger_fixtures.h"
#include "triggers/like_accumulator.h"

namespace krv {
namespace {

using namespace krv::testing;

// Members are built in the order written, and later ones are given earlier ones, so the clock
// comes first and the accumulator last.
class LikeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // f2 has no name, to show the fallback text in the log, and gone is mapped but deleted, to
        // show that it is skipped.
        set_state(state,
                  Json::array({action("f1", "Selam"), action("f2", ""), action("sub", "Abone oldu"),
                               action("like", "Kalp"), action("gone", "Silinen")}),
                  Json::array({mapping(TRIGGER_FOLLOW, "f2"), mapping(TRIGGER_FOLLOW, "f1"),
                               mapping(TRIGGER_FOLLOW, "gone"), mapping(TRIGGER_SUBSCRIBE, "sub"),
                               mapping(TRIGGER_SHARE, "f1"), mapping(TRIGGER_LIKE, "like")}));
        runner.deleted = {"gone"};
    }
    // Time moves first and the queue is drained after, so work that a due timer posts to the queue
    // runs within the same call.
    void settle(double seconds) {
        scheduler.advance(seconds);
        ui.drain_pass();
    }
    void likes(const std::string& viewer, Json count) { acc._queue_pending_like(viewer, "key-" + viewer, count); }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    std::atomic<bool> closing{false};
    StateStore state{std::filesystem::temp_directory_path() / "krv-like-unused.json", clock};
    RecordingLogs logs;
    RecordingRunner runner;
    SimpleTriggers simple{state, logs, runner};
    LikeAccumulator acc{scheduler, ui, closing, state, logs, simple};
};

TEST_F(LikeTest, RoomCounterFiresOnceAtThresholdAndStartsAgain) {
    // 30 + 50 = 80 stays below 100, and 40 more makes 120, which fires. The run is credited to C,
    // whose batch crossed the threshold, and the 20 left over are not carried on.
    likes("A", 30);
    settle(0.5);
    likes("B", 50);
    settle(0.5);
    likes("C", 40);
    settle(0.5);
    EXPECT_EQ(logs.texts(EventLog::like),
              (std::vector<std::string>{"A: Beğeni +30 | Genel Sayaç 30/100", "B: Beğeni +50 | Genel Sayaç 80/100",
                                        "C: Beğeni +40 | Genel Sayaç 120/100",
                                        "BEĞENİ SINIRI: 120/100 -> Aksiyon çalıştı, sayaç 0'a döndü."}));
    EXPECT_EQ(logs.texts(EventLog::gift), (std::vector<std::string>{"Tetiklendi: Kalp -> Beğeni (>=100)"}));
    EXPECT_EQ(runner.calls, (std::vector<TriggerCall>{{"like", TRIGGER_LIKE, 1, "C"}}));
    EXPECT_EQ(acc.like_cycle_total(), 0);

    // One batch far over the threshold fires once; the surplus is dropped.
    runner.calls.clear();
    likes("D", 350);
    settle(0.5);
    EXPECT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(acc.like_cycle_total(), 0);
}

TEST_F(LikeTest, BatchesOfOneViewerMergeUntilQuiet) {
    // Batches come at 0, 0.2 and 0.4 s, and each one restarts the wait. Without the restart the
    // first would be counted at 0.45 s, inside this loop.
    for (int i = 0; i < 3; ++i) {
        likes("A", 5);
        settle(0.2);
    }
    settle(0.2);
    EXPECT_TRUE(logs.lines.empty()) << "counted 0.45 s after the last batch, not before";
    settle(0.05);
    EXPECT_EQ(logs.texts(EventLog::like), (std::vector<std::string>{"A: Beğeni +15 | Genel Sayaç 15/100"}));
    // Counts that are not numbers or not positive are one like each.
    likes("B", "çok");
    likes("B", -4);
    likes("B", 0);
    settle(0.5);
    EXPECT_EQ(logs.texts(EventLog::like).back(), "B: Beğeni +3 | Genel Sayaç 18/100");
}

// A batch count already read as a whole number (the live handlers' form) counts as the same
// count given as JSON.
TEST_F(LikeTest, WholeNumberBatchesCountAsTheirJsonForm) {
    // The second accumulator shares clock, queue and settings but has its own logs and runner, so
    // the two can be compared line by line.
    RecordingLogs json_logs;
    RecordingRunner json_runner;
    SimpleTriggers json_simple{state, json_logs, json_runner};
    LikeAccumulator json_acc{scheduler, ui, closing, state, json_logs, json_simple};
    const std::pair<const char*, long long> batches[] = {{"A", 30}, {"A", -4}, {"", 0},   {"Şule", 1},
                                                         {"", 7},   {"😀", 55}, {" ", 12}, {"İ", 1000}};
    for (const auto& [viewer, batch] : batches) {
        const std::string key = std::string("key-") + viewer;
        acc._queue_pending_like(viewer, key, batch, DEFAULT_LIKE_WAIT_S);
        json_acc._queue_pending_like(viewer, key, Json(batch), Json(0), DEFAULT_LIKE_WAIT_S);
        settle(0.2);
    }
    settle(1.0);
    // Two empty logs would also be equal, so something must have been logged.
    EXPECT_FALSE(logs.lines.empty());
    EXPECT_EQ(logs.lines, json_logs.lines);
    EXPECT_EQ(runner.calls, json_runner.calls);
    EXPECT_EQ(acc.like_cycle_total(), json_acc.like_cycle_total());
}

TEST_F(LikeTest, ThresholdSetting) {
    // Zero, negative, missing or non-numeric settings fall back to 100, while a number written as
    // text is accepted.
    const std::pair<Json, long long> cases[] = {{Json("abc"), 100}, {Json(0), 100}, {Json(-5), 100},
                                                {Json(50), 50},     {Json(), 100},  {Json("250"), 250}};
    for (const auto& [value, want] : cases) EXPECT_EQ(like_threshold(value), want) << value.dump();

    state.set_setting("like_min", 50);
    likes("A", 50);
    settle(0.5);
    EXPECT_EQ(logs.texts(EventLog::like).back(), "BEĞENİ SINIRI: 50/50 -> Aksiyon çalıştı, sayaç 0'a döndü.");
}

TEST_F(LikeTest, StopWhilePendingNeverCounts) {
    likes("A", 500);
    // Called before the wait has run out, so the 500 likes are dropped uncounted, although they
    // exceed the threshold.
    acc.discard_pending();
    settle(1.0);
    EXPECT_TRUE(logs.lines.empty());
    EXPECT_EQ(acc.pending_count(), 0u);
}

TEST_F(LikeTest, SimpleTriggersRunEachMappedActionOnceInMappingOrder) {
    // The mappings list f2 before f1 and the actions list f1 first, so this order can only come
    // from the mappings.
    simple.handle_simple_trigger(TRIGGER_FOLLOW, "ayse");
    EXPECT_EQ(logs.texts(EventLog::gift),
              (std::vector<std::string>{"Tetiklendi: Aksiyon -> Takip", "Tetiklendi: Selam -> Takip"}));
    EXPECT_EQ(runner.calls,
              (std::vector<TriggerCall>{{"f2", TRIGGER_FOLLOW, 1, "ayse"}, {"f1", TRIGGER_FOLLOW, 1, "ayse"}}));

    logs.lines.clear();
    simple.handle_simple_trigger(TRIGGER_SUBSCRIBE, "ayse");
    simple.handle_simple_trigger(TRIGGER_SHARE, "ayse");
    EXPECT_EQ(logs.lines, (std::vector<LogLine>{{EventLog::sub, "Tetiklendi: Abone oldu -> Abone x1"},
                                                {EventLog::share, "Tetiklendi: Selam -> Paylaş x1"}}));
}

}  // namespace
}  // namespace krv
