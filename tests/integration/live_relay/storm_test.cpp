// Connect and stop, again and again, against the simulator: stopped while the relay is still
// opening (before its connect message), while the runner pauses between passes over a name
// that does not exist, and after the room has connected and sends events. No runner thread
// and no socket may outlive its attempt, and what the user sees last is the last attempt's.
// KRV_STORM_CYCLES sets the number of cycles (default 30) for a longer run by hand.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "core/clock.h"
#include "core/notices.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "core/ui_timers.h"
#include "live/connection.h"
#include "live/relay_client.h"
#include "live_sim_server.h"
#include "messages.h"
#include "state/state_store.h"
#include "support/locked_stream.h"
#include "support/notice_line.h"
#include "support/recording_logs.h"

namespace krv::live {
namespace {

using krv::livesim::TimedFrame;

std::size_t entries_in(const char* dir) {
    std::size_t n = 0;
    if (DIR* d = ::opendir(dir)) {
        while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}
// The directory's own descriptor, open while it is read, counts as one.
std::size_t open_fds() {
    return entries_in("/proc/self/fd") - 1;
}
std::size_t threads() {
    return entries_in("/proc/self/task");
}

class LastDisplay final : public ConnectionView {
public:
    void show_connection(const ConnectionDisplay& d) override {
        last = d;
        ++shown;
    }
    void set_connect_enabled(bool e) override { last.button_enabled = e; }
    std::string status_text() const override { return last.status_text; }
    ConnectionDisplay last = connection_display(ConnectionSituation::waiting);
    int shown = 0;
};

class ConnectStopStorm : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<TimedFrame> room = {{0.02, TimedFrame::Action::send, livesim::connect_message()}};
        for (int i = 0; i < 200; ++i) {
            const std::string id = std::to_string(1000 + i);
            room.push_back({0.05 + 0.02 * i, TimedFrame::Action::send,
                            R"({"type":"event","kind":"gift","event":{"id":)" + id +
                                R"(,"user":{"unique_id":"ayse"},"gift":{"id":"eba3a9bb","name":"Rose","type":2}}})"});
        }
        room.push_back({300.0, TimedFrame::Action::send, livesim::end_message()});
        sim.add_scenario_room("oda", room);
        // Opens, but confirms the room only much later: a stop lands in the handshake.
        sim.add_scenario_room("yavas", {{60.0, TimedFrame::Action::send, livesim::connect_message()}});
        sim.start();
        factory =
            std::make_unique<RelayClientFactory>(sim.base_url(), diagnostics, RelayOptions{.connect_timeout_s = 5.0});

        ConnectionHooks hooks;
        hooks.app_closing = [] { return false; };
        hooks.internet_online = [] { return true; };
        hooks.stop_all_runtime = [this] {
            connection->mark_not_listening();
            connection->stop_client();
        };
        hooks.reset_connection_state = [] {};
        notices.attach(&notice_view);
        connection = std::make_unique<LiveConnection>(*factory, scheduler, ui, state, notices, logs, intake,
                                                      std::move(hooks), diagnostics);
        connection->attach_view(&view);
        LiveHandlers handlers;
        handlers.on_gift = [this](const Value&, AttemptId attempt) {
            if (connection->is_current(attempt)) events.fetch_add(1);
        };
        connection->set_handlers(handlers);
    }
    void TearDown() override {
        connection.reset();
        sim.stop();
        std::filesystem::remove(state_file);
    }

    // The UI thread's part: runs posted tasks until `done` holds or the guard runs out.
    template <class Pred>
    bool ui_until(Pred done, double seconds = 15.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            ui.drain_pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void ui_for(double seconds) {
        ui_until([] { return false; }, seconds);
    }
    bool shows(ConnectionSituation s) const { return view.last.status_text == connection_display(s).status_text; }

    const std::filesystem::path state_file =
        std::filesystem::temp_directory_path() / ("krv-storm-" + std::to_string(::getpid()) + ".json");
    SystemClock clock;
    ThreadScheduler scheduler;
    krv::testing::LockedStream diagnostics;
    UiTaskQueue ui{diagnostics};
    SchedulerUiTimers timers{scheduler, ui};
    Notices notices{timers};
    krv::testing::RecordingNoticeLine notice_view;
    StateStore state{state_file, clock};
    krv::testing::RecordingLogs logs;
    EventIntake intake;
    std::ostringstream sim_log;
    livesim::LiveSimServer sim{sim_log};
    std::unique_ptr<RelayClientFactory> factory;
    LastDisplay view;
    std::atomic<long long> events{0};
    std::unique_ptr<LiveConnection> connection;
};

int storm_cycles() {
    const char* n = std::getenv("KRV_STORM_CYCLES");
    return n ? std::max(3, std::atoi(n)) : 30;
}

TEST_F(ConnectStopStorm, LeavesNoThreadNorSocketAndShowsTheLastAttempt) {
    const std::size_t threads_before = threads();
    const std::size_t fds_before = open_fds();
    std::mt19937 rng(2026);
    const int cycles = storm_cycles();
    int connected_cycles = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        switch (cycle % 3) {
            case 0:  // during the handshake: at once, or while the relay has not confirmed yet
                connection->start_connection("yavas");
                ASSERT_TRUE(shows(ConnectionSituation::connecting));
                std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 40));
                ui.drain_pass();
                ASSERT_TRUE(shows(ConnectionSituation::connecting));
                break;
            case 1:  // during the pause between passes: the name does not exist
                connection->start_connection("yok");
                std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 300));
                ui.drain_pass();
                ASSERT_TRUE(shows(ConnectionSituation::connecting));
                break;
            case 2:  // after connect, while gifts arrive
                connection->start_connection("oda");
                ASSERT_TRUE(ui_until([&] { return shows(ConnectionSituation::connected); }));
                std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 60));
                ++connected_cycles;
                break;
        }
        connection->stop_connection(true);
        ASSERT_TRUE(shows(ConnectionSituation::stopped));
        ui.drain_pass();  // whatever the stopped attempt still posted
        ASSERT_TRUE(shows(ConnectionSituation::stopped)) << view.last.status_text;
        ASSERT_FALSE(connection->connected());
    }

    // The last attempt: connected, then stopped; nothing of an older attempt shows after it,
    // not even once a pausing runner's 2 s would have run out.
    connection->start_connection("oda");
    ASSERT_TRUE(ui_until([&] { return shows(ConnectionSituation::connected); }));
    ASSERT_TRUE(ui_until([&] { return events.load() > 0; }));
    EXPECT_TRUE(connection->listening());
    connection->stop_connection(true);
    ui_for(2.5);
    EXPECT_EQ(view.last.status_text, connection_display(ConnectionSituation::stopped).status_text);
    EXPECT_EQ(view.last.button_text, connection_display(ConnectionSituation::stopped).button_text);
    EXPECT_TRUE(view.last.button_enabled);
    EXPECT_FALSE(connection->connected());
    EXPECT_FALSE(connection->listening());
    EXPECT_FALSE(connection->has_client());
    EXPECT_TRUE(notice_view.shown.empty()) << "no failure may be reported for a stopped attempt";
    EXPECT_GT(connected_cycles, 0);

    // Every runner ends by itself and every socket closes, on both ends.
    EXPECT_TRUE(ui_until([&] { return threads() == threads_before && open_fds() == fds_before; }, 10.0))
        << "threads " << threads() << " (before " << threads_before << "), descriptors " << open_fds() << " (before "
        << fds_before << ")\n"
        << diagnostics.str();
}

}  // namespace
}  // namespace krv::live
