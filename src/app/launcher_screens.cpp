/*
 * Builds the launcher's offline, sign-in and dashboard screens and switches between them. Each
 * switch goes through _new_screen(), which detaches the notices, the connection view and the event
 * logs from the old widgets before the root hands out a fresh screen. The dashboard and the
 * sign-in screen first pass an internet check that can put the offline screen in their place.
 * Start-up picks a screen by the stored sign-in, a successful login leads to the dashboard, and
 * logout leads back to sign-in.
 */
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/korvane_launcher.h"
#include "net/email_mask.h"
#include "ui/event_log_block.h"
#include "ui/layout_clear.h"
#include "ui/offline_screen.h"
#include "ui/signin_screen.h"
#include "ui/widget_helpers.h"

// The three screens of the main window and the moves between them.
namespace krv {

QWidget* KorvaneLauncher::_new_screen() {
    _notices.attach(nullptr);
    // The connection must let go of the view before reset() destroys it, or it would keep a
    // pointer to a deleted object.
    _connection.attach_view(nullptr);
    _connection_view.reset();
    for (auto log :
         {EventLog::comment, EventLog::gift, EventLog::like, EventLog::follow, EventLog::sub, EventLog::share}) {
        _logs.attach(log, nullptr);
    }
    _dashboard.clear();
    _offline_screen.clear();
    _login_screen.clear();
    return _root->new_screen();
}

// A null result means the offline screen has already been shown, so callers just return and build
// nothing.
QVBoxLayout* KorvaneLauncher::_new_online_screen() {
    // The sign-in screen and the dashboard need the internet; offline the offline screen shows.
    if (!_internet.internet_online()) {
        show_offline_screen();
        return nullptr;
    }
    _offline_screen_active = false;
    auto* layout = new QVBoxLayout(_new_screen());
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

void KorvaneLauncher::setup_dashboard() {
    QVBoxLayout* layout = _new_online_screen();
    if (!layout) return;
    QWidget* screen = layout->parentWidget();
    const std::string username = json_as_text(_state.setting("tiktok_username"));
    ui::DashboardCommands commands;
    commands.logout = [this] { logout(); };
    commands.start_connection = [this] {
        // The user name is read at the click, so edits made after the dashboard was built count.
        if (_dashboard) _connection.start_connection(_dashboard->u_entry->text().toStdString());
    };
    _dashboard = new ui::Dashboard(screen, username, net::mask_email(_signin.user_email()), std::move(commands));
    layout->addWidget(_dashboard);
    // Notices are attached before the saving state is shown, because _new_screen() left them
    // without a notice line.
    _notices.attach(_dashboard.data());
    _save_notices.show_on_new_notice_line(_state.saving_suspended());
    _connection_view = std::make_unique<ui::QtConnectionView>(_dashboard->status_lbl, _dashboard->conn_btn);
    _connection.attach_view(_connection_view.get());
    build_general_panel();
    build_actions_panel();
    build_mappings_panel();
}

void KorvaneLauncher::build_mappings_panel() {
    if (!_dashboard) return;
    _mappings_ui.build(_dashboard->mappings_frame);
}

void KorvaneLauncher::build_general_panel() {
    if (!_dashboard) return;
    QWidget* panel = _dashboard->general_frame;
    // The frame's layout must be a QVBoxLayout that ends in a stretch. Inserting at count() - 1
    // keeps that stretch last: with only the stretch left, the title goes to index 0 and the
    // stretch moves to 1.
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    // Everything but the trailing stretch is the previous build.
    ui::clear_layout(layout, 1);
    auto* title = ui::make_label(panel, "GENEL", 16, true);
    title->setContentsMargins(0, 14, 0, 6);
    title->setAlignment(Qt::AlignHCenter);
    layout->insertWidget(layout->count() - 1, title);
    _chat_reading_ui.build(panel, layout);
    // The comment log closes the general panel.
    auto* comments = new ui::EventLogBlock("ANLIK CHAT YORUM TAKİBİ", 140, panel);
    layout->insertWidget(layout->count() - 1, comments);
    _logs.attach(EventLog::comment, comments);
}

void KorvaneLauncher::build_actions_panel() {
    if (_dashboard) _actions_ui.build(_dashboard->actions_frame);
}

void KorvaneLauncher::open_action_modal(const Json& action) {
    _action_editor.open_action_modal(action, _root.get());
}

void KorvaneLauncher::show_offline_screen() {
    _offline_screen_active = true;
    QWidget* screen = _new_screen();
    auto* layout = new QVBoxLayout(screen);
    auto* offline = new ui::OfflineScreen(screen, [this] {
        // The callback goes through the tracked pointer and not the local one, so it does nothing
        // to a screen that has been replaced.
        if (auto* s = qobject_cast<ui::OfflineScreen*>(_offline_screen.data())) s->set_checking();
        _internet.retry_internet_now();
    });
    layout->addWidget(offline);
    _offline_screen = offline;
}

void KorvaneLauncher::show_login_screen() {
    QVBoxLayout* layout = _new_online_screen();
    if (!layout) return;
    QWidget* screen = layout->parentWidget();
    auto* login = new ui::SigninScreen(
        screen,
        [this](const std::string& email, const std::string& password, bool remember) {
            return _signin.php_login(email, password, remember);
        },
        [this] { setup_dashboard(); });
    layout->addWidget(login);
    _login_screen = login;
}

void KorvaneLauncher::check_auto_login() {
    if (_signin.check_auto_login()) {
        setup_dashboard();
    } else {
        show_login_screen();
    }
}

// An exception while stopping the runtime is swallowed, so the sign-out and the move to the
// sign-in screen still happen.
void KorvaneLauncher::logout() {
    try {
        stop_all_runtime();
    } catch (...) {
    }
    _signin.logout();
    show_login_screen();
}

}  // namespace krv
