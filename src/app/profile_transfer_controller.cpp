/*
 * Runs the profile-sharing window: copying a code, exporting the local set-up and importing
 * another one. Export and import start on the UI thread, do their requests on a worker thread and
 * post the outcome back, so widgets are touched only on the UI thread. Each request carries the
 * window generation it started under, and its outcome is used only if that same window is still
 * open. An import first asks for consent, then applies the profile to the state and refreshes the
 * screens through the hooks.
 */
#include "app/profile_transfer_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "sound/sound_names.h"
#include "ui/popup.h"

namespace krv {

bool ask_profile_import_question(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("Ayarları Değiştir"),
                    QString::fromUtf8("Mevcut aksiyonlarınız ve eşleştirmeleriniz kod sahibinin ayarlarıyla "
                                      "değiştirilecek. Devam edilsin mi?"),
                    QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton("Evet", QMessageBox::YesRole);
    box.addButton(QString::fromUtf8("Hayır"), QMessageBox::NoRole);
    box.exec();
    // Only a click on "Evet" counts as consent; leaving the dialog any other way returns false.
    return box.clickedButton() == yes;
}

ProfileTransferController::ProfileTransferController(Deps deps, Hooks hooks)
    : _p(std::move(deps)), _h(std::move(hooks)) {
    // Filled in here so that import_profile() can call the hook without checking it.
    if (!_h.confirm_import) _h.confirm_import = ask_profile_import_question;
}

ProfileTransferController::~ProfileTransferController() {
    // The workers use this and _p, so the destructor waits for them before anything else goes. The
    // window may already be gone, which the QPointer shows as null.
    _workers.join_all();
    if (_window) delete _window.data();
}

void ProfileTransferController::open_profile_transfer_modal() {
    // An open window is brought forward instead of making a second one, so a running request keeps
    // its generation.
    if (_open()) {
        _window->raise();
        _window->activateWindow();
        return;
    }
    // Makes outcomes of earlier windows stale. A request started under generation 1 is dropped if
    // the window was closed and opened again, since the current generation is then 2.
    ++_window_generation;
    _window = new ui::ProfileTransferWindow(_h.parent ? _h.parent() : nullptr,
                                            {.copy = [this] { copy_code(); },
                                             .export_profile = [this] { export_profile(); },
                                             .import_profile = [this] { import_profile(); }});
    _window->show();
    ui::center_window(_window);
}

void ProfileTransferController::copy_code() {
    if (!_window) return;
    const QString code = _window->code_field->text().trimmed();
    // With nothing in the field, the clipboard keeps what it had.
    if (code.isEmpty()) return;
    QApplication::clipboard()->setText(code);
    _window->set_status(net::PROFILE_COPIED, net::PROFILE_COLOUR_SUCCESS);
}

// The source refers to the shared sound library and does not copy it, so the library must outlive
// the export that uses it.
net::ProfileSoundSource ProfileTransferController::_sound_source() const {
    const sound::SoundLibrary& library = _p.sounds;
    return {[&library](const std::string& name) { return library.resolve_sound_path(name); },
            {_p.paths.resource_dir / sound::SOUND_PACK_FOLDER, _p.paths.resource_dir / sound::SOUND_EFFECTS_FOLDER}};
}

void ProfileTransferController::export_profile() {
    if (!_window) return;
    // Stays disabled until _export_done(), so one window cannot start two exports at once.
    _window->export_btn->setEnabled(false);
    _window->set_status(net::PROFILE_EXPORTING, net::PROFILE_COLOUR_WORKING);
    // The background thread reads only this copy and the sound files.
    net::ProfileSnapshot snapshot = _p.state.read([](const StateStore::Collections& c) {
        return net::ProfileSnapshot{c.actions, c.mappings, c.settings};
    });
    const std::uint64_t generation = _window_generation;
    _workers.start([this, generation, snapshot = std::move(snapshot), sounds = _sound_source()] {
        auto outcome = net::run_profile_export(_p.http, _p.api, snapshot, sounds, _p.clock, &_p.app_closing);
        // The outcome is moved into a task for the UI thread, because the window must not be
        // touched from here.
        _p.ui.post_ui([this, generation, outcome = std::move(outcome)] { _export_done(generation, outcome); });
    });
}

void ProfileTransferController::_export_done(std::uint64_t generation, const net::ExportOutcome& outcome) {
    if (!_current(generation)) return;
    _window->export_btn->setEnabled(true);
    if (!outcome.error.empty()) {
        _window->set_status(outcome.error, net::PROFILE_COLOUR_FAILURE);
        return;
    }
    // The code is shown even if some sounds were left out; the status line takes the omitted count
    // into account.
    _window->code_field->setText(QString::fromStdString(outcome.code));
    const auto status = net::export_done_status(outcome.omitted_count);
    _window->set_status(status.text, status.colour);
}

void ProfileTransferController::import_profile() {
    if (!_window) return;
    // The input is normalised before the check, and the normalised code is also the one that is
    // sent.
    const std::string code = net::normalize_transfer_code_input(_window->code_entry->text().toStdString());
    if (!net::is_transfer_code(code)) {
        _window->set_status(net::PROFILE_BAD_CODE, net::PROFILE_COLOUR_FAILURE);
        return;
    }
    // The question runs its own event loop, so the window can be deleted meanwhile; this pointer
    // then turns null and the import stops.
    QPointer<ui::ProfileTransferWindow> asked_over = _window;
    // The window may close during the question.
    if (!_h.confirm_import(_window) || !asked_over || !_open()) return;
    _window->import_btn->setEnabled(false);
    _window->set_status(net::PROFILE_IMPORTING, net::PROFILE_COLOUR_WORKING);
    const std::uint64_t generation = _window_generation;
    _workers.start([this, generation, code] {
        auto outcome = net::run_profile_import(_p.http, _p.api, code, _p.clock, &_p.app_closing);
        _p.ui.post_ui([this, generation, outcome = std::move(outcome)]() mutable {
            _import_done(generation, std::move(outcome));
        });
    });
}

void ProfileTransferController::_import_done(std::uint64_t generation, net::ImportOutcome outcome) {
    if (!_current(generation)) return;  // closed meanwhile: the profile is dropped
    // A failed import returns before the state is touched, and the button is enabled again for
    // another try.
    if (!outcome.profile) {
        _window->import_btn->setEnabled(true);
        _window->set_status(outcome.error, net::PROFILE_COLOUR_FAILURE);
        return;
    }
    // The ports give the import the state, the stop and clear hooks and the sound folder. This
    // runs on the UI thread, the only place where an import changes local data.
    net::ProfileImportPorts ports{_p.state, _h.stop_all_runtime, _h.clear_deleted_action_ids,
                                  net::ProfileSoundFolders{_p.sounds.get_sound_dir(), [this](const std::string& n) {
                                                               return _p.sounds.resolve_sound_path(n);
                                                           }}};
    const net::AppliedImport applied = net::apply_profile_import(std::move(*outcome.profile), ports);
    // The screens are refreshed only after the profile is applied, so the rebuilt panels read the
    // new state.
    if (_h.show_username) _h.show_username(applied.tiktok_username);
    if (_h.rebuild_panels) _h.rebuild_panels();
    // The hooks run code outside this class, so the window is checked once more before it is used.
    if (!_window) return;
    _window->import_btn->setEnabled(true);
    _window->set_status(applied.status.text, applied.status.colour);
}

}  // namespace krv
