#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/ui_task_queue.h"
#include "platform/child_process.h"
#include "speech/edge_engine.h"
#include "speech/speech_worker.h"
#include "speech/voxora_loader.h"
#include "state/state_store.h"

namespace krv::speech {

inline constexpr const char* UPDATE_TOOL_NAME = "krv-voxora-update";
inline constexpr double UPDATE_TIME_LIMIT_S = 180.0;
// Silent retries after a failed job wait 5 s, doubling up to 5 min.
inline constexpr double UPDATE_RETRY_FIRST_S = 5.0;
inline constexpr double UPDATE_RETRY_MAX_S = 300.0;

inline constexpr const char* UPDATE_OFFLINE_NOTICE = "Edge TTS güncellemesi için internet bağlantısı gerekli.";
inline constexpr const char* UPDATE_CHECKING_TEXT = "Edge Türkçe ses hazırlanıyor • güncelleme kontrol ediliyor...";
inline constexpr const char* UPDATE_TIMEOUT_ERROR = "Edge TTS güncellemesi zaman aşımına uğradı.";
inline constexpr const char* UPDATE_FAILED_ERROR = "Edge TTS güncellenemedi.";

// Where the update comes from and goes to.
struct ComponentUpdateSettings {
    std::filesystem::path tool;         // the update tool's program file
    std::filesystem::path install_dir;  // the app-data component folder
    std::string service_url;            // the maker's service
    std::string public_key;             // the publisher's Ed25519 key (Base64)
    std::string ca_bundle;              // extra trusted authority for a self-hosted service
    double time_limit_s = UPDATE_TIME_LIMIT_S;
};

// What the update shows. UI thread only.
class ComponentUpdateView {
public:
    virtual ~ComponentUpdateView() = default;
    virtual void notify(const std::string& text) = 0;
    // The engine status label, when it exists, shows the check starting.
    virtual void show_update_checking() = 0;
    virtual void update_tts_engine_status() = 0;
};

// What one job ended with.
struct UpdateJobResult {
    bool ok = false;
    std::string error;
};

// The voice component's update: runs the update tool as a child process in the background,
// then reloads the component in the running program, so that chat reading becomes ready
// without a restart. Start and completion run on the UI thread; the job on its own thread.
class ComponentUpdater {
public:
    using ChildRunner = std::function<platform::ChildProcessResult(const platform::ChildProcessRequest&)>;

    struct Deps {
        VoxoraComponent& voxora;
        EdgeSpeechEngine& engine;
        SpeechWorker& worker;
        StateStore& state;
        UiPoster& ui;
        const Clock& clock;
        const std::atomic<bool>& internet_online;
        const std::atomic<bool>& app_closing;
        ComponentUpdateView& view;
        ChildRunner run_child = platform::run_child_process;
    };

    ComponentUpdater(Deps deps, ComponentUpdateSettings settings);
    // Waits for the job's thread, which a closing program ends at once.
    ~ComponentUpdater();
    ComponentUpdater(const ComponentUpdater&) = delete;
    ComponentUpdater& operator=(const ComponentUpdater&) = delete;

    // UI thread. Silent callers (start-up, the status refresh) show nothing and, after a
    // failed job, wait out the retry back-off; the voice test is not silent and never waits.
    void start_voxora_auto_update(bool silent = false);

    // Measures the loaded component's version and hands it to the engine. Any thread.
    void measure_component_version();

    bool update_in_progress() const { return _edge_update_in_progress.load(); }
    // UI thread.
    const std::string& update_error() const { return _edge_update_error; }
    // Seconds a silent start still waits after the last failure (0 when it would start).
    double silent_retry_wait() const;
    // Waits (at most timeout_s) for the job's thread to end; the completion is still posted.
    bool wait_job(double timeout_s);

private:
    UpdateJobResult _run_job();
    void _complete(bool silent, const UpdateJobResult& result);

    Deps _p;
    ComponentUpdateSettings _settings;
    std::atomic<bool> _edge_update_in_progress{false};
    std::string _edge_update_error;
    int _failed_jobs = 0;
    double _silent_retry_at = 0.0;
    std::mutex _thread_mutex;
    std::thread _job;
    std::atomic<bool> _job_running{false};
};

// The job's error text for a tool that ended with a non-zero exit code: its last output
// line cut to 220 characters, or "krv-voxora-update çıkış kodu: N" when it wrote nothing.
std::string update_exit_error(const std::string& output, int exit_code);

}  // namespace krv::speech
