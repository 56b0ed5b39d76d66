/*
 * Checks how gift reports become counts, log lines and action runs. A report waits in the
 * aggregator under a key made of viewer and gift; reports with the same key merge, and a timer
 * then posts the count to the UI queue. The count is compared with the total already confirmed for
 * that key, and just the increase goes to the GiftTrigger, which finds the mapped actions and runs
 * them. Time is moved by hand, so a test must both advance the scheduler and drain the queue
 * before anything is counted. The last tests cover the keys and number readings on which the
 * merging rests.
 */
#include "triggers/gift_aggregation.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "fakes/gift_names.h"
#include "trigger_fixtures.h"
#include "triggers/live_trigger_chain.h"

namespace krv {
namespace {

using namespace krv::testing;

// Its last part is the name of the picture created in SetUp; the Rose mapping is tied to the
// catalogue entry by this key.
const char* ROSE_KEY = "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png";

class GiftAggregationTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_folder("agg");
        // The pictures must be in place before the catalogue is built on the folder. Two of them
        // share the name Bouquet, so a match by name finds two entries while a match by id finds
        // one.
        for (const char* f : {"Rose-1-eba3a9bb.png", "Bouquet-20-aaaaaaaa.png", "Bouquet-100-bbbbbbbb.png"})
            touch(dir / f);
        catalogue = std::make_unique<GiftCatalogue>(std::vector<std::filesystem::path>{dir});
        // The second Bouquet is mapped first to the disabled "off" and then to a1, so a test can
        // see that a disabled action does not block the next one. The empty name of a2 shows up in
        // the log as "Aksiyon".
        set_state(state, Json::array({action("a1", "Gül"), action("a2", ""), action("off", "Kapalı", false)}),
                  Json::array({mapping(TRIGGER_GIFT, "a1", ROSE_KEY),
                               mapping(TRIGGER_GIFT, "a2", "Bouquet|20|aaaaaaaa|Bouquet-20-aaaaaaaa.png"),
                               mapping(TRIGGER_GIFT, "off", "Bouquet|100|bbbbbbbb|Bouquet-100-bbbbbbbb.png"),
                               mapping(TRIGGER_GIFT, "a1", "Bouquet|100|bbbbbbbb|Bouquet-100-bbbbbbbb.png")}));
        trigger = std::make_unique<GiftTrigger>(*catalogue, state, logs, runner);
        agg = std::make_unique<GiftAggregator>(scheduler, ui, closing, logs, *trigger);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Moves time and runs what the timers posted to the UI thread.
    void settle(double seconds) {
        scheduler.advance(seconds);
        ui.drain_pass();
    }
    // A plain single gift with the key "ayse|5655". No picture carries the id 5655, so the match
    // with the Rose entry comes from the name.
    GiftReport rose(const std::string& viewer = "ayse") {
        GiftReport r;
        r.gift_name = "Rose";
        r.viewer_id = viewer;
        r.gift_id = 5655;
        r.event_count = 1;
        r.event_hits = 1;
        return r;
    }

