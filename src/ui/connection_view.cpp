/*
 * Writes a connection display to a status label and a connect button it does not own, and
 * remembers the button's last colours for displays that bring none.
 */
#include "ui/connection_view.h"

#include <QLabel>
#include <QPushButton>

namespace krv::ui {

QtConnectionView::QtConnectionView(QLabel* status_lbl, QPushButton* conn_btn)
    : _status(status_lbl), _button(conn_btn) {}

void QtConnectionView::show_connection(const live::ConnectionDisplay& display) {
    if (_status) {
        _status->setText(QString::fromStdString(display.status_text));
        _status->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromStdString(display.status_colour)));
    }
    // A colour missing from the display keeps the one from an earlier call. Both are stored even
    // when the button is gone.
    if (display.button_colour) _colour = QString::fromStdString(*display.button_colour);
    if (display.button_hover_colour) _hover_colour = QString::fromStdString(*display.button_hover_colour);
    if (_button) {
        _button->setText(QString::fromStdString(display.button_text));
        _apply_button_colours();
        _button->setEnabled(display.button_enabled);
    }
}

void QtConnectionView::set_connect_enabled(bool enabled) {
    if (_button) _button->setEnabled(enabled);
}

std::string QtConnectionView::status_text() const {
    return _status ? _status->text().toStdString() : std::string();
}

// The caller must have checked that _button still exists. With no colour known yet the sheet stays
// empty and the button keeps the style it has.
void QtConnectionView::_apply_button_colours() {
    QString sheet;
    if (!_colour.isEmpty()) sheet += QStringLiteral("QPushButton { background-color: %1; }").arg(_colour);
    if (!_hover_colour.isEmpty())
        sheet += QStringLiteral(" QPushButton:hover { background-color: %1; }").arg(_hover_colour);
    if (!sheet.isEmpty()) _button->setStyleSheet(sheet);
}

}  // namespace krv::ui
