#include "app/korvane_launcher.h"
#include "ui/offline_screen.h"

// What a change of the internet's reachability does to the running program.
namespace krv {

net::ConnectivityView::Screen KorvaneLauncher::current_screen() {
    if (_offline_screen_active && _offline_screen) return Screen::offline;
    if (_dashboard) return Screen::dashboard;
    if (_login_screen) return Screen::signin;
    return Screen::none;
}

void KorvaneLauncher::stop_runtime_for_internet_loss() {
    _connection.end_by_outside_stop();
    stop_all_runtime();
    _action_test_runs.on_internet_lost();
}

void KorvaneLauncher::offline_screen_not_found() {
    if (auto* s = qobject_cast<ui::OfflineScreen*>(_offline_screen.data())) s->set_not_found();
}

void KorvaneLauncher::dashboard_offline() {
    if (!_dashboard) return;
    _dashboard->set_status(net::STATUS_NO_INTERNET, net::STATUS_NO_INTERNET_COLOUR);
    _dashboard->set_connect_button(net::CONNECT_NEEDS_INTERNET, net::CONNECT_NEEDS_INTERNET_COLOUR,
                                   net::CONNECT_NEEDS_INTERNET_COLOUR, false);
    set_persistent_notice(net::OFFLINE_PERSISTENT_NOTICE);
}

void KorvaneLauncher::run_stored_signin() {
    _offline_screen_active = false;
    check_auto_login();
}

void KorvaneLauncher::dashboard_online() {
    _connection.clear_manual_stop();
    // The loss stopped speech (and may have dropped a queued warm-up); with chat reading on,
    // the voice service is prepared again so the labels leave "Hazırlanıyor".
    _tts.start_tts_warmup();
    if (!_dashboard) return;
    _dashboard->set_status(net::STATUS_WAITING, "orange");
    _dashboard->set_connect_button(net::CONNECT_TEXT, net::CONNECT_COLOUR, net::CONNECT_HOVER_COLOUR, true);
    notify(net::INTERNET_BACK_NOTICE);
}

}  // namespace krv
