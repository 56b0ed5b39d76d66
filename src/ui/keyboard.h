#pragma once
// Keyboard use of the forms: Tab in reading order, Enter on a form's main button.

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace krv::ui {

// Chains the controls under `root` for Tab in the order its layouts show them (top to bottom,
// left to right), scrolling areas' content included. Rebuilt parts are created after the rest
// and would otherwise come last.
void order_tab_chain(QWidget* root);

// Return or the keypad's Enter.
bool is_enter(const QKeyEvent* event);

// Enter anywhere in `form` that no control takes for itself clicks `button` while it is enabled.
void submit_on_enter(QWidget* form, QAbstractButton* button);

// A picker window's keys: Escape closes it; Enter clicks its focused button, or else `first`
// (its top choice, null while it lists none). False for every other key.
bool picker_key(QWidget* window, const QKeyEvent* event, QAbstractButton* first);

}  // namespace krv::ui
