/*
 * Opens a searchable picker of action names by describing its look, batch size and filtering to
 * BatchPickerSession, which also receives the shared tokens and timers and the caller's callback.
 * The names are read from the state at each call, so no list is cached here.
 */
#include "app/action_picker_controller.h"

#include "app/batch_picker_session.h"

namespace krv {

QWidget* ActionPickerController::open(PickerWindows::OnPick on_pick) {
    BatchPickerSession::Setup setup{
        .look = {.object_name = "action_picker",
                 .title = QStringLiteral("Aksiyon Seç"),
                 .heading = QStringLiteral("Aksiyon Seç"),
                 .placeholder = QStringLiteral("Ara..."),
                 .size = {420, 520},
                 .minimum = {}},
        .batch_size = BATCH_SIZE,
        .kind = PickerKind::action,
        .filter_on = FilterOn::text_change,
        .centred = true,
        .make_row = {},
    };
    return BatchPickerSession::open(_parent, std::move(setup), PickerChoices(_state.get_action_names()), _tokens,
                                    _timers, std::move(on_pick));
}

}  // namespace krv
