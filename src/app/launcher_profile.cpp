/*
 * Supplies the profile transfer controller with the launcher's shared services and with callbacks
 * into its screens. The hooks look up the root window and the dashboard when they are called.
 */
#include <QLineEdit>

#include "app/app_identity.h"
#include "app/korvane_launcher.h"

// Profile sharing in the launcher: what the transfer window's controller gets from the rest.
namespace krv {

ProfileTransferController::Deps KorvaneLauncher::_profile_transfer_deps() {
    return {_state,
            _http,
            net::ProfileApiSettings{
                .service_url = _services.service_url, .product_url = _services.product_url, .app_version = APP_VERSION},
            _ui_tasks,
            _clock,
            _sound_library,
            _paths,
            _app_closing};
}

ProfileTransferController::Hooks KorvaneLauncher::_profile_transfer_hooks() {
    // confirm_import stays unset, so the controller falls back to its own yes/no dialog.
    ProfileTransferController::Hooks h;
    h.parent = [this] { return static_cast<QWidget*>(_root.get()); };
    h.stop_all_runtime = [this] { _connection.stop_for_import(); };
    h.clear_deleted_action_ids = [this] { _actions.deleted_action_ids().clear(); };
    h.show_username = [this](const std::string& name) {
        // The dashboard is replaced with each screen change, so it is fetched per call; without
        // one the name is not shown. An empty name leaves the entry cleared.
        ui::Dashboard* dashboard = _screens.dashboard();
        if (!dashboard) return;
        dashboard->u_entry->clear();
        if (!name.empty()) dashboard->u_entry->setText(QString::fromStdString(name));
    };
    h.rebuild_panels = [this] { _screens.build_panels(); };
    return h;
}

}  // namespace krv
