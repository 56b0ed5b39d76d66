#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/ui_task_queue.h"

namespace krv::net {

inline constexpr double INTERNET_CHECK_INTERVAL = 5.0;
inline constexpr const char* INTERNET_MONITOR_THREAD_NAME = "KRV-InternetMonitor";
inline constexpr const char* INTERNET_RETRY_THREAD_NAME = "KRV-InternetRetry";

// Texts of the dashboard's reactions to a change of reachability.
inline constexpr const char* STATUS_NO_INTERNET = "DURUM: İNTERNET YOK";
inline constexpr const char* STATUS_NO_INTERNET_COLOUR = "#ff5c5c";
inline constexpr const char* CONNECT_NEEDS_INTERNET = "İNTERNET GEREKLİ";
inline constexpr const char* CONNECT_NEEDS_INTERNET_COLOUR = "#7a2d2d";
inline constexpr const char* OFFLINE_PERSISTENT_NOTICE = "OFFLINE ÇALIŞMAZ — Aktif internet bağlantısı gereklidir.";
inline constexpr const char* STATUS_WAITING = "DURUM: BEKLENİYOR";
inline constexpr const char* CONNECT_TEXT = "BAĞLAN";
inline constexpr const char* CONNECT_COLOUR = "#1f7a1f";
inline constexpr const char* CONNECT_HOVER_COLOUR = "#249324";
inline constexpr const char* INTERNET_BACK_NOTICE = "İnternet bağlantısı geri geldi.";

// What a change of reachability does to the rest of the program; called on the UI thread.
// The composition root implements it over the screens, the live connection and the queues.
class ConnectivityView {
public:
    enum class Screen { none, offline, signin, dashboard };
    virtual ~ConnectivityView() = default;
    virtual Screen current_screen() = 0;
    // Lost: manual stop set, connection attempt advanced, runtime stopped, action queue
    // emptied, action test cleared.
    virtual void stop_runtime_for_internet_loss() = 0;
    // Lost while the offline screen shows: retry button back to "TEKRAR DENE", enabled;
    // status line "İnternet bulunamadı." in red.
    virtual void offline_screen_not_found() = 0;
    // Lost on the dashboard: STATUS_NO_INTERNET, CONNECT_NEEDS_INTERNET disabled, notice.
    virtual void dashboard_offline() = 0;
    virtual void show_offline_screen() = 0;
    // Back while the offline screen shows: mark it inactive, then the stored sign-in.
    virtual void run_stored_signin() = 0;
    // Back on the dashboard: manual stop cleared, STATUS_WAITING, CONNECT_TEXT enabled,
    // speech warm-up when chat reading is on, INTERNET_BACK_NOTICE.
    virtual void dashboard_online() = 0;
};

struct InternetMonitorSettings {
    double interval_s = INTERNET_CHECK_INTERVAL;  // from the end of one probe to the next
};

// Keeps the internet's reachability: one probe at start-up, a monitor thread afterwards,
// a retry thread on request. Findings reach the view through the UI task queue.
// Destroy (or shutdown()) before the view and the UI queue's remaining tasks.
class InternetMonitor {
public:
    // probe: blocks for one probe; should give up soon after `cancel` becomes true.
    using Probe = std::function<bool(const std::atomic<bool>& cancel)>;

    InternetMonitor(Probe probe, UiPoster& ui, ConnectivityView& view, InternetMonitorSettings settings = {});
    ~InternetMonitor();
    InternetMonitor(const InternetMonitor&) = delete;
    InternetMonitor& operator=(const InternetMonitor&) = delete;

    // Start-up: probes once on the calling thread, stores the finding and marks it known.
    bool probe_now();
    // Starts the monitor thread once; later calls do nothing.
    void start_internet_monitor();
    // Probes once on a retry thread and posts the finding even when unchanged. While a
    // retry is still probing, another request is ignored: its finding is on its way.
    void retry_internet_now();
    // UI thread, through the UI task queue.
    void _on_internet_state_changed(bool online, bool manual);
    // Program end: no more findings, probes abandoned, threads joined.
    void shutdown();

    bool internet_online() const { return _internet_online.load(); }
    bool internet_state_known() const { return _internet_state_known.load(); }
    // For parts that must read the last finding from their own threads.
    const std::atomic<bool>& internet_online_flag() const { return _internet_online; }

private:
    bool _safe_probe();
    void _post(bool online, bool manual);
    void _monitor_loop();

    Probe _probe;
    UiPoster& _ui;
    ConnectivityView& _view;
    InternetMonitorSettings _settings;

    std::atomic<bool> _internet_online{false};
    std::atomic<bool> _internet_state_known{false};
    std::atomic<bool> _closing{false};
    std::atomic<bool> _retry_running{false};

    std::mutex _mutex;  // threads and the closing wait
    std::condition_variable _wake;
    bool _internet_monitor_started = false;
    std::thread _monitor;
    std::thread _retry;
};

}  // namespace krv::net
