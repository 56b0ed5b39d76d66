/*
 * Runs a LiveConnection against scripted clients, a hand-moved clock and a recording view, and
 * checks what the user sees, what is saved and which attempt's events count. The connection's
 * runner works on a thread of its own and reports through the UI queue. A test therefore waits
 * with eventually until the client or the queued tasks are there, drains the queue on its own
 * thread, and only then reads the view. Pauses and time-outs pass only when a test advances the
 * scheduler, so their order is fixed and no test waits for them in real time.
 */
#include "live/connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/ui_timers.h"
#include "live/connection_name.h"
#include "scripted_client.h"
#include "state/state_store.h"
#include "support/locked_stream.h"
#include "support/notice_line.h"
#include "support/recording_logs.h"
#include "value_builders.h"

namespace krv::live {
namespace {

using namespace testing;
using Outcome = ScriptedClient::Outcome;

// The expected names show the rules: a TikTok link gives the part after its last @, so the link
// with both @a and @b gives "b", and the name ends at a slash, question mark or space. Text with
// no name left gives an empty string, which start_connection refuses.
TEST(UserName, NormalisesWhatTheUserTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"name", "name"},
        {"  @name  ", "name"},
        {"@@name ", "name"},
        {"name?lang=tr", "name"},
        {"name/live", "name"},
        {"name extra words", "name"},
        {"https://www.tiktok.com/@krv.user?lang=tr", "krv.user"},
        {"https://www.tiktok.com/@krv_user/live", "krv_user"},
        {"tiktok.com/@a/video/@b?x=1", "b"},
        {"https://example.com/@x/y", "https:"},  // not a TikTok link: only the separators apply
        {"", ""},
        {"  @ ", ""},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(normalize_tiktok_username(typed), expected) << typed;
    // A name with capitals is tried as typed and then in lower case; one already in lower case
    // gives a single candidate, so it isn't tried twice in a pass.
    EXPECT_EQ(connection_candidates("KrvUser"), (std::vector<std::string>{"KrvUser", "krvuser"}));
    EXPECT_EQ(connection_candidates("krvuser"), (std::vector<std::string>{"krvuser"}));
}

using krv::testing::LockedStream;

// Waits (bounded) for another thread to reach a state; no timing is asserted.
template <class Pred>
bool eventually(Pred pred) {
    // Polls up to 5000 times with a sleep of at least 1 ms, so a state that never comes fails
    // after some five seconds or more instead of hanging. The check after the loop catches a state
    // reached during the last sleep.
    for (int i = 0; i < 5000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// Keeps every display in order and mirrors the latest into status and enabled. It has no lock, so
// its calls must come on the test's thread, either straight from a call on the connection or from
// a drained UI task.
class RecordingView final : public ConnectionView {
public:
    std::string status = "DURUM: BEKLENİYOR";
    std::vector<ConnectionDisplay> shown;
    bool enabled = true;
    int enable_calls = 0;

    void show_connection(const ConnectionDisplay& d) override {
        shown.push_back(d);
        status = d.status_text;
        enabled = d.button_enabled;
    }
    // Changes only the button and adds nothing to shown, so shown.back() may be older than
    // enabled.
    void set_connect_enabled(bool e) override {
        enabled = e;
        ++enable_calls;
    }
    std::string status_text() const override { return status; }
};

using krv::testing::RecordingLogs;

// Wires a real LiveConnection to real state, notices, intake and UI queue; only the clock, the
// scheduler, the clients and the places where output ends up are test doubles.
class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest()
        : scheduler(clock),
          ui(diagnostics),
          timers(scheduler, ui),
          notices(timers),
          state(state_file(), clock),
          factory(clock) {
        notices.attach(&notice_view);
        ConnectionHooks hooks;
        // The hooks read the fixture's flags when they are called, so a test can go offline or
        // start closing halfway through.
        hooks.app_closing = [this] { return closing; };
        hooks.internet_online = [this] { return online; };
        // Looks connection up when it runs, so it can be set up before the connection exists. It
        // also calls back into the connection from inside start_connection and stop_for_import,
        // which both must allow for.
        hooks.stop_all_runtime = [this] {  // as the program's runtime stop does
            ++runtime_stops;
            connection->mark_not_listening();
            connection->stop_client();
        };
        hooks.reset_connection_state = [this] { ++state_resets; };
        connection = std::make_unique<LiveConnection>(factory, scheduler, ui, state, notices, logs, intake,
                                                      std::move(hooks), diagnostics);
        connection->attach_view(&view);
    }
    ~ConnectionTest() override {
        // The connection goes first: its destruction waits for the runner, which may still use the
        // factory, the queue and the diagnostics. Only after that is the state file removed.
        connection.reset();
        std::filesystem::remove(state_file());
    }
    static std::filesystem::path state_file() {
        // The process id keeps test programs that run side by side apart. Tests within one process
        // share the name, so each removes the file at its end.
        return std::filesystem::temp_directory_path() / ("krv-connection-test-" + std::to_string(::getpid()) + ".json");
    }
    // Runs passes until one finds nothing, since a pass is bounded and a task may post another.
    // Call it only after waiting for the expected tasks, as it doesn't wait for the runner.
    void drain() {
        while (ui.drain_pass() > 0) {
        }
    }
    // The runner is pausing between passes once its pause timer is pending.
    bool runner_pausing(std::size_t other_timers = 1) {
        // By default one other timer is expected, the attempt's time-out, so two pending timers
        // mean that the runner is in its pause. Advancing earlier would move the clock before the
        // pause is set, and the pause would then end later than the test expects.
        return eventually([&] { return scheduler.pending() == other_timers + 1; });
    }

    // Declaration order matters from here on: the queue, timers, notices, state and factory take
    // references to members above them, and the connection, declared last, refers to nearly all of
    // them.
    ManualClock clock;
    ManualScheduler scheduler;
    // The runner writes here while a test may be reading, hence the locked stream.
    LockedStream diagnostics;
    UiTaskQueue ui;
    SchedulerUiTimers timers;
    Notices notices;
    krv::testing::RecordingNoticeLine notice_view;
    StateStore state;
    RecordingLogs logs;
    EventIntake intake;
    ScriptedClientFactory factory;
    RecordingView view;
    bool closing = false;
    bool online = true;
    int runtime_stops = 0;
    int state_resets = 0;
    std::unique_ptr<LiveConnection> connection;
};

TEST_F(ConnectionTest, StartResetsTheConnectionAndShowsConnecting) {
    const Value comment = obj({{"msg_id", txt("m1")}});
    // Gives the intake something to forget; the same comment is offered again after the start.
    intake.is_duplicate_comment_event(comment, "u", "selam", clock.now());

    connection->start_connection("  https://www.tiktok.com/@krv.user?lang=tr ");

    EXPECT_EQ(view.status, "DURUM: BAĞLANILIYOR...");
    EXPECT_FALSE(view.enabled);
    EXPECT_EQ(connection->current_attempt(), 1);
    // A start runs the runtime stop once before it connects, so tests that count stops later must
    // take their baseline after it.
    EXPECT_EQ(runtime_stops, 1);
    EXPECT_EQ(state_resets, 1);
    EXPECT_EQ(logs.cleared, (std::vector<EventLog>{EventLog::gift, EventLog::like, EventLog::follow, EventLog::sub,
                                                   EventLog::share, EventLog::comment}));
    // One second later the same id and text would still be a duplicate if the start had not reset
    // the intake.
    EXPECT_FALSE(intake.is_duplicate_comment_event(comment, "u", "selam", clock.now() + 1));
    EXPECT_EQ(state.setting("tiktok_username"), "krv.user");
    // A second store reads the file, which proves that the name was written to disk and not only
    // kept in memory.
    StateStore reloaded(state_file(), clock);
    reloaded.load_state();
    EXPECT_EQ(reloaded.setting("tiktok_username"), "krv.user");
    // The runner creates the client on its own thread, so it may not exist yet when
    // start_connection returns.
    ASSERT_TRUE(eventually([&] { return factory.count() == 1; }));
    EXPECT_EQ(factory.client(0)->name, "krv.user");
}

TEST_F(ConnectionTest, RefusedStartsChangeNothingElse) {
    // Three refusals follow, each for its own reason: no internet, no name and a closing program.
    // The checks at the end cover them together, so a side effect of any one of them fails the
    // test.
    online = false;
    state.set_setting("tiktok_username", "old");
    connection->start_connection("newname");
    EXPECT_EQ(view.status, "DURUM: İNTERNET YOK");
    EXPECT_EQ(view.shown.back().button_text, "İNTERNET GEREKLİ");
    EXPECT_FALSE(view.enabled);
    EXPECT_EQ(notice_view.shown, std::vector<std::string>{"OFFLINE ÇALIŞMAZ — Aktif internet bağlantısı gereklidir."});

    online = true;
    // Normalises to an empty name.
    connection->start_connection(" @ ");
    EXPECT_EQ(notice_view.shown.back(), "Kullanıcı adı girin.");

    closing = true;
    connection->start_connection("newname");

    EXPECT_TRUE(logs.cleared.empty());
    EXPECT_EQ(runtime_stops, 0);
    EXPECT_EQ(state_resets, 0);
    // Still 0: a refused start uses up no attempt number.
    EXPECT_EQ(connection->current_attempt(), 0);
    EXPECT_EQ(state.setting("tiktok_username"), "old");
    EXPECT_EQ(factory.count(), 0u);
}

TEST_F(ConnectionTest, UnknownCapitalisedNameIsTriedInLowerCaseInThreePasses) {
    factory.outcome_for = [](const std::string&) { return Outcome::user_not_found; };
    const double t0 = clock.now();
    connection->start_connection("@KrvUser");

    // Pauses lie only between passes, so there is one fewer than CONNECT_PASSES. The runner must
    // be seen pausing before each advance, or the creation times checked below would shift.
    for (int pass = 1; pass < CONNECT_PASSES; ++pass) {
        ASSERT_TRUE(runner_pausing());
        scheduler.advance(PASS_PAUSE_S);
    }
    // The runner reports through the queue; draining before both tasks are in could miss the later
    // one.
    ASSERT_TRUE(eventually([&] { return ui.size() >= 2; }));
    drain();

    const auto created = factory.created();
    // Three passes over two candidates.
    ASSERT_EQ(created.size(), 6u);
    for (std::size_t i = 0; i < created.size(); ++i) {
        EXPECT_EQ(created[i].client->name, i % 2 == 0 ? "KrvUser" : "krvuser");
        // Integer division turns the index into the pass: clients 0 and 1 are created at 0 s, 2
        // and 3 at 2 s, 4 and 5 at 4 s. Within a pass the second name follows without a pause.
        EXPECT_DOUBLE_EQ(created[i].at - t0, 2.0 * static_cast<double>(i / 2));
    }
    EXPECT_EQ(view.status, "DURUM: BAŞARISIZ");
    EXPECT_TRUE(view.enabled);
    scheduler.advance(CONNECT_TIMEOUT_S);  // the time-out finds the failure already shown
    drain();
    // One notice in all: neither the single passes nor the later time-out add their own.
    EXPECT_EQ(notice_view.shown, std::vector<std::string>{"Canlı bulunamadı."});
}

TEST_F(ConnectionTest, OtherErrorsFailAtOnce) {
    factory.outcome_for = [](const std::string& name) {
        // A room that isn't live lets the runner go on to the next name, while any other error
        // ends the attempt. No time is advanced here, so a pause between passes would make the
        // wait below fail.
        return name == "Krv" ? Outcome::live_not_found : Outcome::other_error;
    };
    connection->start_connection("Krv");
    ASSERT_TRUE(eventually([&] { return ui.size() >= 2; }));
    drain();
    EXPECT_EQ(factory.count(), 2u);  // "Krv" not live, then "krv" fails otherwise
    EXPECT_EQ(view.status, "DURUM: BAŞARISIZ");
    EXPECT_EQ(view.shown.back().button_colour, "#1f7a1f");
    EXPECT_EQ(notice_view.shown, std::vector<std::string>{"Bağlantı hatası."});
    EXPECT_FALSE(connection->connected());
}

// A connection the live component turns away fails at once, with the component's own text.
TEST_F(ConnectionTest, AConnectionTurnedAwayFailsWithItsOwnText) {
    factory.outcome_for = [](const std::string&) { return Outcome::turned_away; };
    connection->start_connection("krv");
    ASSERT_TRUE(eventually([&] { return ui.size() >= 2; }));
    drain();
    // No second pass follows, unlike for a name that isn't found.
    EXPECT_EQ(factory.count(), 1u);
    EXPECT_EQ(view.status, "DURUM: BAŞARISIZ");
    EXPECT_EQ(notice_view.shown, std::vector<std::string>{"Bağlantı hatası: canlı yayın köprüsü bağlantıyı reddetti."});
}

TEST_F(ConnectionTest, LateConnectEventTurnsTheTimedOutDisplayToConnected) {
    // The handlers run off the test's thread, so the list is shared under this lock.
    std::mutex handled_lock;
    std::vector<std::pair<std::string, AttemptId>> handled;
    auto handled_count = [&] {
        std::lock_guard lock(handled_lock);
        return handled.size();
    };
    LiveHandlers handlers;
    handlers.on_comment = [&](const Value& e, AttemptId a) {
        std::lock_guard lock(handled_lock);
        // The connection hands over the attempt id with the event, and the handler itself asks
        // whether that attempt is current and listening, as a real handler has to.
        if (connection->is_current(a) && connection->listening()) handled.emplace_back(e.attr("comment").to_text(), a);
    };
    handlers.on_gift = handlers.on_follow = handlers.on_like = handlers.on_share = handlers.on_subscribe =
        handlers.on_sub_notify = [](const Value&, AttemptId) {};
    connection->set_handlers(handlers);
    connection->start_connection("krv");
    // The count is checked first because client(0) exists only after that. Waiting for in_connect
    // makes sure that the events below reach a client whose handlers are registered.
    ASSERT_TRUE(eventually([&] { return factory.count() == 1 && factory.client(0)->in_connect(); }));
    auto client = factory.client(0);
    EXPECT_EQ(client->kinds,
              (std::vector<EventKind>{EventKind::connect, EventKind::comment, EventKind::gift, EventKind::follow,
                                      EventKind::like, EventKind::share, EventKind::subscribe, EventKind::sub_notify}));

    // The time-out changes only the display: the client stays in its connect and the attempt stays
    // current, which is why the late connect event can still count.
    scheduler.advance(CONNECT_TIMEOUT_S);
    drain();
    EXPECT_EQ(view.status, "DURUM: BAŞARISIZ");
    EXPECT_EQ(notice_view.shown, std::vector<std::string>{"Bağlantı zaman aşımına uğradı."});

    scheduler.advance(5.0);
    client->deliver(EventKind::connect);
    // Counts only because the connect event came before it; until then the connection isn't
    // listening.
    client->deliver(EventKind::comment, obj({{"comment", txt("selam")}}));
    // The comment is handled before the queue is drained, so event handlers don't go through the
    // UI queue, while the change of display does.
    ASSERT_TRUE(eventually([&] { return ui.size() >= 1 && handled_count() == 1; }));
    drain();
    EXPECT_EQ(view.status, "DURUM: BAĞLANDI");
    EXPECT_EQ(view.shown.back().button_text, "BAĞLANTIYI DURDUR");
    EXPECT_EQ(view.shown.back().button_hover_colour, "#b94747");
    EXPECT_TRUE(connection->connected());
    // Still attempt 1: the time-out began no new one.
    EXPECT_EQ(handled.at(0).second, 1);

    client->end_room();  // the room ends by itself: the display stays connected
    ASSERT_TRUE(eventually([&] { return ui.size() >= 1; }));
    // Set by hand, so that the check after the drain proves the room's end enables the button
    // again.
    view.enabled = false;
    drain();
    EXPECT_TRUE(view.enabled);
    EXPECT_EQ(view.status, "DURUM: BAĞLANDI");
    EXPECT_TRUE(connection->connected());
}

TEST_F(ConnectionTest, PressWhileConnectedStopsWithoutAFailureNotice) {
    // The client raises both from its stop and from its connect afterwards; neither may keep the
    // stop from finishing or show up as a failure.
    factory.prepare = [](ScriptedClient& c) {
        c.throw_on_stop = true;
        c.throw_after_stop = true;
    };
    connection->start_connection("krv");
    ASSERT_TRUE(eventually([&] { return factory.count() == 1 && factory.client(0)->in_connect(); }));
    factory.client(0)->deliver(EventKind::connect);
    ASSERT_TRUE(eventually([&] { return ui.size() >= 1; }));
    drain();
    ASSERT_TRUE(connection->connected());

    connection->start_connection("krv");  // the same button now stops
    EXPECT_EQ(view.status, "DURUM: DURDURULDU");
    EXPECT_EQ(view.shown.back().button_text, "BAĞLAN");
    EXPECT_TRUE(factory.client(0)->stopped());
    // The client is let go even though its stop raised.
    EXPECT_FALSE(connection->has_client());
    EXPECT_TRUE(connection->manual_stop());
    connection.reset();  // waits for the runner, which raised after the stop
    // The queue outlives the connection, so tasks the runner left behind run with the connection
    // already gone. They must leave the display and the notices alone.
    drain();
    EXPECT_EQ(view.status, "DURUM: DURDURULDU");
    EXPECT_TRUE(notice_view.shown.empty());
}

// An import ends the room as the user's stop does: the display says stopped, and the next
// press connects again instead of stopping a connection that no longer runs.
TEST_F(ConnectionTest, AnImportEndsARunningConnectionAsAUserStop) {
    connection->start_connection("krv");
    ASSERT_TRUE(eventually([&] { return factory.count() == 1 && factory.client(0)->in_connect(); }));
    factory.client(0)->deliver(EventKind::connect);
    ASSERT_TRUE(eventually([&] { return ui.size() >= 1; }));
    drain();
    ASSERT_EQ(view.status, "DURUM: BAĞLANDI");
    // The start has already run the runtime stop once, so only the difference counts.
    const int stops_before = runtime_stops;

    connection->stop_for_import();
    EXPECT_EQ(view.status, "DURUM: DURDURULDU");
    EXPECT_EQ(view.shown.back().button_text, "BAĞLAN");
    EXPECT_TRUE(connection->manual_stop());
    // The stop takes a number of its own, from 1 to 2, so events still on their way from attempt 1
    // are no longer current.
    EXPECT_EQ(connection->current_attempt(), 2);
    EXPECT_EQ(runtime_stops, stops_before + 1);
    EXPECT_TRUE(factory.client(0)->stopped());

    connection->start_connection("imported");
    EXPECT_EQ(view.status, "DURUM: BAĞLANILIYOR...");
    ASSERT_TRUE(eventually([&] { return factory.count() == 2; }));
    EXPECT_EQ(factory.client(1)->name, "imported");
}

TEST_F(ConnectionTest, AnImportWithNoConnectionOnlyStopsTheRuntime) {
    connection->stop_for_import();
    EXPECT_EQ(runtime_stops, 1);
    // With nothing connected the display isn't touched, so an import doesn't claim that something
    // was stopped.
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(connection->current_attempt(), 0);
}

TEST_F(ConnectionTest, PressWhileConnectingStops) {
    connection->start_connection("krv");
    connection->start_connection("other");
    // The second press doesn't switch to "other": it stops the attempt under way. There is no wait
    // before it, so the stop has to work whether or not the runner has created its client yet.
    EXPECT_EQ(view.status, "DURUM: DURDURULDU");
    EXPECT_EQ(connection->current_attempt(), 2);
}

TEST_F(ConnectionTest, StopDuringThePauseBetweenPassesEndsTheRunnerQuietly) {
    factory.outcome_for = [](const std::string&) { return Outcome::live_not_found; };
    connection->start_connection("krv");
    ASSERT_TRUE(runner_pausing());
    connection->stop_connection();
    // Longer than the pauses that were left, so a runner that ignored the stop would have created
    // more clients.
    scheduler.advance(30.0);
    connection.reset();
    drain();
    EXPECT_EQ(factory.count(), 1u);
    EXPECT_EQ(view.status, "DURUM: DURDURULDU");
    EXPECT_TRUE(notice_view.shown.empty());
}

TEST_F(ConnectionTest, AnOlderAttemptsEventsAndReportsAreIgnored) {
    std::mutex acted_lock;
    std::vector<AttemptId> gifts_acted_on;
    auto acted = [&] {
        std::lock_guard lock(acted_lock);
        return gifts_acted_on;
    };
    LiveHandlers handlers;
    handlers.on_gift = [&](const Value&, AttemptId a) {
        std::lock_guard lock(acted_lock);
        if (connection->is_current(a) && connection->listening()) gifts_acted_on.push_back(a);
    };
    connection->set_handlers(handlers);
    // Only the first client ignores its stop, so it outlives its attempt and can still send events
    // and fail.
    factory.prepare = [](ScriptedClient& c) { c.ignore_stop = c.name == "first"; };

    connection->start_connection("first");
    ASSERT_TRUE(eventually([&] { return factory.count() == 1 && factory.client(0)->in_connect(); }));
    connection->stop_connection();
    connection->start_connection("second");
    ASSERT_TRUE(eventually([&] { return factory.count() == 2 && factory.client(1)->in_connect(); }));
    auto older = factory.client(0);
    auto newer = factory.client(1);

    // The connect event comes first: if it were accepted, the gift after it would count too and
    // the error would show a failure.
    older->deliver(EventKind::connect);
    older->deliver(EventKind::gift);
    older->fail_with_error();
    newer->deliver(EventKind::gift);  // not listening yet
    scheduler.advance(1.0);
    // Let the older runner finish its error path before looking.
    ASSERT_TRUE(eventually([&] { return diagnostics.str().find("connection lost") != std::string::npos; }));
    drain();
    // Still the newer attempt's display; the older client's connect and error have changed
    // nothing.
    EXPECT_EQ(view.status, "DURUM: BAĞLANILIYOR...");
    EXPECT_FALSE(connection->connected());
    EXPECT_TRUE(notice_view.shown.empty());

    newer->deliver(EventKind::connect);
    newer->deliver(EventKind::gift);
    ASSERT_TRUE(eventually([&] { return acted().size() == 1; }));
    drain();
    // The start of "first" is attempt 1, its stop 2 and the start of "second" 3. Only the gift
    // after the newer connect event is listed, not the one sent before it.
    EXPECT_EQ(acted(), std::vector<AttemptId>{3});
    EXPECT_EQ(view.status, "DURUM: BAĞLANDI");

    // Shows that the older runner, on its way out, didn't take the newer attempt's client with it.
    connection->stop_client();  // the newer attempt's client is the current one
    EXPECT_TRUE(newer->stopped());
}

TEST_F(ConnectionTest, OutsideStopEndsTheAttemptAndSuppressesReports) {
    factory.outcome_for = [](const std::string&) { return Outcome::user_not_found; };
    connection->start_connection("krv");
    ASSERT_TRUE(runner_pausing());
    // Unlike stop_connection this leaves the display alone, so the caller has to set it.
    connection->end_by_outside_stop();  // internet loss
    EXPECT_TRUE(connection->manual_stop());
    // The time-out comes due for an attempt that has ended and has to stay silent.
    scheduler.advance(CONNECT_TIMEOUT_S);
    drain();
    EXPECT_EQ(view.status, "DURUM: BAĞLANILIYOR...");  // internet loss sets its own display
    EXPECT_TRUE(notice_view.shown.empty());
    // The flag outlasts the stop and the time-out until it is cleared explicitly.
    connection->clear_manual_stop();
    EXPECT_FALSE(connection->manual_stop());
}

}  // namespace
}  // namespace krv::live
