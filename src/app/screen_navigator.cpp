/*
 * Switches the main window between its offline, sign-in and dashboard screens and reacts when the
 * internet goes or comes back. Building a screen first detaches every service from the old
 * widgets; the dashboard then attaches the notices and the connection view again and has the
 * panels built. The internet's state decides whether an online screen may be built at all. On a
 * loss the runtime is stopped and the screen shows it; on return either the stored sign-in runs or
 * the dashboard is made usable again.
 */
#include "app/screen_navigator.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "net/email_mask.h"
#include "state/setting_keys.h"
#include "ui/offline_screen.h"
#include "ui/signin_screen.h"

namespace krv {

QWidget* ScreenNavigator::_new_screen() {
    _p.notices.attach(nullptr);
    // Detached before the reset below, as the connection would otherwise point to a destroyed
    // view.
    _p.connection.attach_view(nullptr);
    _connection_view.reset();
    for (auto log :
         {EventLog::comment, EventLog::gift, EventLog::like, EventLog::follow, EventLog::sub, EventLog::share}) {
        _p.logs.attach(log, nullptr);
    }
    // Clearing all three pointers means that at most the screen built next is set, which
    // current_screen() relies on.
    _dashboard.clear();
    _offline_screen.clear();
    _login_screen.clear();
    return _p.root.new_screen();
}

// Returns null after showing the offline screen itself, so callers stop there without an error of
// their own.
QVBoxLayout* ScreenNavigator::_new_online_screen() {
    // The sign-in screen and the dashboard need the internet; offline the offline screen shows.
    if (!_p.internet.internet_online()) {
        show_offline_screen();
        return nullptr;
    }
    _offline_screen_active = false;
    auto* layout = new QVBoxLayout(_new_screen());
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

void ScreenNavigator::setup_dashboard() {
    QVBoxLayout* layout = _new_online_screen();
    if (!layout) return;
    QWidget* screen = layout->parentWidget();
    const std::string username = json_as_text(_p.state.setting(setting_key::TIKTOK_USERNAME));
    ui::DashboardCommands commands;
    commands.logout = [this] { logout(); };
    commands.start_connection = [this] {
        // Reads the entry at the click, and does nothing if the dashboard has gone.
        if (_dashboard) _p.connection.start_connection(_dashboard->u_entry->text().toStdString());
    };
    _dashboard = new ui::Dashboard(screen, username, net::mask_email(_p.signin.user_email()), std::move(commands));
    layout->addWidget(_dashboard);
    _p.notices.attach(_dashboard.data());
    _p.save_notices.show_on_new_notice_line(_p.state.saving_suspended());
    _connection_view = std::make_unique<ui::QtConnectionView>(_dashboard->status_lbl, _dashboard->conn_btn);
    // The view wraps this dashboard's label and button, so it is made anew for every dashboard.
    _p.connection.attach_view(_connection_view.get());
    build_panels();
}

// Can be called without a dashboard: each of the three builders checks for it and then does
// nothing.
void ScreenNavigator::build_panels() {
    build_general_panel();
    build_actions_panel();
    build_mappings_panel();
}

void ScreenNavigator::build_general_panel() {
    if (_dashboard) _p.general_panel.build(_dashboard->general_frame);
}

void ScreenNavigator::build_actions_panel() {
    if (_dashboard) _p.actions_panel.build(_dashboard->actions_frame);
}

void ScreenNavigator::build_mappings_panel() {
    if (_dashboard) _p.mappings_panel.build(_dashboard->mappings_frame);
}

void ScreenNavigator::show_offline_screen() {
    // Set here and cleared in _new_online_screen(), so the flag follows the kind of screen being
    // built.
    _offline_screen_active = true;
    QWidget* screen = _new_screen();
    auto* layout = new QVBoxLayout(screen);
    auto* offline = new ui::OfflineScreen(screen, [this] {
        if (auto* s = qobject_cast<ui::OfflineScreen*>(_offline_screen.data())) s->set_checking();
        _p.internet.retry_internet_now();
    });
    layout->addWidget(offline);
    _offline_screen = offline;
}

void ScreenNavigator::show_login_screen() {
    QVBoxLayout* layout = _new_online_screen();
    if (!layout) return;
    QWidget* screen = layout->parentWidget();
    auto* login = new ui::SigninScreen(
        screen,
        [this](const std::string& email, const std::string& password, bool remember) {
            return _p.signin.php_login(email, password, remember);
        },
        [this] { setup_dashboard(); });
    layout->addWidget(login);
    _login_screen = login;
}

// Either way the screen comes from _new_online_screen(), so without internet the offline screen
// appears whatever the sign-in returned.
void ScreenNavigator::check_auto_login() {
    if (_p.signin.check_auto_login()) {
        setup_dashboard();
    } else {
        show_login_screen();
    }
}

void ScreenNavigator::logout() {
    // A failure to stop must not keep the user signed in, so it is ignored here.
    try {
        _p.stop_all_runtime();
    } catch (...) {
    }
    _p.signin.logout();
    show_login_screen();
}

// What a change of the internet's reachability does to the running program.

net::ConnectivityView::Screen ScreenNavigator::current_screen() {
    // Needs both the flag and the widget. After run_stored_signin() clears the flag the old
    // offline widget may still exist, yet the answer is Screen::none until another screen is
    // built.
    if (_offline_screen_active && _offline_screen) return Screen::offline;
    if (_dashboard) return Screen::dashboard;
    if (_login_screen) return Screen::signin;
    return Screen::none;
}

void ScreenNavigator::stop_runtime_for_internet_loss() {
    // The connection is ended before the general stop, and the action tests hear of the loss last.
    // Unlike in logout(), an exception here reaches the caller.
    _p.connection.end_by_outside_stop();
    _p.stop_all_runtime();
    _p.action_tests.on_internet_lost();
}

void ScreenNavigator::offline_screen_not_found() {
    if (auto* s = qobject_cast<ui::OfflineScreen*>(_offline_screen.data())) s->set_not_found();
}

// Keeps the dashboard on show but disables its connect button, the last argument being false.
// dashboard_online() enables it again.
void ScreenNavigator::dashboard_offline() {
    if (!_dashboard) return;
    _dashboard->set_status(net::STATUS_NO_INTERNET, net::STATUS_NO_INTERNET_COLOUR);
    _dashboard->set_connect_button(net::CONNECT_NEEDS_INTERNET, net::CONNECT_NEEDS_INTERNET_COLOUR,
                                   net::CONNECT_NEEDS_INTERNET_COLOUR, false);
    _p.notices.set_persistent_notice(net::OFFLINE_PERSISTENT_NOTICE);
}

void ScreenNavigator::run_stored_signin() {
    // Cleared before the sign-in check, so the program no longer counts as offline while that
    // runs. If the internet is gone again, show_offline_screen() sets the flag back.
    _offline_screen_active = false;
    check_auto_login();
}

void ScreenNavigator::dashboard_online() {
    // This and the speech warm-up come before the dashboard check, so they happen on any screen.
    _p.connection.clear_manual_stop();
    // The loss stopped speech (and may have dropped a queued warm-up); with chat reading on,
    // the voice service is prepared again so the labels leave "Hazırlanıyor".
    _p.tts.start_tts_warmup();
    if (!_dashboard) return;
    _dashboard->set_status(net::STATUS_WAITING, "orange");
    _dashboard->set_connect_button(net::CONNECT_TEXT, net::CONNECT_COLOUR, net::CONNECT_HOVER_COLOUR, true);
    _p.notices.notify(net::INTERNET_BACK_NOTICE);
}

}  // namespace krv