    std::filesystem::path dir;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    std::atomic<bool> closing{false};
    StateStore state{dir / "state.json", clock};
    RecordingLogs logs;
    RecordingRunner runner;
    // Filled by SetUp in this order, since the trigger refers to the catalogue and the aggregator
    // to the trigger. They are destroyed in reverse, so none outlives what it refers to.
    std::unique_ptr<GiftCatalogue> catalogue;
    std::unique_ptr<GiftTrigger> trigger;
    std::unique_ptr<GiftAggregator> agg;
};

TEST_F(GiftAggregationTest, WorkedExampleAgainstTheConnectionBaseline) {
    struct Row {
        const char* what;
        Json total;
        long long event_count;
        bool cumulative;
        long long delta;
        long long baseline;
    };
    // The rows build on each other. Total 5 against nothing confirmed gives 5, the same total
    // again gives 0, and 8 gives 3. A single gift without a total adds 1 to make 9. The cumulative
    // 4 lies below 9, so it counts nothing and does not lower the baseline; 12 then gives 3.
    const Row rows[] = {
        {"total 5", 5, 1, true, 5, 5},           {"total 5 again", 5, 1, true, 0, 5},
        {"total 8", 8, 1, true, 3, 8},           {"single gift", Json(), 1, false, 1, 9},
        {"cumulative 4", Json(), 4, true, 0, 9}, {"cumulative 12", Json(), 12, true, 3, 12},
    };
    for (const auto& row : rows) {
        logs.lines.clear();
        runner.calls.clear();
        GiftReport r = rose();
        r.event_total = row.total;
        r.event_count = row.event_count;
        r.cumulative = row.cumulative;
        agg->_queue_pending_gift(r);
        settle(1.0);
        const std::string key = pending_gift_key(r);
        EXPECT_EQ(agg->confirmed_totals().at(key), row.baseline) << row.what;
        // An increase of zero is silent: no count line and no run, although the report was taken
        // and its timer fired.
        if (row.delta == 0) {
            EXPECT_TRUE(logs.lines.empty()) << row.what;
            EXPECT_TRUE(runner.calls.empty()) << row.what;
        } else {
            ASSERT_FALSE(logs.lines.empty()) << row.what;
            EXPECT_EQ(logs.lines[0].text, "ayse: Rose x" + std::to_string(row.delta)) << row.what;
            ASSERT_EQ(runner.calls.size(), 1u) << row.what;
            EXPECT_EQ(runner.calls[0].repeat, row.delta) << row.what;
        }
    }
}

TEST_F(GiftAggregationTest, ReportsWithinOneWindowMergeByMaximum) {
    // Three single gifts within 0.9 s count as one.
    for (int i = 0; i < 3; ++i) {
        // The reports come at 0, 0.3 and 0.6 s. At 0.9 s the last one is 0.3 s old, so nothing is
        // counted yet. The result is the largest count, 1, and not the sum, 3.
        agg->_queue_pending_gift(rose());
        settle(0.3);
    }
    EXPECT_TRUE(logs.lines.empty()) << "each report pushes the counting back";
    settle(0.9);
    EXPECT_EQ(logs.texts(EventLog::gift).front(), "ayse: Rose x1");
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0], (TriggerCall{"a1", "Rose", 1, "ayse"}));

    // A combo of 10 re-delivered 0.5 s later: one line x10, one run of ten.
    logs.lines.clear();
    runner.calls.clear();
    GiftReport combo = rose("mehmet");
    combo.event_count = 10;
    combo.cumulative = true;
    agg->_queue_pending_gift(combo);
    settle(0.5);
    agg->_queue_pending_gift(combo);
    settle(1.0);
    EXPECT_EQ(logs.texts(EventLog::gift).front(), "mehmet: Rose x10");
    // Ten gifts make one call with repeat 10, not ten calls.
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].repeat, 10);
    EXPECT_EQ(agg->pending_count(), 0u);
}

TEST_F(GiftAggregationTest, TotalsStopAtTheLargestCount) {
    GiftReport chat;
    chat.gift_name = "Rose";
    chat.viewer_id = "ayse";
    chat.stable_user = "ayse";
    chat.chat_count = LLONG_MAX;  // "Rose x99999999999999999999" in chat
    agg->_queue_pending_gift(chat);
    settle(2.0);
    // Five more on top of the largest value would overflow; the baseline, the gift's total and the
    // action's count must all stay at LLONG_MAX.
    chat.chat_count = 5;
    agg->_queue_pending_gift(chat);
    settle(2.0);
    EXPECT_EQ(agg->confirmed_totals().at(pending_gift_key(chat)), LLONG_MAX);
    EXPECT_EQ(trigger->gift_totals_by_key().at(ROSE_KEY), LLONG_MAX);
    EXPECT_EQ(trigger->action_fire_counts().at("a1"), LLONG_MAX);
    ASSERT_EQ(runner.calls.size(), 2u);  // both announcements still run the mapped action
    // The run gets the five gifts of this announcement, even though the stored total could not
    // grow.
    EXPECT_EQ(runner.calls[1].repeat, 5);
}

