#pragma once
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/ui_task_queue.h"
#include "net/http_client.h"
#include "net/profile_import.h"
#include "net/profile_transfer.h"
#include "sound/sound_library.h"
#include "state/state_store.h"
#include "ui/profile_transfer_window.h"

class QWidget;

namespace krv {

// The profile-sharing window in the running program: opens it, runs its export and import on
// their own threads, and applies an import on the UI thread. A result that comes back after
// its window was closed is dropped.
class ProfileTransferController {
public:
    struct Deps {
        StateStore& state;
        net::HttpClient& http;  // the shared client: its cookies carry the session
        net::ProfileApiSettings api;
        UiPoster& ui;
        const Clock& clock;
        const sound::SoundLibrary& sounds;
        const AppPaths& paths;
        const std::atomic<bool>& app_closing;  // abandons requests under way at program end
    };
    struct Hooks {
        std::function<QWidget*()> parent;
        std::function<void()> stop_all_runtime;
        std::function<void()> clear_deleted_action_ids;
        // Empties the dashboard's user-name entry, if it exists, and puts the name in it.
        std::function<void(const std::string&)> show_username;
        std::function<void()> rebuild_panels;
        // The yes/no question before an import; the window is its parent. Default: a dialog.
        std::function<bool(QWidget*)> confirm_import;
    };

    ProfileTransferController(Deps deps, Hooks hooks);
    ~ProfileTransferController();
    ProfileTransferController(const ProfileTransferController&) = delete;
    ProfileTransferController& operator=(const ProfileTransferController&) = delete;

    void open_profile_transfer_modal();
    ui::ProfileTransferWindow* window() const { return _window.data(); }

    void copy_code();
    void export_profile();
    void import_profile();
    // Requests still running (tests wait for them).
    std::size_t requests_running() const { return _workers.running(); }

private:
    void _export_done(std::uint64_t generation, const net::ExportOutcome& outcome);
    void _import_done(std::uint64_t generation, net::ImportOutcome outcome);
    // A closed window is deleted later; until then it counts as gone.
    bool _open() const { return _window && _window->isVisible(); }
    bool _current(std::uint64_t generation) const { return _open() && generation == _window_generation; }
    net::ProfileSoundSource _sound_source() const;

    Deps _p;
    Hooks _h;
    QPointer<ui::ProfileTransferWindow> _window;
    std::uint64_t _window_generation = 0;
    net::ProfileWorkerThreads _workers;  // joined before anything above goes
};

// The question asked before an import replaces the local set-up.
bool ask_profile_import_question(QWidget* parent);

}  // namespace krv
