/*
 * Checks a connectivity monitor by handing it a made-up probe and a view that records what it is
 * told to do, then comparing the record with an expected sequence. Some tests call the
 * state-change handler directly. The threaded ones let the monitor probe on its own thread, with
 * reactions going into a UI queue that the test drains itself. The view is therefore reached from
 * the test's thread, while the probe is shared between threads and needs a lock or an atomic flag.
 */
#include "net/internet_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace krv::net {
namespace {

using Screen = ConnectivityView::Screen;

// Has no lock, so its methods must run on the test's thread: called directly, or as queued tasks
// during drain_pass.
class RecordingView final : public ConnectivityView {
public:
    Screen screen = Screen::dashboard;
    std::vector<std::string> calls;
    bool throw_on_stop = false;

    Screen current_screen() override { return screen; }
    void stop_runtime_for_internet_loss() override {
        calls.push_back("stop");
        // Thrown after the name is recorded, so a failing stop still appears in calls.
        if (throw_on_stop) throw std::runtime_error("widget gone");
    }
    void offline_screen_not_found() override { calls.push_back("offline_not_found"); }
    void dashboard_offline() override { calls.push_back("dashboard_offline"); }
    void show_offline_screen() override { calls.push_back("show_offline"); }
    void run_stored_signin() override { calls.push_back("stored_signin"); }
    void dashboard_online() override { calls.push_back("dashboard_online"); }
};

// A probe that answers from a script (repeating the last answer) and counts its calls.
class ScriptedProbe {
public:
    explicit ScriptedProbe(std::deque<bool> answers) : _answers(std::move(answers)) {}
    // Needs a script of at least one answer, since front() on an empty deque is undefined. The
    // cancel flag is ignored because the answer is immediate. The script {true, false} gives true
    // once and false from then on.
    bool operator()(const std::atomic<bool>&) {
        std::lock_guard lock(_mutex);
        ++_calls;
        const bool answer = _answers.front();
        if (_answers.size() > 1) _answers.pop_front();
        return answer;
    }
    int calls() {
        std::lock_guard lock(_mutex);
        return _calls;
    }

private:
    std::mutex _mutex;
    std::deque<bool> _answers;
    int _calls = 0;
};

// Drains the UI queue until `done` holds; gives up after a generous bound so a fault fails
// the test instead of hanging it.
template <typename Pred>
bool drain_until(UiTaskQueue& queue, Pred done) {
    // With at least 1 ms of sleep per round, the bound is about five seconds or more.
    for (int i = 0; i < 5000 && !done(); ++i) {
        queue.drain_pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs whatever was posted since the last check, so the result describes the state after this
    // pass.
    queue.drain_pass();
    return done();
}

TEST(InternetStateChange, ReactionByScreen) {
    const struct {
        Screen screen;
        bool online;
        std::vector<std::string> calls;
    } cases[] = {
        {Screen::offline, false, {"stop", "offline_not_found"}},
        {Screen::dashboard, false, {"stop", "dashboard_offline"}},
        {Screen::signin, false, {"stop", "show_offline"}},
        {Screen::none, false, {"stop", "show_offline"}},
        {Screen::offline, true, {"stored_signin"}},
        {Screen::dashboard, true, {"dashboard_online"}},
        {Screen::signin, true, {}},
    };
    std::ostringstream diag;
    UiTaskQueue ui(diag);
    for (const auto& c : cases) {
        // The reaction must be the same whether or not the finding was asked for by hand; a fresh
        // view and monitor keep one run's calls out of the next.
        for (bool manual : {false, true}) {
            RecordingView view;
            view.screen = c.screen;
            InternetMonitor monitor([](const std::atomic<bool>&) { return true; }, ui, view);
            monitor._on_internet_state_changed(c.online, manual);
            EXPECT_EQ(view.calls, c.calls) << static_cast<int>(c.screen) << " online=" << c.online;
            // The handler stores the state itself, even in the signin case, where going online
            // calls nothing on the view.
            EXPECT_EQ(monitor.internet_online(), c.online);
        }
    }
}

TEST(InternetStateChange, AFailingStepDoesNotStopTheRest) {
    std::ostringstream diag;
    UiTaskQueue ui(diag);
    RecordingView view;
    view.throw_on_stop = true;
    InternetMonitor monitor([](const std::atomic<bool>&) { return true; }, ui, view);
    // The exception must neither leave the handler nor keep dashboard_offline from being called.
    monitor._on_internet_state_changed(false, false);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"stop", "dashboard_offline"}));
}