TEST_F(GiftAggregationTest, MergedReportsKeepTheLatestNonEmptyTexts) {
    GiftReport renamed = rose("Ayşe Y");
    renamed.stable_user = "ayse";
    renamed.gift_name = "Gül";
    GiftReport blank = rose("");
    blank.stable_user = "ayse";
    blank.gift_name = "";
    // All three have the key "ayse|5655": the first through its viewer id, the others through
    // stable_user. The second supplies the viewer and gift texts that are shown, and the empty
    // texts of the third do not wipe them.
    for (const GiftReport& r : {rose("ayse"), renamed, blank}) agg->_queue_pending_gift(r);
    EXPECT_EQ(agg->pending_count(), 1u);
    settle(1.0);
    EXPECT_EQ(logs.texts(EventLog::gift).front(), "Ayşe Y: Gül x1");

    // A key whose reports never name a viewer or the gift counts for "user", with no name.
    logs.lines.clear();
    for (int i = 0; i < 2; ++i) agg->_queue_pending_gift(blank);
    settle(1.0);
    EXPECT_EQ(logs.texts(EventLog::gift).front(), "user:  x1");
}

TEST_F(GiftAggregationTest, ViewersAndGiftIdsMakeSeparateKeys) {
    agg->_queue_pending_gift(rose("ayse"));
    agg->_queue_pending_gift(rose("mehmet"));
    GiftReport without_id = rose("ayse");
    without_id.gift_id = Json();
    agg->_queue_pending_gift(without_id);
    GiftReport zero_id = rose("ayse");
    zero_id.gift_id = "0";  // a zero id counts as none: same key as without_id
    agg->_queue_pending_gift(zero_id);
    // The keys are "ayse|5655", "mehmet|5655" and "ayse|rose"; the last one holds both reports
    // without a usable id.
    EXPECT_EQ(agg->pending_count(), 3u);
    settle(1.0);
    auto lines = logs.texts(EventLog::gift);
    // The same viewer gets two lines, because gifts with and without an id are counted apart.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ayse: Rose x1"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "mehmet: Rose x1"), 1);
    EXPECT_EQ(runner.calls.size(), 3u);
    EXPECT_EQ(pending_gift_key(rose("ayse")), "ayse|5655");
    EXPECT_EQ(pending_gift_key(without_id), "ayse|rose");
}

TEST_F(GiftAggregationTest, WaitBelowMinimumIsRaisedTo100ms) {
    GiftReport r = rose();
    r.wait = 0.05;
    agg->_queue_pending_gift(r);
    // At 0.09 s the requested 0.05 s has long passed, but the raised wait of 0.1 s has not. The
    // next step reaches 0.101 s.
    settle(0.09);
    EXPECT_TRUE(logs.lines.empty());
    settle(0.011);
    EXPECT_EQ(logs.texts(EventLog::gift).size(), 2u);  // the count line and one "Tetiklendi"
}

