#pragma once
#include <QPointer>
#include <functional>
#include <memory>

#include "app/actions_panel_controller.h"
#include "app/general_panel_controller.h"
#include "app/mappings_panel_controller.h"
#include "core/notices.h"
#include "live/connection.h"
#include "net/account_signin.h"
#include "net/internet_monitor.h"
#include "speech/speech_worker.h"
#include "state/save_notices.h"
#include "state/state_store.h"
#include "triggers/action_tests.h"
#include "ui/connection_view.h"
#include "ui/dashboard.h"
#include "ui/event_log_view.h"
#include "ui/main_window.h"

class QVBoxLayout;

namespace krv {

// The main window's three screens (offline, sign-in, dashboard) and the moves between them,
// with what a change of the internet's reachability does to them and to the running room.
// Each screen replaces the window's content. UI thread only.
class ScreenNavigator final : public net::ConnectivityView {
public:
    struct Deps {
        ui::MainWindow& root;
        StateStore& state;
        Notices& notices;
        SaveNotices& save_notices;
        ui::QtEventLogs& logs;
        net::AccountSignin& signin;
        net::InternetMonitor& internet;
        live::LiveConnection& connection;
        speech::SpeechWorker& tts;
        ActionTests& action_tests;
        GeneralPanelController& general_panel;
        ActionsPanelController& actions_panel;
        MappingsPanelController& mappings_panel;
        // The program's runtime stop (sign-out and internet loss go through it).
        std::function<void()> stop_all_runtime;
    };

    explicit ScreenNavigator(Deps deps) : _p(std::move(deps)) {}

    void show_offline_screen() override;
    void show_login_screen();
    // Builds the dashboard screen (sidebar, header, the three panels) in the main window.
    void setup_dashboard();
    // The stored sign-in: the dashboard when it holds, else the sign-in screen.
    void check_auto_login();
    void logout();

    // Each rebuilds its panel of the dashboard; nothing while no dashboard shows.
    void build_general_panel();
    void build_actions_panel();
    void build_mappings_panel();
    void build_panels();

    ui::Dashboard* dashboard() const { return _dashboard.data(); }
    bool offline_screen_active() const { return _offline_screen_active; }

private:
    // Reactions to a change of reachability (UI thread).
    Screen current_screen() override;
    void stop_runtime_for_internet_loss() override;
    void offline_screen_not_found() override;
    void dashboard_offline() override;
    void run_stored_signin() override;
    void dashboard_online() override;

    // Destroys the current screen (and the notice line with it) and returns a fresh one.
    QWidget* _new_screen();
    QVBoxLayout* _new_online_screen();

    Deps _p;
    QPointer<ui::Dashboard> _dashboard;
    QPointer<QWidget> _offline_screen;
    QPointer<QWidget> _login_screen;
    bool _offline_screen_active = false;
    std::unique_ptr<ui::QtConnectionView> _connection_view;
};

}  // namespace krv
