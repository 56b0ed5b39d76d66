/*
 * Feeds hand-built event records to TriggerEventHandlers and checks what reaches a recording sink
 * and recorded log lines. The fixture replaces real time with a manual clock, so a test sets the
 * gap between two events exactly and can probe the repeat windows from both sides. Gifts and likes
 * are read from the sink right after the handler call. Follow, share and subscription results are
 * read after flush(), which drains the UI queue. The sinks and the intake caches carry over
 * between calls within a test, so tests clear the sinks, change viewers or advance the clock
 * between steps.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/ui_task_queue.h"
#include "fakes/gift_names.h"
#include "live/trigger_event_handlers.h"
#include "trigger_fixtures.h"
#include "triggers/gift_catalogue.h"

namespace krv::live {
namespace {

using krv::testing::LogLine;
using krv::testing::RecordingLogs;

class RecordingSinks final : public TriggerSinks {
public:
    void queue_gift(const LiveGiftReport& r) override { gifts.push_back(r); }
    void queue_like(const std::string& viewer, const std::string& key, long long batch, long long total,
                    double wait) override {
        // The wait is left out of the text, so a check on likes cannot notice a changed delay. A
        // like of 15 with a total of 900 reads "ayse|ayse|15|900".
        likes.push_back(viewer + "|" + key + "|" + std::to_string(batch) + "|" + std::to_string(total));
    }
    void handle_simple_trigger(const std::string& type, const std::string& viewer) override {
        triggers.push_back(type + "|" + viewer);
    }
    std::vector<LiveGiftReport> gifts;
    std::vector<std::string> likes;
    std::vector<std::string> triggers;
};

Value user(const std::string& id) {
    return Value::object({{"unique_id", Value::text(id)}});
}

// A gift event; `extra` attributes go on the event, `gift_extra` on its gift sub-record.
Value gift_event(const std::string& viewer, Value::Members extra, Value::Members gift_extra) {
    Value::Members gift = {{"name", Value::text("Rose")}, {"id", Value::integer(5655)}};
    // Extras are appended with no check for a name that is already there, so callers should not
    // pass name or id again here, nor user or gift in the event's extras.
    gift.insert(gift.end(), gift_extra.begin(), gift_extra.end());
    Value::Members attrs = {{"user", user(viewer)}, {"gift", Value::object(gift)}};
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    return Value::object(attrs);
}

class LiveHandlersTest : public ::testing::Test {
protected:
    // Follow, share and subscription checks need this first. A test that expects no output needs
    // it too, or work still queued would go unnoticed.
    void flush() { ui.drain_pass(); }

    ManualClock clock;
    StateStore state{std::filesystem::temp_directory_path() / "krv-handlers-unused.json", clock};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    RecordingLogs logs;
    EventIntake intake;
    krv::testing::ListedGiftNames names;
    RecordingSinks sinks;
    // Matches the 7 given to the handlers below. Storing another number makes them belong to an
    // outdated attempt.
    std::atomic<long long> attempt{7};
    std::atomic<bool> listening{true};
    // Declared last because it is built from the members above, and so it is also destroyed before
    // them.
    TriggerEventHandlers handlers{{state, clock, ui, logs, intake, names, sinks}, 7, attempt, listening};
};

TEST_F(LiveHandlersTest, StreakFilter) {
    struct Case {
        const char* what;
        Value::Members extra, gift_extra;
        bool passes;
    };
    // A type 1 gift is held back until its streak is over. Streaking decides when present,
    // otherwise repeat_end does, and with neither the gift is held back. The type may also sit
    // under info. A type 2 gift passes even while streaking.
    const Case cases[] = {
        {"type 1 streaking", {{"streaking", Value::boolean(true)}}, {{"type", Value::integer(1)}}, false},
        {"type 1 streak ended", {{"streaking", Value::boolean(false)}}, {{"type", Value::integer(1)}}, true},
        {"type 1 no streaking, repeat_end 0",
         {{"repeat_end", Value::integer(0)}},
         {{"type", Value::integer(1)}},
         false},
        {"type 1 no streaking, repeat_end 1", {{"repeat_end", Value::integer(1)}}, {{"type", Value::integer(1)}}, true},
        {"type 1 via info, no streak data", {}, {{"info", Value::object({{"type", Value::integer(1)}})}}, false},
        {"type 2 streaking", {{"streaking", Value::boolean(true)}}, {{"type", Value::integer(2)}}, true},
    };
    int viewer = 0;
    for (const auto& c : cases) {
        sinks.gifts.clear();
        // The clock stands still through the loop, so each case gets its own viewer (v0, v1 and so
        // on). With a single viewer a gift could be dropped as a burst and hide the streak result.
        handlers.on_gift(gift_event("v" + std::to_string(viewer++), c.extra, c.gift_extra));
        EXPECT_EQ(sinks.gifts.size(), c.passes ? 1u : 0u) << c.what;
    }
}

TEST_F(LiveHandlersTest, RedeliveriesByIdAcrossTheTwoWindows) {
    // The delivery at 3 s falls within the five-second id check. The one at 10 s comes 7 s after
    // the previous delivery, past that check, and is still dropped by the longer window. At 40 s
    // both have run out.
    const std::pair<double, bool> deliveries[] = {{0, true}, {3, false}, {10, false}, {40, true}};
    double t0 = clock.now();
    for (const auto& [at, passes] : deliveries) {
        // Offsets count from t0, not from the previous delivery.
        clock.set(t0 + at);
        sinks.gifts.clear();
        handlers.on_gift(gift_event("ayse", {{"id", Value::text("m1")}}, {}));
        EXPECT_EQ(sinks.gifts.size(), passes ? 1u : 0u) << "at " << at << " s";
    }
}

TEST_F(LiveHandlersTest, TotalsCombosAndBurstFilters) {
    // A total of 20 is reported as a total with count 0 and one hit, and waits 0.9 s.
    handlers.on_gift(gift_event("ayse", {}, {{"total_count", Value::integer(20)}}));
    // An unfinished repeat_end with a repeat_count is a running combo: the count of 4 is reported,
    // no total is set, and the wait is 1.2 s.
    handlers.on_gift(
        gift_event("mehmet", {}, {{"repeat_end", Value::boolean(false)}, {"repeat_count", Value::integer(4)}}));
    ASSERT_EQ(sinks.gifts.size(), 2u);
    const auto& total = sinks.gifts[0];
    EXPECT_EQ(total.event_total, 20);
    EXPECT_EQ(total.event_count, 0);
    EXPECT_EQ(total.event_hits, 1);
    EXPECT_TRUE(total.cumulative);
    EXPECT_DOUBLE_EQ(total.wait, 0.9);
    EXPECT_EQ(total.stable_user, "ayse");
    EXPECT_EQ(total.gift_id, "5655");
    const auto& combo = sinks.gifts[1];
    EXPECT_EQ(combo.event_count, 4);
    EXPECT_FALSE(combo.event_total);
    EXPECT_TRUE(combo.cumulative);
    EXPECT_DOUBLE_EQ(combo.wait, 1.2);

    // Two single gifts with different signatures: 0.1 s apart the burst filter drops the
    // second; 0.3 s apart both pass.
    for (const auto& [gap, want] : {std::pair{0.1, 1u}, std::pair{0.3, 2u}}) {
        sinks.gifts.clear();
        // Moves well past the gifts of the previous round, so the gap inside this round alone
        // decides.
        clock.advance(10);
        // The ids differ within a round and between rounds (a0.100000, then b0.100000), so the id
        // windows cannot be what drops the second gift.
        handlers.on_gift(gift_event("ali", {{"id", Value::text("a" + std::to_string(gap))}}, {}));
        clock.advance(gap);
        handlers.on_gift(gift_event("ali", {{"id", Value::text("b" + std::to_string(gap))}},
                                    {{"repeat_end", Value::boolean(true)}}));
        EXPECT_EQ(sinks.gifts.size(), want) << gap;
    }
}

// A gift with a total between two single gifts changes the count the burst filter compares,
// but not the last single gift let through: 0.1 s after it, another single gift is dropped.
// Only keys that had a gift without a total count as processed.
TEST_F(LiveHandlersTest, ATotalBetweenSingleGiftsLeavesTheLastProcessedOne) {
    handlers.on_gift(gift_event("ali", {{"id", Value::text("s1")}}, {}));
    clock.advance(0.05);
    handlers.on_gift(gift_event("ali", {{"id", Value::text("t1")}}, {{"total_count", Value::integer(5)}}));
    clock.advance(0.05);
    handlers.on_gift(gift_event("ali", {{"id", Value::text("s2")}}, {{"repeat_end", Value::boolean(true)}}));
    // The two are s1 and t1. The gift s2 arrives 0.05 + 0.05 = 0.1 s after s1 and is dropped,
    // although t1 came between them.
    EXPECT_EQ(sinks.gifts.size(), 2u);
    handlers.on_gift(gift_event("ayse", {}, {{"total_count", Value::integer(3)}}));
    intake.with_caches([](IntakeCaches& c) {
        // Both viewers have a seen entry, but ayse sent nothing except a total, so the processed
        // key is ali's.
        EXPECT_EQ(c._gift_seen.size(), 2u);
        EXPECT_EQ(c._gift_processed_keys, 1u);
    });
}

TEST_F(LiveHandlersTest, ScopeDropsAfterTheFiveSecondIdCheck) {
    state.set_setting("gift_scope", "Moderatörler");
    handlers.on_gift(gift_event("ayse", {{"id", Value::text("m9")}}, {}));
    EXPECT_TRUE(sinks.gifts.empty());
    state.set_setting("gift_scope", "Herkes");
    // One second later the scope would let the gift through, but m9 is still inside the
    // five-second check.
    clock.advance(1);
    handlers.on_gift(gift_event("ayse", {{"id", Value::text("m9")}}, {}));
    EXPECT_TRUE(sinks.gifts.empty()) << "the id was recorded before the scope dropped the gift";
    // Now 6 s after the first delivery. The longer window would still drop a repeat at this age,
    // so passing shows that it never recorded m9.
    clock.advance(5);
    handlers.on_gift(gift_event("ayse", {{"id", Value::text("m9")}}, {}));
    EXPECT_EQ(sinks.gifts.size(), 1u) << "nothing after the scope recorded the id";
}

TEST_F(LiveHandlersTest, LikesFollowsSharesAndSubscriptions) {
    // A like without count or total is taken as a batch of 1 with total 0.
    handlers.on_like(Value::object({{"user", user("ayse")}}));
    handlers.on_like(
        Value::object({{"user", user("ayse")}, {"count", Value::integer(15)}, {"total", Value::integer(900)}}));
    EXPECT_EQ(sinks.likes, (std::vector<std::string>{"ayse|ayse|1|0", "ayse|ayse|15|900"}));

    Value follow = Value::object({{"user", user("mehmet")}});
    handlers.on_follow(follow);
    clock.advance(2);
    handlers.on_follow(follow);
    clock.advance(2);
    handlers.on_follow(follow);  // the window slides: still within 4 s of the last
    Value share = Value::object({{"user", user("ali")}});
    // Shares come at 0, 1 and 3 s. The second is dropped and the third counts, so the share window
    // is shorter than the 4 s used for follows.
    handlers.on_share(share);
    clock.advance(1);
    handlers.on_share(share);
    clock.advance(2);
    handlers.on_share(share);
    flush();
    EXPECT_EQ(logs.lines, (std::vector<LogLine>{{EventLog::follow, "mehmet: Takip x1"},
                                                {EventLog::share, "ali: Paylaşım x1"},
                                                {EventLog::share, "ali: Paylaşım x1"}}));
    EXPECT_EQ(sinks.triggers, (std::vector<std::string>{"Takip|mehmet", "Paylaş|ali", "Paylaş|ali"}));

    logs.lines.clear();
    sinks.triggers.clear();
    for (int i = 1; i <= 3; ++i) {
        // Five seconds and a new msg_id keep the three events from being taken for repeats of one
        // another.
        clock.advance(5);
        Value::Members attrs = {{"user", user("veli")}, {"msg_id", Value::text("s" + std::to_string(i))}};
        if (i == 3) attrs.push_back({"sub_month", Value::integer(3)});
        // The second event enters through the other handler, and the running total still goes 1,
        // 2, 3, so both handlers share one counter.
        if (i == 2)
            handlers.on_sub_notify(Value::object(attrs));
        else
            handlers.on_subscribe(Value::object(attrs));
    }
    flush();
    EXPECT_EQ(logs.texts(EventLog::sub),
              (std::vector<std::string>{"veli: Abone +1 | Toplam Abone 1", "veli: Abone +1 | Toplam Abone 2",
                                        "veli: Abone +1 | Toplam Abone 3 | Abonelik Ayı 3"}));
    EXPECT_EQ(sinks.triggers.size(), 3u);
}

TEST_F(LiveHandlersTest, StaleAttemptOrStoppedListeningDoesNothing) {
    attempt.store(8);
    handlers.on_gift(gift_event("ayse", {}, {}));
    handlers.on_like(Value::object({{"user", user("ayse")}}));
    // The attempt matches again, so from here the cleared listening flag is the sole reason for
    // silence.
    attempt.store(7);
    listening.store(false);
    handlers.on_follow(Value::object({{"user", user("ayse")}}));
    handlers.on_subscribe(Value::object({{"user", user("ayse")}}));
    flush();
    EXPECT_TRUE(sinks.gifts.empty());
    EXPECT_TRUE(sinks.likes.empty());
    EXPECT_TRUE(logs.lines.empty());
}

}  // namespace
}  // namespace krv::live