TEST_F(GiftAggregationTest, TriggerLinesTotalsAndMatching) {
    // Matched by name: both Bouquet entries are credited; the disabled action is passed over
    // and a1, mapped to the second Bouquet, fires once with the full count.
    GiftReport b;
    // The name is in lower case and there is no id, so the match has to ignore case. The log keeps
    // the spelling of the report.
    b.gift_name = "bouquet";
    b.viewer_id = "ali";
    b.chat_count = 3;
    agg->_queue_pending_gift(b);
    settle(1.0);
    EXPECT_EQ(
        logs.texts(EventLog::gift),
        (std::vector<std::string>{"ali: bouquet x3", "Tetiklendi: Aksiyon -> bouquet x3 | Toplam:3 | Aksiyon:3 (+3)",
                                  "Tetiklendi: Gül -> bouquet x3 | Toplam:3 | Aksiyon:3 (+3)"}));
    EXPECT_EQ(runner.calls, (std::vector<TriggerCall>{{"a2", "bouquet", 3, "ali"}, {"a1", "bouquet", 3, "ali"}}));

    // Matched by id; totals grow across calls.
    logs.lines.clear();
    // The spaces around the id are ignored, and the id picks the second Bouquet although the name
    // given is "Gül". Its total was 3 and becomes 5, as does the count of a1.
    trigger->handle_gift_trigger("Gül", 2, "veli", " bbbbbbbb ");
    EXPECT_EQ(logs.texts(EventLog::gift),
              (std::vector<std::string>{"Tetiklendi: Gül -> Gül x2 | Toplam:5 | Aksiyon:5 (+2)"}));

    // No catalogue match: the unmatched line, no run, but the baseline still grows.
    logs.lines.clear();
    runner.calls.clear();
    GiftReport mystery;
    mystery.gift_name = "Mystery";
    mystery.viewer_id = "ali";
    mystery.gift_id = 999;
    mystery.event_count = 2;
    mystery.event_hits = 1;
    agg->_queue_pending_gift(mystery);
    settle(1.0);
    EXPECT_EQ(logs.texts(EventLog::gift),
              (std::vector<std::string>{"ali: Mystery x2", "Eslesme yok: Mystery (id:999)"}));
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_EQ(agg->confirmed_totals().at("ali|999"), 2);
}

TEST_F(GiftAggregationTest, DisabledMappedActionStillLogsTheGift) {
    // Position 0 is a1, the one action mapped to Rose. The gift is still found in the catalogue,
    // so no "Eslesme yok" line appears either.
    state.update([](StateStore::Collections& c) { c.actions[0]["enabled"] = false; });
    agg->_queue_pending_gift(rose());
    settle(1.0);
    EXPECT_EQ(logs.texts(EventLog::gift), (std::vector<std::string>{"ayse: Rose x1"}));
    EXPECT_TRUE(runner.calls.empty());
}

// A report that comes after the key's timer has fired but before the UI thread has counted
// is taken by that count: once, with what came before it. The new timer finds nothing left.
TEST_F(GiftAggregationTest, AReportAfterTheTimerFiredJoinsTheCountItPosted) {
    GiftReport combo = rose();
    combo.cumulative = true;
    combo.event_count = 2;
    agg->_queue_pending_gift(combo);
    // Calls the scheduler directly and not settle, which would also drain the queue and close the
    // gap this test is about.
    scheduler.advance(1.0);  // fired: the count is posted, not yet run
    EXPECT_EQ(scheduler.pending(), 0u);
    combo.event_count = 5;
    agg->_queue_pending_gift(combo);
    EXPECT_EQ(scheduler.pending(), 1u);
    ui.drain_pass();
    EXPECT_EQ(logs.texts(EventLog::gift).front(), "ayse: Rose x5");
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].repeat, 5);
    // Kept so that the second timer can be shown to add no line at all, not even one with a count
    // of zero.
    const auto lines = logs.lines;
    settle(1.0);
    EXPECT_EQ(logs.lines, lines);
    EXPECT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(agg->pending_count(), 0u);
}

TEST_F(GiftAggregationTest, StopOrClosingWhilePendingNeverCounts) {
    agg->_queue_pending_gift(rose());
    agg->discard_pending();
    settle(2.0);
    EXPECT_TRUE(logs.lines.empty());
    EXPECT_EQ(scheduler.pending(), 0u);

    agg->_queue_pending_gift(rose());
    // Set after the report was queued, so closing has to be respected when the count is due and
    // not just when a report arrives.
    closing.store(true);
    settle(2.0);
    EXPECT_TRUE(logs.lines.empty());
}

TEST_F(GiftAggregationTest, ConnectionStartResetsBaselineAndTotals) {
    GiftReport r = rose();
    r.event_total = 4;
    agg->_queue_pending_gift(r);
    settle(1.0);
    agg->reset_for_connection();
    EXPECT_TRUE(agg->confirmed_totals().empty());
    EXPECT_TRUE(trigger->gift_totals_by_key().empty());
    logs.lines.clear();
    // The same report with total 4 counts as four again. Without the reset the baseline would
    // still be 4 and the increase 0.
    agg->_queue_pending_gift(r);
    settle(1.0);
    EXPECT_EQ(logs.texts(EventLog::gift).front(), "ayse: Rose x4");
}

