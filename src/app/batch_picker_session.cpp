/*
 * Runs one opening of a searchable picker. open() creates the window and a session owned by it,
 * connects the search entry to the batch logic, shows the window and starts the logic, which works
 * on the window through the view methods. A click on a row ends in _pick(), which reports the
 * choice's text and closes the window.
 */
#include "app/batch_picker_session.h"

#include <QLineEdit>
#include <QPushButton>

#include "ui/popup.h"

namespace krv {

ui::PickerWindow* BatchPickerSession::open(QWidget* parent, Setup setup, PickerChoices choices, PickerTokens& tokens,
                                           UiTimers& timers, PickerWindows::OnPick on_pick) {
    auto* window = new ui::PickerWindow(parent, setup.look);
    // Copied out first, because setup is moved into the session below.
    const bool centred = setup.centred;
    const FilterOn filter_on = setup.filter_on;
    auto* session =
        new BatchPickerSession(window, std::move(setup), std::move(choices), tokens, timers, std::move(on_pick));
    auto filter = [session] { session->_logic.run_filter(); };
    if (filter_on == FilterOn::key_release) {
        window->on_key_release(filter);
    } else {
        window->on_text_change(filter);
    }
    if (centred) ui::center_window(window);
    window->show();
    // The logic starts after show(), since window_open() counts a window that is not visible as
    // closed.
    session->_logic.open();
    return window;
}

BatchPickerSession::BatchPickerSession(ui::PickerWindow* window, Setup setup, PickerChoices choices,
                                       PickerTokens& tokens, UiTimers& timers, PickerWindows::OnPick on_pick)
    : QObject(window),
      _window(window),
      _make_row(std::move(setup.make_row)),
      _on_pick(std::move(on_pick)),
      _logic(std::move(choices), setup.batch_size, setup.kind, tokens, timers, *this) {}

bool BatchPickerSession::window_open() const {
    return _window && _window->isVisible();
}

std::string BatchPickerSession::entry_text() const {
    return _window ? _window->search_entry()->text().toStdString() : std::string();
}

void BatchPickerSession::clear_rows() {
    if (_window) _window->clear_rows();
}

void BatchPickerSession::add_row(std::size_t choice) {
    const QString text = QString::fromStdString(_logic.choices().texts()[choice]);
    QPushButton* button = _make_row ? _make_row(*_window, choice) : _window->add_button_row(text);
    if (!button) return;
    // The click keeps the choice's index in the full list, so filtering does not change what a row
    // picks.
    connect(button, &QPushButton::clicked, this, [this, choice] { _pick(choice); });
}

void BatchPickerSession::_pick(std::size_t choice) {
    // One pick per window, even if a second click arrives before the window is gone.
    if (_picked) return;
    // Set before the callback, so a click handled while it runs cannot pick again.
    _picked = true;
    // The choice is written before the window goes, as the caller's selector expects.
    try {
        // An exception from the callback is dropped, so the window still closes.
        if (_on_pick) _on_pick(_logic.choices().texts()[choice]);
    } catch (...) {
    }
    if (_window) _window->close();
}

}  // namespace krv
