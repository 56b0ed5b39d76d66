/*
 * Opens the key-combination picker. The combinations are built once in the constructor, and each
 * open() gives a copy to a new BatchPickerSession that filters on key release. As make_row is
 * empty, rows are plain text buttons. The caller chooses whether the window is centred.
 */
#include "app/key_picker_controller.h"

#include "app/batch_picker_session.h"
#include "platform/keyboard.h"

namespace krv {

KeyPickerController::KeyPickerController(QWidget* parent, PickerTokens& tokens, UiTimers& timers)
    : _parent(parent), _tokens(tokens), _timers(timers), _choices(build_key_combos()) {}

QWidget* KeyPickerController::open(PickerWindows::OnPick on_pick, bool centred) {
    BatchPickerSession::Setup setup{
        .look = {.object_name = "key_picker",
                 .title = QStringLiteral("Tuş Kombinasyonu Seç"),
                 .heading = QStringLiteral("Tuş Kombinasyonu"),
                 .placeholder = QStringLiteral("Ara..."),
                 .size = {460, 560},
                 .minimum = {420, 520}},
        .batch_size = BATCH_SIZE,
        .kind = PickerKind::key,
        .filter_on = FilterOn::key_release,
        .centred = centred,
        .make_row = {},
    };
    return BatchPickerSession::open(_parent, std::move(setup), _choices, _tokens, _timers, std::move(on_pick));
}

}  // namespace krv