// The live report as a JSON gift report, the general form every other reporter uses.
GiftReport json_report(const live::LiveGiftReport& r) {
    GiftReport report;
    report.gift_name = r.gift_name;
    report.viewer_id = r.viewer_id;
    // An empty id becomes null and a missing total does too, which is how the JSON form says that
    // there is none.
    report.gift_id = r.gift_id.empty() ? Json() : Json(r.gift_id);
    report.stable_user = r.stable_user;
    report.event_count = r.event_count;
    report.event_hits = r.event_hits;
    report.event_total = r.event_total ? Json(*r.event_total) : Json();
    report.cumulative = r.cumulative;
    report.wait = r.wait;
    return report;
}

// Live reports go through the program's trigger chain to the aggregation as they are, without
// JSON values; a second aggregation given the same reports in the JSON form must count, log and
// fire exactly the same.
TEST_F(GiftAggregationTest, LiveReportsCountAsTheirJsonForm) {
    // The intake and the names are declared before the chain, which is built on them, and so they
    // outlive it.
    live::EventIntake intake;
    ListedGiftNames names;
    LiveTriggerChain chain({.catalogue = *catalogue,
                            .state = state,
                            .clock = clock,
                            .scheduler = scheduler,
                            .ui = ui,
                            .app_closing = closing,
                            .logs = logs,
                            .runner = runner,
                            .intake = intake,
                            .gift_names = names});
    // Separate recorders and a separate trigger keep the totals of the two sides apart. The
    // catalogue, state, scheduler and UI queue are shared, so both see the same conditions.
    RecordingLogs json_logs;
    RecordingRunner json_runner;
    GiftTrigger json_trigger(*catalogue, state, json_logs, json_runner);
    GiftAggregator json_agg(scheduler, ui, closing, json_logs, json_trigger);

    auto live = [](std::string name, std::string viewer, std::string id, std::string stable, long long count,
                   std::optional<long long> total, bool cumulative) {
        live::LiveGiftReport r;
        r.gift_name = std::move(name);
        r.viewer_id = std::move(viewer);
        r.gift_id = std::move(id);
        r.stable_user = std::move(stable);
        r.event_count = count;
        r.event_hits = 1;
        r.event_total = total;
        r.cumulative = cumulative;
        return r;
    };
    // Rounds of reports, each round merged and then counted.
    const std::vector<std::vector<live::LiveGiftReport>> rounds = {
        {live("Rose", "ayse", "5655", "ayse", 1, std::nullopt, false),
         live("Rose", "ayse", "5655", "ayse", 3, std::nullopt, true),
         live("Rose", "ayse", "5655", "ayse", 2, std::nullopt, true)},
        {live("Gül", "Şule", "", " Şule ", 1, std::nullopt, false), live("", "", "", " Şule ", 2, std::nullopt, false),
         live("İ", "ı", "0", "\u00a0ı\u00a0", 1, std::nullopt, false), live("🌹", "", "", "😀", 4, 4, true)},
        {live("Bouquet", "ali", "aaaaaaaa", "ali", 0, 6, true), live("Bouquet", "ali", "aaaaaaaa", "ali", 0, 9, true),
         live("bouquet", "", "", "", 0, std::nullopt, false), live(" ", " ", " ", " ", 1, std::nullopt, false)},
        {live("Rose", "ayse", "5655", "ayse", 5, std::nullopt, true), live("🌹", "", "", "😀", 1, 2, true)},
    };
    // The last round returns to keys from the first two rounds, so the baselines kept from earlier
    // rounds are compared as well as the merging within one.
    for (const auto& round : rounds) {
        for (const auto& r : round) {
            chain.sinks.queue_gift(r);
            json_agg._queue_pending_gift(json_report(r));
            // Comparing the keys report by report shows a difference at its source, before it
            // turns into differing logs.
            EXPECT_EQ(pending_gift_key(json_report(r)), pending_gift_key(GiftReportView{.gift_name = r.gift_name,
                                                                                        .viewer_id = r.viewer_id,
                                                                                        .gift_id = r.gift_id,
                                                                                        .stable_user = r.stable_user}));
        }
        // Has to come before settle, which counts the waiting reports and empties both sides.
        EXPECT_EQ(chain.gifts.pending_count(), json_agg.pending_count());
        settle(1.5);
    }
    // Two empty logs would also be equal, so this makes sure that something was counted.
    EXPECT_FALSE(logs.lines.empty());
    EXPECT_EQ(logs.lines, json_logs.lines);
    EXPECT_EQ(runner.calls, json_runner.calls);
    EXPECT_EQ(chain.gifts.confirmed_totals(), json_agg.confirmed_totals());
}

