/*
 * Builds one row of the action list from a JSON record and links its buttons to the handlers in
 * ActionRowCommands. The row keeps its own copy of the record and passes it to a handler on a
 * click. A test run reaches the test and stop buttons through RowTestButtons, which can outlive
 * the row.
 */
#include "ui/action_row.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "state/action_rows.h"
#include "ui/dashboard.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "ui/wrapping_button.h"

namespace krv::ui {

namespace {

QPushButton* row_button(QWidget* parent, const char* text, int height, const QString& colour, const QString& hover) {
    // Four buttons share a line in a narrow panel: small text and padding, and a text of two
    // words takes two lines rather than losing letters.
    auto* b = new WrappingButton(QString::fromUtf8(text), parent);
    // Of two equally specific style rules Qt applies the later one, so the narrow padding goes
    // last.
    b->setStyleSheet(button_style(colour, hover, height) + "QPushButton { padding: 0 4px; }");
    b->setFont(QFont(TEXT_FONT, 8));
    return b;
}

}  // namespace

// The background, the status text and the test button's state all follow from the enabled flag
// read once here. A row does not watch its action, so a changed record needs a new row to show.
ActionRow::ActionRow(QWidget* parent, Json action, const ActionRowCommands& commands)
    : QFrame(parent), _action(std::move(action)) {
    const bool enabled = is_action_enabled(_action);
    setObjectName("action_row");
    setStyleSheet(QString("#action_row { background: %1; border-radius: 10px; }").arg(enabled ? "#171717" : "#202020"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    title_lbl = make_label(this, QString::fromStdString(action_row_title(_action)), 13, true);
    title_lbl->setObjectName("action_title_lbl");
    title_lbl->setWordWrap(true);
    place(v, title_lbl, 10, 6, 0);
    subtitle_lbl = make_label(this, QString::fromStdString(action_row_subtitle(_action)), 10, false, "gray");
    subtitle_lbl->setObjectName("action_subtitle_lbl");
    subtitle_lbl->setWordWrap(true);  // a long key text is shown whole
    place(v, subtitle_lbl, 10, 0, 6);

    auto* grid_holder = new QWidget(this);
    auto* grid = new QGridLayout(grid_holder);
    grid->setContentsMargins(8, 0, 8, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(6);
    // Equal stretch shares the width among the four buttons of the second line; the status button
    // above spans all four columns.
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);

    status_btn = enabled ? row_button(grid_holder, "AKTİF — ÇALIŞIR", 30, colour::ENABLE, "#1b9450")
                         : row_button(grid_holder, "DEVRE DIŞI — ÇALIŞMAZ", 30, "#595959", "#707070");
    grid->addWidget(status_btn, 0, 0, 1, 4);
    test_btn = row_button(grid_holder, enabled ? ACTION_TEST_BUTTON_TEXT : "DEVRE DIŞI", 32, colour::ACCENT,
                          colour::ACCENT_HOVER);
    test_btn->setEnabled(enabled);
    stop_btn = row_button(grid_holder, "TEST DURDUR", 32, colour::DANGER, "#b94747");
    // There is nothing to stop at first; a test run switches this on through set_stop_enabled.
    stop_btn->setEnabled(false);
    edit_btn = row_button(grid_holder, "DÜZENLE", 32, colour::ACCENT, colour::ACCENT_HOVER);
    delete_btn = row_button(grid_holder, "SİL", 32, colour::DANGER, "#b94747");
    QPushButton* second_line[] = {test_btn, stop_btn, edit_btn, delete_btn};
    for (int c = 0; c < 4; ++c) grid->addWidget(second_line[c], 1, c);
    v->addWidget(grid_holder);

    test_btn->setObjectName("test_btn");
    stop_btn->setObjectName("stop_btn");
    // Each handler gets the record this row was built from; the commands look it up afresh.
    auto bind = [this](QPushButton* b, const std::function<void(const Json&)>& fn) {
        // Without a handler the button stays unconnected, because calling an empty std::function
        // throws.
        if (!fn) return;
        // Captures a copy of fn, as the commands are only borrowed for the constructor, while
        // _action is read from the row at the click.
        connect(b, &QPushButton::clicked, this, [this, fn] { fn(_action); });
    };
    bind(status_btn, commands.toggle_action_enabled);
    bind(stop_btn, commands.stop_action_test);
    bind(edit_btn, commands.open_action_modal);
    bind(delete_btn, commands.delete_action);
    // Bound apart from the others because this handler also takes the row, whose test_buttons()
    // gives a run its access to the buttons.
    if (auto test = commands.test_action_with_delay) {
        connect(test_btn, &QPushButton::clicked, this, [this, test] { test(_action, this); });
    }
}

// Each call makes a new object that owns neither button, so holding it does not keep the row
// alive.
std::shared_ptr<ActionTestButtons> ActionRow::test_buttons() const {
    return std::make_shared<RowTestButtons>(test_btn, stop_btn);
}

// The QPointer is tested on every call, since the button may be destroyed between two calls of the
// same run.
void RowTestButtons::set_test_button(const std::string& text, bool enabled) {
    if (!_test) return;
    _test->setText(QString::fromStdString(text));
    _test->setEnabled(enabled);
}

void RowTestButtons::set_stop_enabled(bool enabled) {
    if (_stop) _stop->setEnabled(enabled);
}

}  // namespace krv::ui
