#pragma once
#include "app/picker_windows.h"
#include "core/picker_filter.h"
#include "core/ui_timers.h"
#include "state/state_store.h"

class QWidget;

namespace krv {

// "Aksiyon Seç": the names of the enabled actions, in list order, read at each opening.
class ActionPickerController {
public:
    static constexpr std::size_t BATCH_SIZE = 40;

    ActionPickerController(QWidget* parent, const StateStore& state, PickerTokens& tokens, UiTimers& timers)
        : _parent(parent), _state(state), _tokens(tokens), _timers(timers) {}

    QWidget* open(PickerWindows::OnPick on_pick);

private:
    QWidget* _parent;
    const StateStore& _state;
    PickerTokens& _tokens;
    UiTimers& _timers;
};

}  // namespace krv
