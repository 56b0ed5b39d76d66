/*
 * Watches whether the internet is reachable and makes the screens follow. The monitor thread
 * probes at intervals and posts a finding when it is the first or differs from the last; a retry
 * thread probes once on request and always posts. Posted findings run _on_internet_state_changed
 * through the UI poster, which picks the reaction by the screen showing. The last finding lives in
 * atomics, while the mutex guards the thread objects and the wait that shutdown interrupts.
 */
#include "net/internet_monitor.h"

#include <chrono>
#include <string>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace krv::net {
namespace {

void name_this_thread(const char* name) {
#if defined(__linux__)
    // Linux keeps at most 15 characters of a thread's name.
    const std::string shortened = std::string(name).substr(0, 15);
    // Longer names are rejected by the call instead of being cut, hence the cut above:
    // "KRV-InternetMonitor" becomes "KRV-InternetMon".
    pthread_setname_np(pthread_self(), shortened.c_str());
#else
    (void)name;
#endif
}

template <typename Fn>
void ignoring_failures(Fn&& fn) {
    try {
        fn();
    } catch (...) {
        // a widget that is gone or failing must not stop the reaction
    }
}

}  // namespace

InternetMonitor::InternetMonitor(Probe probe, UiPoster& ui, ConnectivityView& view, InternetMonitorSettings settings)
    : _probe(std::move(probe)), _ui(ui), _view(view), _settings(settings) {}

InternetMonitor::~InternetMonitor() {
    shutdown();
}

// A probe that throws counts as offline. On the retry thread an escaping exception would end the
// program.
bool InternetMonitor::_safe_probe() {
    try {
        return _probe(_closing);
    } catch (...) {
        return false;
    }
}

void InternetMonitor::_post(bool online, bool manual) {
    if (_closing.load()) return;
    _ui.post_ui([this, online, manual] { _on_internet_state_changed(online, manual); });
}

bool InternetMonitor::probe_now() {
    const bool online = _safe_probe();
    _internet_online.store(online);
    _internet_state_known.store(true);
    return online;
}

void InternetMonitor::start_internet_monitor() {
    std::lock_guard lock(_mutex);
    if (_internet_monitor_started || _closing.load()) return;
    _internet_monitor_started = true;
    _monitor = std::thread([this] {
        name_this_thread(INTERNET_MONITOR_THREAD_NAME);
        _monitor_loop();
    });
}

void InternetMonitor::_monitor_loop() {
    using Steady = std::chrono::steady_clock;
    while (!_closing.load()) {
        try {
            const bool online = _safe_probe();
            if (_closing.load()) return;
            const bool previous = _internet_online.exchange(online);
            const bool was_known = _internet_state_known.exchange(true);
            // After probe_now has stored "online", a first pass that also finds "online" posts
            // nothing; without probe_now the first pass always posts.
            if (!was_known || previous != online) _post(online, false);
        } catch (...) {
            // one failing pass does not end the monitor
        }
        // Counted from the end of the probe: a probe of 3 s with an interval of 5 s starts the
        // next one 8 s after the last.
        const auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                               std::chrono::duration<double>(_settings.interval_s));
        std::unique_lock lock(_mutex);
        // The predicate ignores spurious wake-ups and returns true only on closing; a plain
        // time-out goes round the loop again.
        if (_wake.wait_until(lock, until, [this] { return _closing.load(); })) return;
    }
}

void InternetMonitor::retry_internet_now() {
    std::lock_guard lock(_mutex);
    if (_closing.load() || _retry_running.load()) return;
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // would terminate the program.
    if (_retry.joinable()) _retry.join();  // the previous retry has finished its probe
    _retry_running.store(true);
    _retry = std::thread([this] {
        name_this_thread(INTERNET_RETRY_THREAD_NAME);
        const bool online = _safe_probe();
        _internet_online.store(online);
        _internet_state_known.store(true);
        _retry_running.store(false);  // a retry asked for after this finding probes anew
        _post(online, true);
    });
}

void InternetMonitor::_on_internet_state_changed(bool online, bool /*manual: same reaction*/) {
    _internet_online.store(online);
    using Screen = ConnectivityView::Screen;
    // Stays none when current_screen throws. A loss then shows the offline screen, and a return
    // does nothing.
    Screen screen = Screen::none;
    ignoring_failures([&] { screen = _view.current_screen(); });
    if (!online) {
        // Stops the runtime on each loss, whichever screen shows, and before the screen is
        // changed.
        ignoring_failures([&] { _view.stop_runtime_for_internet_loss(); });
        if (screen == Screen::offline)
            ignoring_failures([&] { _view.offline_screen_not_found(); });
        else if (screen == Screen::dashboard)
            ignoring_failures([&] { _view.dashboard_offline(); });
        else
            ignoring_failures([&] { _view.show_offline_screen(); });
        return;
    }
    if (screen == Screen::offline)
        ignoring_failures([&] { _view.run_stored_signin(); });
    else if (screen == Screen::dashboard)
        ignoring_failures([&] { _view.dashboard_online(); });
}

void InternetMonitor::shutdown() {
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex so that the monitor cannot test the flag, miss the notification and
        // then sleep out its whole interval.
        _closing.store(true);
    }
    _wake.notify_all();
    std::thread monitor;
    std::thread retry;
    {
        std::lock_guard lock(_mutex);
        // The threads are moved out under the lock but joined outside it, because the monitor
        // needs the same mutex to leave its wait. A second call, such as the destructor's, finds
        // nothing to join.
        monitor = std::move(_monitor);
        retry = std::move(_retry);
    }
    if (monitor.joinable()) monitor.join();
    if (retry.joinable()) retry.join();
}

}  // namespace krv::net