TEST(InternetMonitorThread, PostsOnlyChangesAfterTheStartupProbe) {
    std::ostringstream diag;
    UiTaskQueue ui(diag);
    RecordingView view;
    ScriptedProbe probe({true, true, true, false, false, true});
    // The lambda refers to the probe because its mutex makes it uncopyable, and because the test
    // reads the same call count. The monitor is declared last, so it is destroyed before the
    // objects it refers to.
    InternetMonitor monitor([&](const std::atomic<bool>& c) { return probe(c); }, ui, view, {.interval_s = 0.001});

    // Uses up the first scripted answer and makes the state known without a view call.
    EXPECT_TRUE(monitor.probe_now());
    EXPECT_TRUE(monitor.internet_state_known());
    monitor.start_internet_monitor();
    monitor.start_internet_monitor();  // never twice
    // The last change comes with the sixth answer. Waiting for eight calls, not six, leaves time
    // for that finding to be posted, since a call is counted before its answer is acted on.
    ASSERT_TRUE(drain_until(ui, [&] { return probe.calls() >= 8; }));
    monitor.shutdown();
    ui.drain_pass();
    // true (start-up) -> true, true, false (posted), false, true (posted), true...
    EXPECT_EQ(view.calls, (std::vector<std::string>{"stop", "dashboard_offline", "dashboard_online"}));
    EXPECT_TRUE(monitor.internet_online());
}

TEST(InternetMonitorThread, FirstFindingIsPostedWhenNoneWasMade) {
    std::ostringstream diag;
    UiTaskQueue ui(diag);
    RecordingView view;
    view.screen = Screen::offline;
    InternetMonitor monitor([](const std::atomic<bool>&) { return false; }, ui, view, {.interval_s = 1000});
    monitor.start_internet_monitor();
    ASSERT_TRUE(drain_until(ui, [&] { return !view.calls.empty(); }));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"stop", "offline_not_found"}));
    monitor.shutdown();  // ends the long wait at once
}

TEST(InternetMonitorThread, RetryPostsEvenAnUnchangedFinding) {
    std::ostringstream diag;
    UiTaskQueue ui(diag);
    RecordingView view;
    view.screen = Screen::offline;
    ScriptedProbe probe({false});
    InternetMonitor monitor([&](const std::atomic<bool>& c) { return probe(c); }, ui, view);
    EXPECT_FALSE(monitor.probe_now());
    for (int round = 1; round <= 2; ++round) {
        monitor.retry_internet_now();
        // Each retry adds two calls, so the rounds wait for 2 and then 4; waiting here keeps the
        // second retry from overlapping the first.
        ASSERT_TRUE(drain_until(ui, [&] { return view.calls.size() == 2u * round; }));
    }
    EXPECT_EQ(view.calls, (std::vector<std::string>{"stop", "offline_not_found", "stop", "offline_not_found"}));
}

TEST(InternetMonitorThread, ShutdownAbandonsAProbeUnderWayAndPostsNothing) {
    std::ostringstream diag;
    UiTaskQueue ui(diag);
    RecordingView view;
    std::atomic<bool> probing{false};
    // Stands for a slow network: returns only when told to give up.
    InternetMonitor monitor(
        [&](const std::atomic<bool>& cancel) {
            // Tells the test that a probe is really under way, so that shutdown() interrupts it
            // and does not merely come before it.
            probing = true;
            while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        },
        ui, view);
    monitor.retry_internet_now();
    monitor.start_internet_monitor();
    while (!probing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Must raise the cancel flag, or the probe would never return. The probe then answers true,
    // and that late answer must not reach the queue.
    monitor.shutdown();
    monitor.retry_internet_now();  // after shutdown: nothing starts
    ui.drain_pass();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(ui.size(), 0u);
}

}  // namespace
}  // namespace krv::net
