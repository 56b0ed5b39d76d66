#pragma once
#include "app/picker_windows.h"
#include "core/picker_filter.h"
#include "core/ui_timers.h"

class QWidget;

namespace krv {

// "Tuş Kombinasyonu Seç", for the new-action form (placed by the window manager) and for
// the edit window (centred). Both share one render token.
class KeyPickerController {
public:
    static constexpr std::size_t BATCH_SIZE = 40;

    KeyPickerController(QWidget* parent, PickerTokens& tokens, UiTimers& timers);

    QWidget* open(PickerWindows::OnPick on_pick, bool centred);

private:
    QWidget* _parent;
    PickerTokens& _tokens;
    UiTimers& _timers;
    PickerChoices _choices;  // the 315 combinations
};

}  // namespace krv