TEST(GiftReportValues, PendingKeysOfViewAndJsonReports) {
    struct Row {
        const char* stable_user;
        const char* viewer_id;
        const char* gift_id;  // "": none
        const char* gift_name;
        const char* key;
    };
    // A stable_user that is not empty wins over the viewer id, even if trimming leaves nothing of
    // it: "  " with "ayse" gives "|rose". Trimming includes the wide and no-break spaces. The
    // viewer part keeps its letters, while the gift name is folded, so "İSTANBUL gülü" becomes
    // "istanbulgulu". An id replaces the name, except that "0" counts as none.
    const Row rows[] = {
        {"", "ayse", "5655", "Rose", "ayse|5655"},
        {" ayse\t", "mehmet", "5655", "Rose", "ayse|5655"},
        {"\u00a0Şule\u3000", "", "", "Gül", "Şule|gul"},
        {"ı", "İ", "0", "İSTANBUL gülü", "ı|istanbulgulu"},
        {"😀", "", "", "🌹", "😀|🌹"},
        {"", "", "", "", "|"},
        {"  ", "ayse", "", "Rose", "|rose"},
        {"", " ", "abc", "x", "|abc"},
        {"", "ayse", "0", "", "ayse|"},
    };
    for (const auto& row : rows) {
        GiftReport json;
        json.stable_user = row.stable_user;
        json.viewer_id = row.viewer_id;
        // Looks at the first character: an empty text becomes null, the JSON form of no id.
        json.gift_id = *row.gift_id ? Json(row.gift_id) : Json();
        json.gift_name = row.gift_name;
        const GiftReportView view{.gift_name = row.gift_name,
                                  .viewer_id = row.viewer_id,
                                  .gift_id = row.gift_id,
                                  .stable_user = row.stable_user};
        EXPECT_EQ(pending_gift_key(json), row.key) << row.key;
        EXPECT_EQ(pending_gift_key(view), row.key) << row.key;
    }
}

TEST(GiftReportValues, WholeNumbersAndIds) {
    // The float 7.0 is accepted because it has no fraction, and spaces around digits are ignored.
    // 7.5 is refused instead of rounded, and "7x" is refused instead of being read up to the
    // letter.
    EXPECT_EQ(json_whole_number(Json(7)), 7);
    EXPECT_EQ(json_whole_number(Json(7.0)), 7);
    EXPECT_EQ(json_whole_number(Json(" 12 ")), 12);
    EXPECT_FALSE(json_whole_number(Json(7.5)));
    EXPECT_FALSE(json_whole_number(Json("7x")));
    EXPECT_FALSE(json_whole_number(Json::array()));
    EXPECT_EQ(gift_id_text(Json(5655)), "5655");
    EXPECT_EQ(gift_id_text(Json("abc")), "abc");
    // Zero, empty text and null all give an empty id, and that makes a pending key fall back to
    // the gift's name.
    EXPECT_EQ(gift_id_text(Json(0)), "");
    EXPECT_EQ(gift_id_text(Json("")), "");
    EXPECT_EQ(gift_id_text(Json()), "");
}

}  // namespace
}  // namespace krv
