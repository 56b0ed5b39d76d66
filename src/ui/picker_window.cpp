#include "ui/picker_window.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/accessible_names.h"
#include "ui/fitting_scroll_area.h"
#include "ui/keyboard.h"
#include "ui/widget_helpers.h"

namespace krv::ui {

namespace {

// One sheet for the whole window: rows inherit it instead of each parsing its own.
constexpr const char* PICKER_STYLE = R"(
QPushButton#picker_choice { background: #2a2a2a; text-align: left; padding: 6px 10px; }
QPushButton#picker_choice:hover { background: #353535; }
QFrame#picker_row { background: #1a1a1a; border-radius: 8px; }
QWidget#picker_rows { background: transparent; }
)";

}  // namespace

PickerWindow::PickerWindow(QWidget* parent, const PickerWindowLook& look) : QWidget(parent, Qt::Window) {
    setObjectName(look.object_name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(look.title);
    setStyleSheet(PICKER_STYLE);
    resize(look.size);
    if (!look.minimum.isEmpty()) setMinimumSize(look.minimum);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = make_label(this, look.heading, 16, true);
    heading->setAlignment(Qt::AlignHCenter);
    place(column, heading, 0, 12, 8);

    _entry = new QLineEdit(this);
    _entry->setObjectName("picker_search");
    _entry->setPlaceholderText(look.placeholder);
    _entry->setAccessibleName(access::SEARCH);
    _entry->installEventFilter(this);
    place(column, _entry, 12, 0, 8);

    // Asks for the width of its widest row: a window without a minimum size of its own
    // cannot be narrowed below it and cut the rows' texts.
    _list = new FittingScrollArea(this);
    _list->setObjectName("picker_list");
    auto* list_holder = with_margins(_list, 10, 10, 10);
    column->addWidget(list_holder, 1);
    clear_rows();
}

void PickerWindow::on_text_change(std::function<void()> fn) {
    connect(_entry, &QLineEdit::textChanged, this, [fn = std::move(fn)] { fn(); });
}

void PickerWindow::on_key_release(std::function<void()> fn) {
    _key_release = std::move(fn);
}

bool PickerWindow::eventFilter(QObject* watched, QEvent* event) {
    // Auto-repeat sends releases too; each one filters, like any other release.
    if (watched == _entry && event->type() == QEvent::KeyRelease && _key_release) _key_release();
    return QWidget::eventFilter(watched, event);
}

void PickerWindow::keyPressEvent(QKeyEvent* event) {
    if (!picker_key(this, event, first_choice())) QWidget::keyPressEvent(event);
}

QPushButton* PickerWindow::first_choice() const {
    if (!_rows_layout || _rows_layout->count() < 2) return nullptr;
    QWidget* row = _rows_layout->itemAt(0)->widget();
    if (!row) return nullptr;
    if (auto* button = qobject_cast<QPushButton*>(row)) return button;
    return row->findChild<QPushButton*>("picker_choice");
}

void PickerWindow::clear_rows() {
    // A new, empty container replaces the old one; setWidget deletes the old one and its rows.
    auto* rows = new QWidget();
    rows->setObjectName("picker_rows");
    _rows_layout = new QVBoxLayout(rows);
    _rows_layout->setContentsMargins(0, 0, 0, 0);
    _rows_layout->setSpacing(0);
    _rows_layout->addStretch(1);
    _list->setWidget(rows);
    _rows = rows;
}

void PickerWindow::_space_rows(int y) {
    // y px above and below each row, through the layout rather than a holder widget per row:
    // half the widgets to build in each batch.
    _rows_layout->setContentsMargins(0, y, 0, y);
    _rows_layout->setSpacing(2 * y);
}

int PickerWindow::row_count() const {
    return _rows_layout ? _rows_layout->count() - 1 : 0;
}

QPushButton* PickerWindow::_choice_button(QWidget* parent, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName("picker_choice");
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* PickerWindow::add_button_row(const QString& text) {
    auto* button = _choice_button(_rows, text);
    _space_rows(3);
    _rows_layout->insertWidget(_rows_layout->count() - 1, button);
    return button;
}

QPushButton* PickerWindow::add_image_row(const QPixmap* image, const QString& text) {
    auto* row = new QFrame(_rows);
    row->setObjectName("picker_row");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 8, 6);
    layout->setSpacing(0);
    if (image && !image->isNull()) {
        auto* icon = new QLabel(row);
        icon->setObjectName("picker_row_image");
        icon->setPixmap(*image);
        icon->setFixedSize(20, 20);
        layout->addSpacing(8);
        layout->addWidget(icon);
        layout->addSpacing(6);
    }
    auto* button = _choice_button(row, text);
    layout->addWidget(button, 1);
    _space_rows(4);
    _rows_layout->insertWidget(_rows_layout->count() - 1, row);
    return button;
}

}  // namespace krv::ui
